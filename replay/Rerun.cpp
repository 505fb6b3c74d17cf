#include "replay/Rerun.h"

#include <utility>

#include "engine/Log.h"

namespace replay {

rules::PickResult Apply(rules::Match& m, const Press& p) {
    switch (p.kind) {
        case PressKind::ConfirmRole:
            return m.ConfirmRole(p.seat);
        case PressKind::Pick:
            return m.Pick(p.seat, p.target, p.option);
        case PressKind::Skip:
            return m.Skip(p.seat);
        case PressKind::Pass:
            return m.Pass(p.seat);
        case PressKind::LegendKill:
            return m.LegendKill(p.seat, p.target);
    }
    return {};
}

std::optional<std::vector<Frame>> Rerun(const Record& rec) {
    if (rec.steps > kMaxSteps) {
        engine::Log("replay: refused a record of {} steps", rec.steps);
        return std::nullopt;
    }
    if (rec.rulesVersion != kRulesVersion) {
        engine::Log("replay: refused a record of rules version {} (these rules are {})",
                    rec.rulesVersion, kRulesVersion);
        return std::nullopt;
    }
    rules::Match match(rules::Random(rec.seed, rec.stream));
    for (const std::string& n : rec.nicks) match.AddPlayer(n);
    std::optional<rules::Step> first = match.Start();
    if (!first) {
        engine::Log("replay: refused a record of {} players: the match does not start",
                    rec.nicks.size());
        return std::nullopt;
    }
    std::vector<Frame> frames;
    frames.reserve(rec.steps + 1);
    frames.push_back({std::move(*first), match.State(), {}, {}, {}});
    size_t next = 0;
    for (uint32_t step = 0;; ++step) {
        Frame& f = frames.back();
        for (; next < rec.presses.size() && rec.presses[next].step == step; ++next) {
            const Press& p = rec.presses[next];
            rules::PickResult r = Apply(match, p);
            if (!r.accepted) {
                engine::Log(
                    "replay: refused the record: press {} (seat {}) does not play at step {}", next,
                    p.seat, step);
                return std::nullopt;
            }
            f.presses.push_back(p);
            f.results.push_back(std::move(r));
        }
        f.after = match.State();
        if (step == rec.steps) break;
        if (f.step.kind == rules::StepKind::Ended) {
            engine::Log("replay: refused the record: it goes on after the match ended");
            return std::nullopt;
        }
        rules::Step s = match.Advance();
        frames.push_back({std::move(s), match.State(), {}, {}, {}});
    }
    const rules::Step& last = frames.back().step;
    if (rec.winner != rules::Winner::None &&
        (last.kind != rules::StepKind::Ended || last.winner != rec.winner)) {
        engine::Log("replay: refused the record: it does not end with the winner it names");
        return std::nullopt;
    }
    return frames;
}

}  // namespace replay
