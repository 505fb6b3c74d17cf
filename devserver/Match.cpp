// The match of a room: bots, the tour driver that steps rules/ and sends
// each seat its round, the announcements of what a resolution did, and the
// result when someone wins.
#include <algorithm>

#include "devserver/Game.h"
#include "devserver/ServerImpl.h"
#include "net/Define.h"
#include "rules/ButtonTable.h"
#include "rules/Deal.h"
#include "rules/Picks.h"
#include "rules/Resolution.h"
#include "rules/Tally.h"
#include "rules/View.h"
#include "rules/WinCheck.h"

namespace devserver {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;
using rules::Role;
using rules::Tour;

namespace {

constexpr double kRoleWheel = 8;
constexpr double kRoleShown = 5;
constexpr double kDayNight = 3;
constexpr double kNight = 30;
constexpr double kAnnounce = 5;
constexpr double kDoneCountdown = 10;
// A finished match keeps its players' connections until they leave (the
// client leaves through its exit button, whenever the player is done with the
// results), but not for ever. Real seconds: --speed does not shorten it.
constexpr std::int64_t kFinishedRoomMs = 10 * 60 * 1000;

const char* kBotNames[] = {"Ayla",  "Bora",  "Cemre", "Deniz", "Efe",
                           "Ferda", "Gizem", "Harun", "Ilgaz", "Jale"};

}  // namespace

void Server::Impl::FillBots(Room& r) {
    int bots = 0;
    for (const auto& s : r.seats) bots += (s.used && s.bot) ? 1 : 0;
    for (int i = 0; i < 10 && bots < opt.bots; ++i) {
        Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (s.used) continue;
        s = Seat{};
        s.used = true;
        s.bot = true;
        s.profile.nick = kBotNames[i];
        s.profile.nickQueue = 9000 + i;
        s.profile.level = 1 + static_cast<int>(r.rng.Below(30));
        s.profile.mask = catalogue.Content().maskRanks.empty()
                             ? 0
                             : static_cast<int>(r.rng.Below(static_cast<std::uint32_t>(
                                   catalogue.Content().maskRanks.size())));
        ++bots;
        Broadcast(r, UserIn(r, i));
    }
}

bool Server::Impl::ElectionNeeded(const Room& r) const {
    return !r.st.Alive(r.st.leader) && r.st.AliveCount() >= 5;
}

bool Server::Impl::TurnsDone(const Room& r) const {
    if (!rules::IsTurnTour(r.st.tour) || r.st.tour == Tour::RoleAssigning) return false;
    for (int i = 0; i < r.st.Count(); ++i) {
        if (rules::CanAct(r.st, i)) return false;
    }
    return true;
}

std::uint8_t Server::Impl::ActingRole(const Room& r, int seat) const {
    return static_cast<std::uint8_t>(rules::ActingRole(r.st, seat));
}

void Server::Impl::SendRound(Room& r, int seat, std::uint8_t tour, std::int64_t remainingMs) {
    const auto& st = r.st;
    const std::uint8_t cd = Secs(static_cast<double>(remainingMs) * opt.speed / 1000.0);
    auto p = Msg(D::FT_GAME, D::GAME_ROUND);
    p.AddByte(tour);
    switch (static_cast<Tour>(tour)) {
        case Tour::RoleAssigning:
            p.AddByte(0);
            for (int i = 0; i < 9; ++i) p.AddInt32(0);
            break;
        case Tour::RoleAssigned:
            p.AddByte(static_cast<std::uint8_t>(st.RoleOf(seat)));
            p.AddByte(cd);
            break;
        case Tour::LeaderVoted:
            p.AddByte(static_cast<std::uint8_t>(st.leader));
            p.AddByte(cd);
            break;
        case Tour::DarkVoting:
            p.AddByte(ActingRole(r, seat));
            p.AddByte(cd);
            break;
        case Tour::BrightVoting:
            p.AddByte(cd);
            p.AddByte(st.legendUsed ? 1 : 0);
            break;
        case Tour::DefendStarting:
        case Tour::DefendVoting: {
            const bool two = st.hanging2 >= 0;
            p.AddByte(two ? 2 : 1);
            p.AddByte(static_cast<std::uint8_t>(st.hanging1));
            if (two) p.AddByte(static_cast<std::uint8_t>(st.hanging2));
            p.AddByte(cd);
            break;
        }
        case Tour::Defend1:
            p.AddByte(static_cast<std::uint8_t>(st.hanging1));
            p.AddByte(cd);
            break;
        case Tour::Defend2:
            p.AddByte(static_cast<std::uint8_t>(st.hanging2));
            p.AddByte(cd);
            break;
        case Tour::Eros:
        case Tour::LeaderSpeaking:
        case Tour::LeaderVoting:
        case Tour::Dark:
        case Tour::Bright:
        case Tour::BrightSpeaking:
            p.AddByte(cd);
            break;
        default:
            break;  // 10 to 13, 20 and above carry nothing
    }
    ToSeat(r, seat, p);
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
    r.st = rules::MatchState{};
    r.st.players.resize(static_cast<std::size_t>(r.seatCount));
    for (int i = 0; i < r.seatCount; ++i) {
        r.st.At(i).name = r.seats[static_cast<std::size_t>(i)].profile.nick;
    }
    r.st.started = true;
    r.stage = RoomStage::Running;
    for (const auto& s : r.seats) {
        if (s.used && !s.bot) playingIn[s.account] = r.id;
    }
    Broadcast(r, Msg(D::FT_GAME, D::GAME_START));
    Log("room " + r.code + ": match of " + std::to_string(r.seatCount) + " seats starts");
    EnterTour(r, B(Tour::RoleAssigning));
}

void Server::Impl::EnterTour(Room& r, std::uint8_t tour) {
    auto& st = r.st;
    st.tour = static_cast<Tour>(tour);
    st.leaderChooseTour = rules::IsLeaderChooseTour(st.tour);
    const std::int64_t now = Now();
    double secs = 0;
    switch (st.tour) {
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
            st.night = true;
            break;
        case Tour::DarkVoting:
            secs = kNight;
            break;
        case Tour::Bright:
            secs = kDayNight;
            st.night = false;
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
    if (rules::IsTurnTour(st.tour) && st.tour != Tour::RoleAssigning) st.PrepareTurns();
    for (int i = 0; i < r.seatCount; ++i) SendRound(r, i, tour, r.stageEnds - now);
    r.botActAt.fill(0);
    if (rules::IsTurnTour(st.tour) && st.tour != Tour::RoleAssigning) {
        for (int i = 0; i < r.seatCount; ++i) {
            const Seat& s = r.seats[static_cast<std::size_t>(i)];
            if (!rules::CanAct(st, i)) continue;
            const bool noPower = st.tour == Tour::DarkVoting &&
                                 rules::NightButtonsOf(rules::ActingRole(st, i)).PicksNothing();
            if (noPower || (!s.bot && s.connId == 0)) {
                rules::Pass(st, i);  // nothing to do tonight, or nobody at the seat
            } else if (s.bot) {
                const double wait = 1.0 + r.rng.Below(3000) / 1000.0;
                r.botActAt[static_cast<std::size_t>(i)] = std::min(now + Ms(wait), r.stageEnds - 1);
            }
        }
        if (TurnsDone(r)) r.stageEnds = now;  // nobody left to wait for
    }
}

void Server::Impl::PlayEvents(Room& r, const std::vector<rules::Event>& events, std::int64_t base) {
    using rules::EventKind;
    std::vector<bool> used(events.size(), false);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (used[i]) continue;
        const rules::Event& e = events[i];
        const std::int64_t at = base + Ms(e.announce);
        switch (e.kind) {
            case EventKind::Death: {
                auto m = Msg(D::FT_GAME, D::GAME_DEAD);
                m.AddByte(static_cast<std::uint8_t>(e.reason));
                m.AddByte(static_cast<std::uint8_t>(e.seat));
                int duration = e.duration;
                if (e.reason == rules::DeathReason::Legend) {
                    int lover = -1;
                    for (std::size_t j = i + 1; j < events.size(); ++j) {
                        const auto& o = events[j];
                        if (o.kind == EventKind::Death && o.reason == rules::DeathReason::Love) {
                            lover = o.seat;
                            used[j] = true;
                            duration = o.announce + o.duration - e.announce;
                            break;
                        }
                    }
                    m.AddByte(lover >= 0 ? 2 : 1);
                    if (lover >= 0) m.AddByte(static_cast<std::uint8_t>(lover));
                }
                m.AddByte(Secs(duration));
                Later(r, at, -1, m);
                break;
            }
            case EventKind::Healed:
            case EventKind::Unhanged: {
                auto m = Msg(D::FT_GAME, D::GAME_DEAD);
                m.AddByte(e.kind == EventKind::Healed ? D::DEAD_HEALER : D::DEAD_UNHANG);
                m.AddByte(Secs(e.duration));
                Later(r, at, -1, m);
                break;
            }
            case EventKind::Revival: {
                auto m = Msg(D::FT_GAME, D::GAME_ALIVE);
                m.AddByte(static_cast<std::uint8_t>(e.seat));
                m.AddByte(Secs(e.duration));
                Later(r, at, -1, m);
                break;
            }
            case EventKind::Reveal: {
                if (!r.st.Valid(e.by) || !r.st.Valid(e.seat)) break;
                auto m =
                    Msg(D::FT_GAME, e.role != Role::None ? D::GAME_SHOWROLE : D::GAME_SHOWTEAM);
                m.AddByte(static_cast<std::uint8_t>(e.seat));
                m.AddByte(
                    static_cast<std::uint8_t>(e.role != Role::None ? e.role : r.st.RoleOf(e.seat)));
                Later(r, base + Ms(e.at), e.by, m);
                break;
            }
            case EventKind::Lovers: {
                if (!r.st.Valid(e.seat) || !r.st.Valid(e.other)) break;
                auto m = Msg(D::FT_GAME, D::GAME_SHOWLOVE);
                m.AddByte(static_cast<std::uint8_t>(e.seat));
                m.AddByte(static_cast<std::uint8_t>(e.other));
                Later(r, base + Ms(e.at), e.seat, m);
                Later(r, base + Ms(e.at), e.other, m);
                const int eros = r.st.SeatOf(Role::Eros);
                if (eros != e.seat && eros != e.other) Later(r, base + Ms(e.at), eros, m);
                break;
            }
            case EventKind::Blocked:
                Later(r, base + Ms(e.at), e.seat, Msg(D::FT_GAME, D::GAME_ROLEBLOCKED));
                break;
            default:
                break;  // the client derives texts, vote marks and leader marks itself
        }
    }
}

void Server::Impl::AfterPick(Room& r, int seat, const std::vector<rules::Event>& events) {
    (void)seat;
    PlayEvents(r, events, Now());
}

void Server::Impl::EndTour(Room& r) {
    auto& st = r.st;
    const std::int64_t now = Now();
    // Turns not taken in time end without a pick.
    if (rules::IsTurnTour(st.tour) && st.tour != Tour::RoleAssigning) {
        for (int i = 0; i < st.Count(); ++i) {
            if (rules::CanAct(st, i)) rules::Pass(st, i);
        }
    }
    switch (st.tour) {
        case Tour::RoleAssigning: {
            auto roles = rules::Deal(r.seatCount, r.rng);
            // A chalice asks for a role: swap with a seat that holds it and
            // did not ask for its own.
            for (int i = 0; i < r.seatCount; ++i) {
                const int want = r.seats[static_cast<std::size_t>(i)].chaliceRole;
                if (want == 0 || static_cast<int>(roles[static_cast<std::size_t>(i)]) == want)
                    continue;
                for (int j = 0; j < r.seatCount; ++j) {
                    if (static_cast<int>(roles[static_cast<std::size_t>(j)]) == want &&
                        r.seats[static_cast<std::size_t>(j)].chaliceRole != want) {
                        std::swap(roles[static_cast<std::size_t>(i)],
                                  roles[static_cast<std::size_t>(j)]);
                        break;
                    }
                }
            }
            for (int i = 0; i < r.seatCount; ++i)
                st.At(i).role = roles[static_cast<std::size_t>(i)];
            st.roleAssigned = true;
            EnterTour(r, B(Tour::RoleAssigned));
            for (int i = 0; i < r.seatCount; ++i) {
                if (!rules::IsEvil(st.RoleOf(i))) continue;
                for (int j = 0; j < r.seatCount; ++j) {
                    if (!rules::IsEvil(st.RoleOf(j))) continue;
                    auto d = Msg(D::FT_GAME, D::GAME_DEMONS);
                    d.AddByte(static_cast<std::uint8_t>(j));
                    ToSeat(r, i, d);
                }
            }
            return;
        }
        case Tour::RoleAssigned:
            r.morningElection = false;
            return EnterTour(r, B(ElectionNeeded(r) ? Tour::LeaderSpeaking : Tour::Dark));
        case Tour::LeaderSpeaking:
            return EnterTour(r, B(Tour::LeaderVoting));
        case Tour::LeaderVoting:
            rules::TallyLeader(st, r.rng);
            if (st.leader < 0)
                return EnterTour(r, B(r.morningElection ? Tour::BrightSpeaking : Tour::Dark));
            return EnterTour(r, B(Tour::LeaderVoted));
        case Tour::LeaderVoted:
            // The first election comes before the first night; later ones
            // fall in the morning, before the talk.
            return EnterTour(r, B(r.morningElection ? Tour::BrightSpeaking : Tour::Dark));
        case Tour::Dark:
            return EnterTour(r, B(Tour::DarkVoting));
        case Tour::DarkVoting:
            return EnterTour(r, B(Tour::Bright));
        case Tour::Bright: {
            EnterTour(r, B(Tour::DarkResults));
            auto res = rules::ResolveNight(st);
            PlayEvents(r, res.events, now);
            r.stageEnds = now + Ms(res.delay + 1);
            r.resolving = true;
            return;
        }
        case Tour::DarkResults: {
            const auto w = rules::CheckWin(st);
            if (w != rules::Winner::None) return Finish(r, w);
            if (ElectionNeeded(r)) {
                r.morningElection = true;
                return EnterTour(r, B(Tour::LeaderSpeaking));
            }
            return EnterTour(r, B(Tour::BrightSpeaking));
        }
        case Tour::BrightSpeaking:
            return EnterTour(r, B(Tour::BrightVoting));
        case Tour::BrightVoting: {
            if (!r.resolving) {
                // The picks are counted; the Legend's victim dies first, then
                // the defenders are announced.
                auto res = rules::ResolveDefence(st, r.rng);
                PlayEvents(r, res.events, now);
                r.stageEnds = now + Ms(res.delay);
                r.resolving = true;
                return;
            }
            const auto w = rules::CheckWin(st);
            if (w != rules::Winner::None) return Finish(r, w);
            return EnterTour(r, B(st.hanging1 < 0 ? Tour::Dark : Tour::DefendStarting));
        }
        case Tour::DefendStarting:
            return EnterTour(r, B(Tour::Defend1));
        case Tour::Defend1:
            return EnterTour(r, B(st.hanging2 >= 0 ? Tour::Defend2 : Tour::DefendVoting));
        case Tour::Defend2:
            return EnterTour(r, B(Tour::DefendVoting));
        case Tour::DefendVoting: {
            EnterTour(r, B(Tour::BrightResults));
            auto res = rules::ResolveHanging(st);
            PlayEvents(r, res.events, now);
            r.stageEnds = now + Ms(res.delay + 1);
            r.resolving = true;
            return;
        }
        case Tour::BrightResults: {
            const auto w = rules::CheckWin(st);
            if (w != rules::Winner::None) return Finish(r, w);
            return EnterTour(r, B(Tour::Dark));
        }
        default:
            return EnterTour(r, B(Tour::Dark));
    }
}

void Server::Impl::Finish(Room& r, rules::Winner w) {
    auto& st = r.st;
    r.stage = RoomStage::Done;
    r.stageEnds = Now() + kFinishedRoomMs;
    st.winner = w;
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
        const bool dailyNew = CreditMatch(a, r.code, coins, exp);
        store.Save(a);
        for (auto q : store.Quests(a.id)) {
            if (q.collected || q.current >= q.target) continue;
            const bool counts = q.type == 1 || (q.type == 2 && won) ||
                                (q.type == 3 && q.role == static_cast<int>(role));
            if (!counts) continue;
            ++q.current;
            store.SaveQuest(a.id, q);
        }
        tx.Commit();
        SendMatchUpdates(a, dailyNew);

        auto m = Msg(D::FT_GAME, D::GAME_DONE);
        m.AddByte(static_cast<std::uint8_t>(w));
        m.AddByte(Secs(kDoneCountdown));
        m.AddByte(static_cast<std::uint8_t>(r.seatCount));
        for (int j = 0; j < r.seatCount; ++j) m.AddByte(static_cast<std::uint8_t>(st.RoleOf(j)));
        m.AddByte(won ? 1 : 0);
        m.AddInt32(coins);
        m.AddInt32(exp);
        m.AddInt32(oldLevel);
        m.AddInt32(oldExp);
        m.AddInt32(oldLevelExp);
        m.AddInt32(newLevel);
        m.AddInt32(newExp);
        m.AddInt32(LevelExp(newLevel));
        m.AddByte(ranked ? 2 : 1);
        if (ranked) {
            m.AddInt32(oldRating);
            m.AddInt32(a.rating);
            m.AddByte(static_cast<std::uint8_t>(RankOf(a.rating)));
        }
        ToSeat(r, i, m);
    }
    ++matchesFinished;
    Log("room " + r.code + ": match over, winner " + std::to_string(static_cast<int>(w)));
}

