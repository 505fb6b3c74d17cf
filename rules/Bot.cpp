/*
 * Plays a seat by drawing among the actions its view offers, and can drive a whole match. PlayOut
 * advances the match and calls PlayTurn on turn steps until the match ends or the step budget runs
 * out. PlayTurn fetches the view again after acting, since the earlier one is only a snapshot.
 */
#include "rules/Bot.h"

#include <utility>
#include <vector>

namespace rules {

namespace {

struct Press {
    int target;
    int option;
};

std::vector<Press> Offered(const View& v) {
    std::vector<Press> out;
    for (int s = 0; s < static_cast<int>(v.seats.size()); ++s)
        for (int o = 0; o < 3; ++o)
            if (v.seats[static_cast<size_t>(s)].HasAction(o)) out.push_back({s, o});
    return out;
}

}  // namespace

PickResult Bot::PlayTurn(Match& m, int seat) {
    if (m.State().tour == Tour::RoleAssigning) return m.ConfirmRole(seat);

    View view = m.ViewFor(seat);
    if (view.killButton && rng_.Below(4) == 0) {
        const std::vector<Press> victims = Offered(m.ViewFor(seat, true));
        if (!victims.empty())
            m.LegendKill(seat, victims[rng_.Below(static_cast<uint32_t>(victims.size()))].target);
        view = m.ViewFor(seat);
    }

    // The Eros presses twice; every other turn ends with its first press.
    for (int presses = 0; presses < 2; ++presses) {
        const std::vector<Press> offered = Offered(view);
        // Skipping counts as one extra choice at the end: with 3 presses and a skip there are 4
        // choices, and index 3 skips.
        const auto choices = static_cast<uint32_t>(offered.size() + (view.skip ? 1 : 0));
        if (choices == 0) return m.Pass(seat);
        const uint32_t i = rng_.Below(choices);
        PickResult r =
            i < offered.size() ? m.Pick(seat, offered[i].target, offered[i].option) : m.Skip(seat);
        if (!r.accepted || r.turnOver) return r;
        view = m.ViewFor(seat);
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
