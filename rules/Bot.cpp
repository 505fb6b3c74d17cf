#include "rules/Bot.h"

namespace rules {

PickResult Bot::PlayTurn(Match& m, int seat) {
    if (m.State().tour == Tour::RoleAssigning) return m.ConfirmRole(seat);

    // The offer holds the view's buttons in the view's order, without the
    // seats' knowledge the bot has no use for.
    Offer offer = m.OffersOf(seat);
    if (offer.killButton && rng_.Below(4) == 0) {
        const Offer victims = OffersOf(m.State(), seat, true);
        if (const int n = victims.Presses(); n > 0) {
            int target = -1;
            int option = -1;
            victims.Press(static_cast<int>(rng_.Below(static_cast<uint32_t>(n))), target, option);
            m.LegendKill(seat, target);
        }
        offer = m.OffersOf(seat);
    }

    // The Eros presses twice; every other turn ends with its first press.
    for (int presses = 0; presses < 2; ++presses) {
        const auto offered = static_cast<uint32_t>(offer.Presses());
        const uint32_t choices = offered + (offer.skip ? 1u : 0u);
        if (choices == 0) return m.Pass(seat);
        const uint32_t i = rng_.Below(choices);
        int target = -1;
        int option = -1;
        if (i < offered) offer.Press(static_cast<int>(i), target, option);
        PickResult r = i < offered ? m.Pick(seat, target, option) : m.Skip(seat);
        if (!r.accepted || r.turnOver) return r;
        offer = m.OffersOf(seat);
    }
    return m.Pass(seat);
}

Winner Bot::PlayOut(Match& m, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
        const Step s = m.Advance();
        if (s.kind == StepKind::Ended) return s.winner;
        if (s.kind == StepKind::Turn) PlayTurn(m, s.seat);
    }
    // None here means maxSteps ran out before an Ended step.
    return Winner::None;
}

}  // namespace rules