void Server::Impl::BotPick(Room& r, int seat) {
    auto& st = r.st;
    if (!rules::CanAct(st, seat)) return;
    if (st.tour == Tour::BrightVoting && st.RoleOf(seat) == Role::Legend && !st.legendUsed &&
        r.rng.Below(5) == 0) {
        const auto kv = rules::ViewFor(st, seat, true);
        std::vector<int> targets;
        for (int s = 0; s < st.Count(); ++s) {
            if (kv.seats[static_cast<std::size_t>(s)].HasAction(0)) targets.push_back(s);
        }
        if (!targets.empty())
            rules::LegendKill(st, seat,
                              targets[r.rng.Below(static_cast<std::uint32_t>(targets.size()))]);
    }
    for (int attempt = 0; attempt < 2 && rules::CanAct(st, seat); ++attempt) {
        const auto v = rules::ViewFor(st, seat);
        std::vector<std::pair<int, int>> choices;
        for (int s = 0; s < st.Count(); ++s) {
            for (int o = 0; o < 3; ++o) {
                if (v.seats[static_cast<std::size_t>(s)].HasAction(o)) choices.emplace_back(s, o);
            }
        }
        if (choices.empty() || (v.skip && r.rng.Below(5) == 0)) {
            auto res = v.skip ? rules::Skip(st, seat) : rules::Pass(st, seat);
            if (res.accepted && v.skip && st.tour != Tour::DarkVoting) {
                auto echo = Msg(D::FT_GAME, D::GAME_SKIP);
                echo.AddByte(static_cast<std::uint8_t>(seat));
                Broadcast(r, echo);
            }
            return;
        }
        const auto [target, option] =
            choices[r.rng.Below(static_cast<std::uint32_t>(choices.size()))];
        auto res = rules::Pick(st, seat, target, option);
        if (!res.accepted) break;
        AfterPick(r, seat, res.events);
        if (res.turnOver && st.tour != Tour::DarkVoting) {
            auto echo = Msg(D::FT_GAME, D::GAME_VOTENEW);
            echo.AddByte(static_cast<std::uint8_t>(seat));
            echo.AddByte(static_cast<std::uint8_t>(target));
            Broadcast(r, echo);
        }
        // The Eros's first pick leaves the turn open for the second.
    }
    if (rules::CanAct(st, seat)) rules::Pass(st, seat);
}

