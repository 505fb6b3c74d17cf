// The match of a room: bots, the driver that steps the rules (rules::Match) and sends
// each seat its round, the announcements of what a resolution did, and the
// result when someone wins.
#include <algorithm>
#include <cmath>

#include "devserver/Game.h"
#include "devserver/Quests.h"
#include "devserver/ServerImpl.h"
#include "net/Define.h"
#include "replay/Rerun.h"
#include "rules/ButtonTable.h"
#include "rules/Picks.h"
#include "rules/View.h"
#include "rules/WinCheck.h"

namespace devserver {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;
using rules::Role;
using rules::Tour;
namespace game = protocol::game;

namespace {

// These lengths are game seconds. EnterTour turns them into real time with Ms, and SendRound turns
// what remains back into game seconds for the countdown.
constexpr double kRoleWheel = 8;
constexpr double kRoleShown = 5;
constexpr double kDayNight = 3;
constexpr double kNight = 30;
constexpr double kAnnounce = 5;
// Only a number for the client's result page; the room itself stays for kFinishedRoomMs.
constexpr double kDoneCountdown = 10;
// A finished match keeps its players' connections until they leave (the
// client leaves through its exit button, whenever the player is done with the
// results), but not for ever. Real seconds: --speed does not shorten it.
constexpr std::int64_t kFinishedRoomMs = 10 * 60 * 1000;

// The Legend's victim and the lover who dies of grief with it are told as
// one message: the lover's death among the events after `i`, or the end.
std::size_t LoverOfLegendVictim(const rules::EventList& events, std::size_t i) {
    if (events[i].reason != rules::DeathReason::Legend) return events.size();
    for (std::size_t j = i + 1; j < events.size(); ++j) {
        const auto& o = events[j];
        if (o.kind == rules::EventKind::Death && o.reason == rules::DeathReason::Love) return j;
    }
    return events.size();
}

// One name for each of the ten seats, picked by seat index, so two bots in a room can't share a
// name.
const char* kBotNames[] = {"Ayla",  "Bora",  "Cemre", "Deniz", "Efe",
                           "Ferda", "Gizem", "Harun", "Ilgaz", "Jale"};

}  // namespace

// opt.bots is the number of bots wanted in the room, not the number to add: with 5 wanted and 2
// seated, at most 3 join. Free seats are taken from the lowest up, and it stops quietly when none
// is left.
void Server::Impl::FillBots(Room& r) {
    int bots = 0;
    for (const auto& s : r.seats) bots += (s.used && s.bot) ? 1 : 0;
    for (int i = 0; i < 10 && bots < opt.bots; ++i) {
        Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (s.used) continue;
        // Clears what an earlier occupant may have left, such as a chaliceRole that DealRoles
        // would take for a request.
        s = Seat{};
        s.used = true;
        s.bot = true;
        s.profile.nick = kBotNames[i];
        s.profile.nickQueue = 9000 + i;
        // Levels 1 to 30, since Below(30) gives 0 to 29.
        s.profile.level = 1 + static_cast<int>(r.rng.Below(30));
        // With no masks in the catalogue the bot gets 0, and the generator is not asked for a
        // number below zero.
        s.profile.mask = catalogue.Content().maskRanks.empty()
                             ? 0
                             : static_cast<int>(r.rng.Below(static_cast<std::uint32_t>(
                                   catalogue.Content().maskRanks.size())));
        ++bots;
        Broadcast(r, UserIn(r, i));
    }
}

bool Server::Impl::TurnsDone(const Room& r) const {
    if (!rules::IsTurnTour(r.tour) || r.tour == Tour::RoleAssigning || r.resolving) return false;
    for (int i = 0; i < r.St().Count(); ++i) {
        if (r.match.CanAct(i)) return false;
    }
    return true;
}

std::uint8_t Server::Impl::ActingRole(const Room& r, int seat) const {
    return static_cast<std::uint8_t>(rules::ActingRole(r.St(), seat));
}

rules::PickResult Server::Impl::Press(Room& r, replay::PressKind kind, int seat, int target,
                                      int option) {
    const replay::Press p{0, kind, static_cast<std::uint8_t>(seat),
                          static_cast<std::uint8_t>(target), static_cast<std::uint8_t>(option)};
    rules::PickResult res = replay::Apply(r.match, p);
    if (res.accepted) r.recorder.Press(kind, seat, target, option);
    return res;
}

void Server::Impl::SendRound(Room& r, int seat, std::uint8_t tour, std::int64_t remainingMs) {
    const auto& st = r.St();
    const std::uint8_t cd = Secs(static_cast<double>(remainingMs) * opt.speed / 1000.0);
    game::Round m;
    m.tour = tour;
    m.countdown = cd;
    switch (static_cast<Tour>(tour)) {
        case Tour::RoleAssigned:
            m.role = static_cast<std::uint8_t>(st.RoleOf(seat));
            break;
        case Tour::LeaderVoted:
            m.leader = static_cast<std::uint8_t>(st.leader);
            break;
        case Tour::DarkVoting:
            m.role = ActingRole(r, seat);
            break;
        case Tour::BrightVoting:
            m.legendUsed = st.legendUsed;
            break;
        case Tour::DefendStarting:
        case Tour::DefendVoting:
            m.count = st.hanging2 >= 0 ? 2 : 1;
            m.firstDefender = static_cast<std::uint8_t>(st.hanging1);
            m.secondDefender = static_cast<std::uint8_t>(st.hanging2);
            break;
        case Tour::Defend1:
            m.defender = static_cast<std::uint8_t>(st.hanging1);
            break;
        case Tour::Defend2:
            m.defender = static_cast<std::uint8_t>(st.hanging2);
            break;
        default:
            break;  // the countdown alone, the role assignment's empty chalices, or nothing
    }
    ToSeat(r, seat, protocol::Encode(m));
}

void Server::Impl::StartMatch(Room& r) {
    // Seats are dealt as one table: holes below the last used seat get bots.
    int last = -1;
    for (int i = 0; i < 10; ++i) {
        if (r.seats[static_cast<std::size_t>(i)].used) last = i;
    }
    const int saved = opt.bots;
    opt.bots = 9;
    for (int i = 0; i <= last; ++i) {
        if (!r.seats[static_cast<std::size_t>(i)].used) {
            // FillBots fills the lowest free seats first, so one call per hole.
            FillBots(r);
            break;
        }
    }
    opt.bots = saved;
    last = -1;
    for (int i = 0; i < 10; ++i) {
        if (r.seats[static_cast<std::size_t>(i)].used) last = i;
    }
    r.seatCount = last + 1;
    // Free seats above the table stay free: FillBots above may have added some.
    for (int i = r.seatCount; i < 10; ++i) r.seats[static_cast<std::size_t>(i)] = Seat{};
    // The rules draw from a source of their own, seeded from the room's:
    // the bots' draws never shift the deal or a tie-break.
    const std::uint64_t seed = (static_cast<std::uint64_t>(r.rng.Next()) << 32) | r.rng.Next();
    r.match = rules::Match(rules::Random(seed, static_cast<std::uint64_t>(r.id)));
    std::vector<std::string> nicks;
    std::vector<std::uint8_t> masks;
    for (int i = 0; i < r.seatCount; ++i) {
        const Seat& s = r.seats[static_cast<std::size_t>(i)];
        r.match.AddPlayer(s.profile.nick);
        nicks.push_back(s.profile.nick);
        masks.push_back(static_cast<std::uint8_t>(std::clamp(s.profile.mask, 0, 255)));
    }
    r.recorder.Begin(seed, static_cast<std::uint64_t>(r.id), std::move(nicks), WallMs() / 1000,
                     std::move(masks));
    r.matchBegan = Now();
    r.stage = RoomStage::Running;
    for (const auto& s : r.seats) {
        if (s.used && !s.bot) playingIn[s.account] = r.id;
    }
    Broadcast(r, protocol::Encode(game::Start{}));
    Log("room " + r.code + ": match of " + std::to_string(r.seatCount) + " seats starts");
    EnterTour(r, B(Tour::RoleAssigning));
}

void Server::Impl::EnterTour(Room& r, std::uint8_t tour) {
    // The rules have already moved to this phase (or, for the phases the
    // seats see but the rules pass over, stay where they are): only the
    // seats are told here.
    r.tour = static_cast<Tour>(tour);
    const Tour t = r.tour;
    const std::int64_t now = Now();
    double secs = 0;
    switch (t) {
        case Tour::RoleAssigning:
            secs = kRoleWheel;
            break;
        case Tour::RoleAssigned:
            secs = kRoleShown;
            break;
        case Tour::LeaderSpeaking:
            secs = D::TIME_LEADSPEAK;
            break;
        case Tour::LeaderVoting:
            secs = D::TIME_OTHERVOTES;
            break;
        case Tour::LeaderVoted:
            secs = D::TIME_NOTICE;
            break;
        case Tour::Dark:
            secs = kDayNight;
            break;
        case Tour::DarkVoting:
            secs = kNight;
            break;
        case Tour::Bright:
            secs = kDayNight;
            break;
        case Tour::BrightSpeaking:
            secs = D::TIME_ALLSPEAK;
            break;
        case Tour::BrightVoting:
            secs = D::TIME_OTHERVOTES;
            break;
        case Tour::DefendStarting:
            secs = kAnnounce;
            break;
        case Tour::Defend1:
        case Tour::Defend2:
            secs = D::TIME_LEADSPEAK;
            break;
        case Tour::DefendVoting:
            secs = D::TIME_OTHERVOTES;
            break;
        default:
            secs = 0;
            break;
    }
    r.stageEnds = now + Ms(secs);
    r.resolving = false;
    for (int i = 0; i < r.seatCount; ++i) SendRound(r, i, tour, r.stageEnds - now);
    r.botActAt.fill(0);
    if (rules::IsTurnTour(t) && t != Tour::RoleAssigning) {
        for (int i = 0; i < r.seatCount; ++i) {
            const Seat& s = r.seats[static_cast<std::size_t>(i)];
            if (!r.match.CanAct(i)) continue;
            const bool noPower = t == Tour::DarkVoting &&
                                 rules::NightButtonsOf(rules::ActingRole(r.St(), i)).PicksNothing();
            if (noPower || (!s.bot && s.connId == 0)) {
                // nothing to do tonight, or nobody at the seat
                Press(r, replay::PressKind::Pass, i);
            } else if (s.bot) {
                const double wait = 1.0 + r.rng.Below(3000) / 1000.0;
                r.botActAt[static_cast<std::size_t>(i)] = std::min(now + Ms(wait), r.stageEnds - 1);
            }
        }
        if (TurnsDone(r)) r.stageEnds = now;  // nobody left to wait for
    }
}

void Server::Impl::PlayEvents(Room& r, const rules::EventList& events, std::int64_t base) {
    using rules::EventKind;
    // The rules' seconds become told seconds; a message lasts from its point
    // to its end on that scale, and the room stays quiet until it has.
    const auto toldAt = [&](double s) -> std::int64_t { return base + 1000LL * ToldSecs(s); };
    const auto told = [&](double from, int duration) {
        const int t = ToldSecs(from + duration) - ToldSecs(from);
        r.quietUntil = std::max<std::int64_t>(r.quietUntil, toldAt(from) + 1000LL * t);
        return static_cast<std::uint8_t>(t);
    };
    std::vector<bool> used(events.size(), false);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (used[i]) continue;
        const rules::Event& e = events[i];
        const std::int64_t at = toldAt(e.announce);
        switch (e.kind) {
            case EventKind::Death: {
                game::Dead m;
                m.reason = static_cast<std::uint8_t>(e.reason);
                m.victim = static_cast<std::uint8_t>(e.seat);
                m.count = 1;
                int duration = e.duration;
                if (const std::size_t j = LoverOfLegendVictim(events, i); j < events.size()) {
                    const auto& o = events[j];
                    used[j] = true;
                    duration = o.announce + o.duration - e.announce;
                    m.count = 2;
                    m.lover = static_cast<std::uint8_t>(o.seat);
                }
                m.duration = told(e.announce, duration);
                Later(r, at, -1, protocol::Encode(m));
                break;
            }
            case EventKind::Healed:
            case EventKind::Unhanged: {
                const game::Dead m{
                    .reason = e.kind == EventKind::Healed ? D::DEAD_HEALER : D::DEAD_UNHANG,
                    .duration = told(e.announce, e.duration)};
                Later(r, at, -1, protocol::Encode(m));
                break;
            }
            case EventKind::Revival: {
                const game::Alive m{.seat = static_cast<std::uint8_t>(e.seat),
                                    .duration = told(e.announce, e.duration)};
                Later(r, at, -1, protocol::Encode(m));
                break;
            }
            case EventKind::Reveal: {
                if (!r.St().Valid(e.by) || !r.St().Valid(e.seat)) break;
                const auto seat = static_cast<std::uint8_t>(e.seat);
                const auto m = e.role != Role::None
                                   ? protocol::Encode(game::ShowRole{
                                         .seat = seat, .role = static_cast<std::uint8_t>(e.role)})
                                   : protocol::Encode(game::ShowTeam{
                                         .seat = seat,
                                         .role = static_cast<std::uint8_t>(r.St().RoleOf(e.seat))});
                Later(r, toldAt(e.at), e.by, m);
                break;
            }
            case EventKind::Lovers: {
                if (!r.St().Valid(e.seat) || !r.St().Valid(e.other)) break;
                const auto m =
                    protocol::Encode(game::ShowLove{.first = static_cast<std::uint8_t>(e.seat),
                                                    .second = static_cast<std::uint8_t>(e.other)});
                Later(r, toldAt(e.at), e.seat, m);
                Later(r, toldAt(e.at), e.other, m);
                const int eros = r.St().SeatOf(Role::Eros);
                if (eros != e.seat && eros != e.other) Later(r, toldAt(e.at), eros, m);
                break;
            }
            case EventKind::Blocked:
                Later(r, toldAt(e.at), e.seat, protocol::Encode(game::RoleBlocked{}));
                break;
            default:
                break;  // the client derives texts, vote marks and leader marks itself
        }
    }
}

