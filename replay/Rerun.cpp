/*
 * Replays a recorded match by driving a fresh rules::Match from the record's seed, stream, nicks
 * and wishes, and checks the record as it goes. Rerun deals through DealFor, then alternates
 * between applying the presses stamped with the current step and one Advance call, keeping a Frame
 * for each step. Digest reduces those frames to one 64-bit number, which a driver can match by
 * making the same Fold calls in the same order.
 */
#include "replay/Rerun.h"

#include <utility>

#include "engine/Log.h"
#include "rules/Deal.h"

namespace replay {

std::vector<rules::Role> DealFor(int players, rules::Random& rng,
                                 const std::vector<uint8_t>& wishes) {
    std::vector<rules::Role> roles = rules::Deal(players, rng);
    // The list may be shorter than the table, or empty: a seat beyond its end counts as having no
    // wish.
    const auto wish = [&](size_t seat) -> int { return seat < wishes.size() ? wishes[seat] : 0; };
    for (size_t i = 0; i < roles.size(); ++i) {
        const int want = wish(i);
        if (want == 0 || static_cast<int>(roles[i]) == want) continue;
        // With roles {1, 2, 3} and wishes {3, 0, 0}, seat 0 trades with seat 2 and the deal
        // becomes {3, 2, 1}. A holder that wished for the same role is passed over, so a granted
        // wish is not taken away again; if nobody else can give the role up, the seat keeps what
        // it was dealt.
        for (size_t j = 0; j < roles.size(); ++j) {
            if (static_cast<int>(roles[j]) == want && wish(j) != want) {
                std::swap(roles[i], roles[j]);
                break;
            }
        }
    }
    return roles;
}

namespace {

// FNV-1a over the eight bytes of v, lowest first, taken by shifting so that the machine's byte
// order does not matter.
uint64_t Mix(uint64_t h, int64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

uint64_t Fold(uint64_t h, const rules::MatchState& st) {
    for (const rules::Player& p : st.players) {
        // One number per player: the role in bits 0 to 7, the vote in bits 10 to 17 and the flags
        // between and above them. The layout leaves eight bits each for role and vote.
        h = Mix(h, static_cast<int>(p.role) | p.alive << 8 | p.voted << 9 | p.vote << 10 |
                       p.followed << 18 | p.stalked << 19 | p.stalkedRole << 20);
    }
    const int flags = st.started | st.night << 1 | st.roleAssigned << 2 | st.erosUsed << 3 |
                      st.stalkerUsed << 4 | st.sorcererUsed << 5 | st.legendUsed << 6;
    // The order of this list is part of the digest, so reordering it or adding a field changes
    // every result.
    for (const int v :
         {static_cast<int>(st.tour), flags, static_cast<int>(st.winner), st.leader, st.leaderVoted,
          st.ghost, st.healer, st.hand, st.handFollowed, st.stalker, st.sorcerer, st.lover1,
          st.lover2, st.erosFirst, st.legend, st.hanging1, st.hanging2, st.hanging})
        h = Mix(h, v);
    return h;
}

uint64_t Fold(uint64_t h, const rules::Step& step, const rules::MatchState& st) {
    // The mask keeps a negative seat out of the winner's bits: -1 becomes 255.
    h = Mix(h, static_cast<int>(step.kind) | static_cast<int>(step.tour) << 8 |
                   (step.seat & 0xff) << 16 | static_cast<int>(step.winner) << 24);
    // Only the number of events is folded in, not what they say.
    h = Mix(h, static_cast<int64_t>(step.events.size()));
    return Fold(h, st);
}

uint64_t Digest(const std::vector<Frame>& frames) {
    uint64_t h = kDigestStart;
    for (const Frame& f : frames) h = Fold(h, f.step, f.state);
    // Presses made during the last step show only in its `after`, since no later frame carries
    // their effect.
    return frames.empty() ? h : Fold(h, frames.back().after);
}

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
    // Checked first, because steps sets both the memory reserved and the number of turns of the
    // loop below.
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
    std::optional<rules::Step> first =
        match.Start(DealFor(static_cast<int>(rec.nicks.size()), match.Rng(), rec.wishes));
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
        // `next` walks the presses once and relies on them being in step order. Presses at steps
        // 0, 0 and 2 put two in frame 0, none in frame 1 and one in frame 2.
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
        // The test comes after the presses, so those of the final step are still applied. A record
        // of 3 steps gives 4 frames, the deal included.
        if (step == rec.steps) break;
        if (f.step.kind == rules::StepKind::Ended) {
            engine::Log("replay: refused the record: it goes on after the match ended");
            return std::nullopt;
        }
        rules::Step s = match.Advance();
        frames.push_back({std::move(s), match.State(), {}, {}, {}});
    }
    const rules::Step& last = frames.back().step;
    // A record that names no winner may stop at any step; one that names a winner must end on
    // exactly that result.
    if (rec.winner != rules::Winner::None &&
        (last.kind != rules::StepKind::Ended || last.winner != rec.winner)) {
        engine::Log("replay: refused the record: it does not end with the winner it names");
        return std::nullopt;
    }
    return frames;
}

}  // namespace replay