void Server::Impl::PlayBots(Room& r, std::int64_t now) {
    for (int i = 0; i < r.seatCount; ++i) {
        auto& at = r.botActAt[static_cast<std::size_t>(i)];
        if (at != 0 && at <= now) {
            at = 0;
            BotPick(r, i);
        }
    }
    if (!r.resolving && TurnsDone(r)) EndTour(r);
}

void Server::Impl::TickRoom(Room& r, std::int64_t now) {
    // Timed messages first, in the order they were queued.
    if (!r.outbox.empty()) {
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
    switch (r.stage) {
        case RoomStage::Waiting:
            if (r.Humans() > 0 && now >= r.firstJoin + Ms(opt.botWaitSeconds)) {
                FillBots(r);
                if (r.Used() >= rules::kMinPlayers) {
                    r.stage = RoomStage::Starting;
                    r.stageEnds = now + Ms(kStartCountdown);
                    auto m = Msg(D::FT_GAME, D::GAME_STARTING);
                    m.AddByte(Secs(kStartCountdown));
                    Broadcast(r, m);
                }
            }
            return;
        case RoomStage::Starting:
            if (now >= r.stageEnds) StartMatch(r);
            return;
        case RoomStage::Running:
            PlayBots(r, now);
            // EndTour may move several steps; guard against a loop that never waits.
            for (int guard = 0; guard < 8 && r.stage == RoomStage::Running && now >= r.stageEnds;
                 ++guard) {
                EndTour(r);
            }
            return;
        case RoomStage::Done:
            return;
    }
}

}  // namespace devserver