void Server::Impl::AfterPick(Room& r, int seat, const rules::EventList& events) {
    (void)seat;
    PlayEvents(r, events, Now());
}

// The deal of a new match, once the wheel has turned (a chalice asks for a
// role); the evil seats learn each other.
void Server::Impl::DealRoles(Room& r) {
    std::vector<std::uint8_t> wishes(static_cast<std::size_t>(r.seatCount), 0);
    for (int i = 0; i < r.seatCount; ++i) {
        wishes[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(r.seats[static_cast<std::size_t>(i)].chaliceRole);
    }
    const auto first = r.match.Start(replay::DealFor(r.seatCount, r.match.Rng(), wishes));
    if (!first) {
        Log("room " + r.code + ": the rules would not deal " + std::to_string(r.seatCount) +
            " seats");
        CloseRoom(r);
        r.stage = RoomStage::Done;
        return;
    }
    r.digest = replay::Fold(replay::kDigestStart, *first, r.St());
    r.recorder.Wishes(std::move(wishes));
    // The rules' first turn is every seat reading its role: the seats see
    // their role for a while and nobody presses anything, so all confirm now.
    const rules::Step read = r.match.Advance();
    r.recorder.Advanced();
    r.digest = replay::Fold(r.digest, read, r.St());
    for (int i = 0; i < r.seatCount; ++i) Press(r, replay::PressKind::ConfirmRole, i);
    EnterTour(r, B(Tour::RoleAssigned));
    const auto& st = r.St();
    for (int i = 0; i < r.seatCount; ++i) {
        if (!rules::IsEvil(st.RoleOf(i))) continue;
        for (int j = 0; j < r.seatCount; ++j) {
            if (!rules::IsEvil(st.RoleOf(j))) continue;
            const auto d = protocol::Encode(game::Demons{.seat = static_cast<std::uint8_t>(j)});
            ToSeat(r, i, d);
        }
    }
}

// A resolution's events play out; the phase ends `extraSeconds` after the last.
void Server::Impl::Resolve(Room& r, const rules::Step& step, std::int64_t now, int extraSeconds) {
    PlayEvents(r, step.events, now);
    r.stageEnds = now + 1000LL * ToldSecs(step.seconds) + Ms(extraSeconds);
    r.resolving = true;
}

void Server::Impl::Follow(Room& r) {
    // A few steps of the rules are not phases of their own on the wire (a
    // leader vote nobody voted in, the hanging vote and its count when nobody
    // stands accused): they are taken at once. Bounded: every pass of the
    // rules' cycle gives a phase the seats see.
    bool unseenVote = false;
    for (int guard = 0; guard < 32; ++guard) {
        const rules::Step s = r.match.Advance();
        r.recorder.Advanced();
        r.digest = replay::Fold(r.digest, s, r.St());
        if (s.kind == rules::StepKind::Ended) return Finish(r, s.winner);
        const std::int64_t now = Now();
        switch (s.tour) {
            case Tour::LeaderSpeaking2:
                return EnterTour(r, B(Tour::LeaderSpeaking));
            case Tour::LeaderVoting2:
                return EnterTour(r, B(Tour::LeaderVoting));
            case Tour::LeaderVoted:
            case Tour::LeaderVoted2:
                if (r.St().leader < 0) continue;  // nobody voted: no leader to announce
                return EnterTour(r, B(Tour::LeaderVoted));
            case Tour::DefendStarting:
                // The day's picks are counted while the vote's phase still
                // shows: the Legend's victim first, then the defenders.
                return Resolve(r, s, now, 0);
            case Tour::DefendVoting:
                if (r.St().hanging1 < 0) {
                    for (int i = 0; i < r.St().Count(); ++i) {
                        if (r.match.CanAct(i)) Press(r, replay::PressKind::Pass, i);
                    }
                    unseenVote = true;
                    continue;
                }
                return EnterTour(r, B(s.tour));
            case Tour::BrightResults:
                if (unseenVote && s.events.empty()) continue;
                [[fallthrough]];
            case Tour::DarkResults:
                EnterTour(r, B(s.tour));
                return Resolve(r, s, now, 1);
            default:
                return EnterTour(r, B(s.tour));
        }
    }
    Log("room " + r.code + ": the rules gave no phase to show");
    Finish(r, rules::CheckWin(r.St()));
}

void Server::Impl::EndTour(Room& r) {
    // Turns not taken in time end without a pick.
    if (rules::IsTurnTour(r.tour) && r.tour != Tour::RoleAssigning && !r.resolving) {
        for (int i = 0; i < r.St().Count(); ++i) {
            if (r.match.CanAct(i)) Press(r, replay::PressKind::Pass, i);
        }
    }
    switch (r.tour) {
        case Tour::RoleAssigning:
            return DealRoles(r);
        case Tour::BrightVoting:
            if (r.resolving && rules::CheckWin(r.St()) == rules::Winner::None &&
                r.St().hanging1 >= 0) {
                // The defenders are announced before their defence begins.
                return EnterTour(r, B(Tour::DefendStarting));
            }
            return Follow(r);
        default:
            return Follow(r);
    }
}

void Server::Impl::Finish(Room& r, rules::Winner w) {
    const auto& st = r.St();
    r.stage = RoomStage::Done;
    r.stageEnds = Now() + kFinishedRoomMs;
    r.digest = replay::Fold(r.digest, st);
    if (r.recorder.On()) {
        replay::Record rec = r.recorder.Finish(w);
        rec.online = true;
        KeepRecord(r, rec);
    }
    const bool ranked = r.type == D::ROOM_RANKED;
    for (int i = 0; i < r.seatCount; ++i) {
        Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (!s.used || s.bot) continue;
        playingIn.erase(s.account);
        auto acc = store.Load(s.account);
        if (!acc) continue;
        Account& a = *acc;
        const Role role = st.RoleOf(i);
        const bool won = (w == rules::Winner::Good && rules::IsGood(role)) ||
                         (w == rules::Winner::Evil && rules::IsEvil(role)) ||
                         (w == rules::Winner::Politician && role == Role::Politician);
        const int oldLevel = a.level, oldExp = a.exp, oldLevelExp = LevelExp(a.level);
        const int oldRating = a.rating;
        const int coins = won ? 50 + r.stake : std::min(r.stake, a.coins);
        const int exp = won ? 150 : 50;
        a.coins += won ? coins : -coins;
        AddExp(a, exp);
        if (ranked) a.rating = std::max(0, a.rating + (won ? 25 : -25));
        ++a.matches;
        if (won) ++a.wins;
        a.mostPlayed = static_cast<int>(role);
        // The result reports the match alone; the day's reward follows in the lobby.
        const int newLevel = a.level, newExp = a.exp;
        Transaction tx(store);
        bool stored = tx.Begun();
        const bool dailyNew = stored && CreditMatch(a, r.code, coins, exp);
        stored = stored && store.Save(a);
        for (auto q : stored ? store.Quests(a.id) : std::vector<Quest>{}) {
            if (q.collected || q.current >= q.target) continue;
            if (!QuestCounts(q, static_cast<int>(role), won, st.Alive(i), ranked)) continue;
            ++q.current;
            stored = stored && store.SaveQuest(a.id, q);
        }
        stored = stored && tx.Commit();
        if (stored) {
            SendMatchUpdates(a, dailyNew);
        } else {
            // The result still ends the match, but says that nothing was won
            // or lost rather than a credit the database does not hold.
            LogLimited("storage", "result of room " + r.code + " for " + a.id +
                                      " not stored: " + store.Error());
        }

        game::Done m;
        m.winner = static_cast<std::uint8_t>(w);
        m.countdown = Secs(kDoneCountdown);
        for (int j = 0; j < r.seatCount; ++j)
            m.roles.push_back(static_cast<std::uint8_t>(st.RoleOf(j)));
        m.isWin = won;
        m.coins = stored ? coins : 0;
        m.exp = stored ? exp : 0;
        m.oldLevel = oldLevel;
        m.oldExp = oldExp;
        m.oldLevelExp = oldLevelExp;
        m.newLevel = stored ? newLevel : oldLevel;
        m.newExp = stored ? newExp : oldExp;
        m.newLevelExp = LevelExp(m.newLevel);
        m.kind = ranked ? game::Done::kRanked : 1;
        m.oldRating = oldRating;
        m.newRating = stored ? a.rating : oldRating;
        m.rank = static_cast<std::uint8_t>(RankOf(m.newRating));
        ToSeat(r, i, protocol::Encode(m));
    }
    ++matchesFinished;
    Log("room " + r.code + ": match over, winner " + std::to_string(static_cast<int>(w)) +
        ", record " + std::to_string(r.recordId) + ", digest " + std::to_string(r.digest));
}

void Server::Impl::BotPick(Room& r, int seat) {
    using replay::PressKind;
    const auto& st = r.St();
    if (!r.match.CanAct(seat)) return;
    const bool night = st.tour == Tour::DarkVoting;
    if (st.tour == Tour::BrightVoting && st.RoleOf(seat) == Role::Legend && !st.legendUsed &&
        r.rng.Below(5) == 0) {
        const auto kv = r.match.ViewFor(seat, true);
        std::vector<int> targets;
        for (int s = 0; s < st.Count(); ++s) {
            if (kv.seats[static_cast<std::size_t>(s)].HasAction(0)) targets.push_back(s);
        }
        if (!targets.empty())
            Press(r, PressKind::LegendKill, seat,
                  targets[r.rng.Below(static_cast<std::uint32_t>(targets.size()))]);
    }
    for (int attempt = 0; attempt < 2 && r.match.CanAct(seat); ++attempt) {
        const auto v = r.match.ViewFor(seat);
        std::vector<std::pair<int, int>> choices;
        for (int s = 0; s < st.Count(); ++s) {
            for (int o = 0; o < 3; ++o) {
                if (v.seats[static_cast<std::size_t>(s)].HasAction(o)) choices.emplace_back(s, o);
            }
        }
        if (choices.empty() || (v.skip && r.rng.Below(5) == 0)) {
            auto res = Press(r, v.skip ? PressKind::Skip : PressKind::Pass, seat);
            if (res.accepted && v.skip && !night) {
                Broadcast(r,
                          protocol::Encode(game::Skip{.voter = static_cast<std::uint8_t>(seat)}));
            }
            return;
        }
        const auto [target, option] =
            choices[r.rng.Below(static_cast<std::uint32_t>(choices.size()))];
        auto res = Press(r, PressKind::Pick, seat, target, option);
        if (!res.accepted) break;
        AfterPick(r, seat, res.events);
        if (res.turnOver && !night) {
            Broadcast(r,
                      protocol::Encode(game::VoteNew{.voter = static_cast<std::uint8_t>(seat),
                                                     .target = static_cast<std::uint8_t>(target)}));
        }
        // The Eros's first pick leaves the turn open for the second.
    }
    if (r.match.CanAct(seat)) Press(r, PressKind::Pass, seat);
}

void Server::Impl::PlayBots(Room& r, std::int64_t now) {
    for (int i = 0; i < r.seatCount; ++i) {
        auto& at = r.botActAt[static_cast<std::size_t>(i)];
        if (at != 0 && at <= now) {
            // Cleared before the pick, so each planned action happens once.
            at = 0;
            BotPick(r, i);
        }
    }
    // Ends a tour early once no turn is open, but not during a resolution and not before the
    // queued announcements have been told.
    if (!r.resolving && TurnsDone(r) && now >= r.quietUntil) EndTour(r);
}

std::int64_t Server::Impl::BotWaitMs(const Room& r) const {
    // Custom rooms wait in real seconds, so 2.5 is 2500 ms at any speed; other rooms go through Ms
    // like the tours.
    if (r.type == D::ROOM_CUSTOM)
        return static_cast<std::int64_t>(std::llround(opt.customBotWaitSeconds * 1000));
    return Ms(opt.botWaitSeconds);
}

void Server::Impl::SendDue(Room& r, std::int64_t now) {
    if (r.outbox.empty()) return;
    // Messages not yet due are moved over in their old order, so those due in the same tick still
    // go out in the order they were queued.
    std::vector<Outgoing> keep;
    for (auto& o : r.outbox) {
        if (o.at > now) {
            keep.push_back(std::move(o));
            continue;
        }
        FPacket p(std::move(o.payload));
        p.iOffset = static_cast<std::int32_t>(p.Packet.size());
        if (o.toSeat < 0) {
            Broadcast(r, p);
        } else {
            ToSeat(r, o.toSeat, p);
        }
    }
    r.outbox = std::move(keep);
}

void Server::Impl::TickRoom(Room& r, std::int64_t now) {
    // Timed messages first, in the order they were queued; those a step
    // below queues for now go out in this tick too, not a tick late, since
    // their durations are counted from now.
    SendDue(r, now);
    StepRoom(r, now);
    SendDue(r, now);
}

void Server::Impl::StepRoom(Room& r, std::int64_t now) {
    switch (r.stage) {
        case RoomStage::Waiting:
            // The wait counts from the first join, and a room without humans gets no bots.
            if (r.Humans() > 0 && now >= r.firstJoin + BotWaitMs(r)) {
                FillBots(r);
                // If there are still too few players the room keeps waiting and tries again on the
                // next tick; FillBots adds nothing once its number is reached.
                if (r.Used() >= rules::kMinPlayers) {
                    r.stage = RoomStage::Starting;
                    r.stageEnds = now + Ms(kStartCountdown);
                    Broadcast(r,
                              protocol::Encode(game::Starting{.seconds = Secs(kStartCountdown)}));
                }
            }
            return;
        case RoomStage::Starting:
            if (now >= r.stageEnds) StartMatch(r);
            return;
        case RoomStage::Running:
            PlayBots(r, now);
            // EndTour may move several steps; guard against a loop that never waits.
            for (int guard = 0; guard < 8 && r.stage == RoomStage::Running &&
                                now >= std::max(r.stageEnds, r.quietUntil);
                 ++guard) {
                // A tour in which nobody can act ends the moment it starts, so the next one may be
                // entered in the same tick. At most eight steps are taken before the other rooms
                // get their turn.
                EndTour(r);
            }
            return;
        case RoomStage::Done:
            return;
    }
}

}  // namespace devserver
