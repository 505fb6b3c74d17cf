// The FT_GAME messages of the game server, read through their definitions in
// protocol/Game.h (the layout of each is written beside it there) and
// dispatched by sub-code through one table. A message that fails to read, or
// names a role or catalogue number the tables do not have, is abandoned with
// one log line naming the message and the field.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "economy/tables/ContentTables.h"
#include "engine/Log.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"
#include "protocol/Game.h"
#include "protocol/Table.h"

namespace Define = FTServerCore::Define;
namespace game = protocol::game;
using FTServerCore::FPacket;
using protocol::Reader;
using protocol::ReadError;

namespace {

// How long the exit button stays locked after the player is seated.
constexpr double kExitLockSeconds = 7.0;

// Failed checks use the same exception as failed reads, so a handler stops at the first bad value.
// What it changed before that stays, which is why most handlers check first and change the model
// afterwards.
void Need(bool ok, const char* field, const char* reason) {
    if (!ok) throw ReadError(field, reason);
}

void NeedRole(const GamePanel& g, std::uint8_t role, const char* field) {
    Need(g.tables().RoleCardAt(role) != nullptr, field, "not a role");
}

// The seat's value in the model, for a seat the screen has.
match::SeatValue& SeatAt(GamePanel& g, std::uint8_t seat, const char* field) {
    // Both the model and the screen must know the seat. After this call handlers can therefore use
    // the returned reference, and g.Seat with the same number, without a null check.
    match::SeatValue* v = g.model.SeatAt(seat);
    Need(v != nullptr && g.Seat(seat) != nullptr, field, "not a seat");
    return *v;
}

// The seat's name in its seat colour, for the central message.
std::string Named(const GamePanel& g, int seat) {
    return g.model.SeatName(seat, true);
}

// The cosmetics MyInfo and UserIn carry, against the catalogue.
template <typename M>
void NeedCard(const GamePanel& g, const M& m) {
    // This runs before the player is seated, so a card with one unknown item changes nothing. A
    // gift of 255 passes without a catalogue entry; any other number must have one.
    const economy::ContentTables& t = g.tables();
    Need(t.MaskAt(m.mask) != nullptr, "mask", "not in its table");
    Need(t.FrameAt(m.frame) != nullptr, "frame", "not in its table");
    Need(t.FrameAt(m.background) != nullptr, "background", "not in its table");
    Need(t.TombAt(m.tomb) != nullptr, "tomb", "not in its table");
    Need(m.gift == 255 || t.GiftAt(m.gift) != nullptr, "gift", "not in its table");
}

// The seating messages' card of a player.
template <typename M>
match::SeatCard CardOf(const M& m) {
    // MyInfo and UserIn share no type here, only field names, so a field added to the card must
    // exist in both messages.
    match::SeatProfile p{.connected = m.connected,
                         .frame = m.frame,
                         .background = m.background,
                         .tomb = m.tomb,
                         .level = m.level,
                         .exp = m.exp,
                         .levelExp = m.levelExp,
                         .rank = m.rank,
                         .bestRole = m.bestRole,
                         .winRatio = m.winRatio,
                         .gift = m.gift,
                         .showRank = m.showRank,
                         .about = m.about};
    return {.nick = m.nick,
            .nickQueue = m.nickQueue,
            .moderator = m.moderator,
            .mask = m.mask,
            .dead = m.dead,
            .profile = std::move(p)};
}

// Reads M. When it fails part-way, `before` reads again from the start of
// the fields and applies what the fields before the fault say: a message is
// abandoned where it fails, and what it changed up to there stays.
template <typename M, typename Before>
M ReadKeepingPrefix(Reader& r, Before&& before) {
    // The offset is taken before the first field is read, since a failed read leaves the packet
    // somewhere in the middle.
    FPacket& p = r.packet();
    const auto at = p.iOffset;
    try {
        return M::Read(r);
    } catch (const ReadError&) {
        // The second pass needs its own reader at the saved offset. `before` must read the fields
        // in the message's order, because it walks the same bytes again.
        p.iOffset = at;
        Reader again(p);
        try {
            before(again);
        } catch (const ReadError&) {
            // the prefix ends where the message does
        }
        // This rethrows the first error, not one raised by the second pass, so the log names the
        // field that really stopped the message. It also keeps the caller from going on to its
        // normal path and applying the prefix twice.
        throw;
    }
}

}  // namespace

// Being nested in GamePanel, the handlers can reach its private members such as host_ and
// exitLock_. They hold no state: everything lives in the panel and its model. They mostly write to
// the model, and GamePacketHandler draws the seats after each message.
struct GamePanel::Messages {
    static void Say(GamePanel& g, const char* key, int countdown) {
        g.Play(match::Say(key, {}, countdown));
    }
    static void Say(GamePanel& g, const char* key, std::vector<std::string> names, int countdown) {
        g.Play(match::Say(key, std::move(names), countdown));
    }

    // ---- seating

    static void MyInfo(GamePanel& g, const game::MyInfo& m) {
        // The card and the seat are both checked before the voice login and the seating, so a
        // rejected message neither joins a channel nor seats anybody.
        NeedCard(g, m);
        SeatAt(g, m.seat, "seat");
        g.model.room.voiceChannel = m.channel;
        if (g.voice.loginToVoiceService)
            g.voice.loginToVoiceService(m.channel, m.nick + std::to_string(m.seat),
                                        m.nick + "-" + std::to_string(m.nickQueue));
        g.model.SeatPlayer(m.seat, CardOf(m));
        g.DrawSeat(m.seat);
        g.model.moderator = m.moderator;
        g.SetCoins(m.coins);
        // From here on the comparisons with model.self in the other handlers recognise the local
        // player, for example to close the buttons on an own vote or to mute on an own death.
        g.model.self = m.seat;
        g.host_.PlayOneShot(g.audioConnect);
        const int t = g.model.tour;
        const bool quietTour = t == 2 || t == 3 || t == 7 || t == 8 || t == 9;
        // The player may be seated in a running match, so the voice state is worked out from the
        // current tour and from the dead flag that SeatPlayer has just taken from the card.
        g.MuteForce(quietTour || g.model.seats[m.seat].dead);
    }

    static void Login(GamePanel& g, const game::Login& m) {
        // A refused login leaves the room and the screen as they were.
        if (m.result != Define::SUCCESS) return;
        g.model.room.code = m.code;
        g.model.room.type = m.roomType;
        g.model.room.voice = m.voice;
        if (g.voice.setVoiceChat) g.voice.setVoiceChat(m.voice);
        // The room's values are stored before the room is prepared, and the buttons are set
        // afterwards, so the preparation cannot undo them.
        g.PrepareRoomOnline(m.roomType == Define::ROOM_RANKED);
        g.OpenSelf();
        g.host_.MenuMusic().Stop();
        const bool custom = m.roomType == Define::ROOM_CUSTOM;
        g.btnCode->SetActive(custom);
        g.btnInvite->SetActive(custom);
        if (custom) g.txtCode->text = g.links.roomPassword ? g.links.roomPassword() : std::string();
        // Leaving in the first seconds would race the server's seating.
        g.exitButton->interactable = false;
        // The lock ends after kExitLockSeconds or with the first tour, whichever comes first,
        // since TourBegins enables the button too.
        g.exitLock_ = g.After(kExitLockSeconds, [&g] { g.exitButton->interactable = true; });
    }

    // Unlike MyInfo this touches neither the voice login nor model.self: it seats somebody without
    // making that seat the local one.
    static void UserIn(GamePanel& g, const game::UserIn& m) {
        NeedCard(g, m);
        SeatAt(g, m.seat, "seat");
        g.model.SeatPlayer(m.seat, CardOf(m));
        g.host_.PlayOneShot(g.audioConnect);
    }

    static void UserOut(GamePanel& g, const game::UserOut& m) {
        match::SeatValue& seat = SeatAt(g, m.seat, "seat");
        // Once the match has started the seat keeps its player and is only marked, as votes, roles
        // and deaths still refer to it. Before that the seat is emptied. Winner sets started to
        // false, so players leaving after the end are cleared as well.
        if (g.model.started)
            seat.disconnected = true;
        else
            g.model.ClearSeat(m.seat, false);
        g.host_.PlayOneShot(g.audioDisconnect);
    }

    static void Starting(GamePanel& g, const game::Starting& m) {
        if (g.model.room.type == Define::ROOM_CUSTOM) {
            // The code and the invitation are shown only at 0 seconds: a message with 5 hides
            // both, and one with 0 brings them back. Other room types never get them here.
            g.btnCode->SetActive(m.seconds == 0);
            g.btnInvite->SetActive(m.seconds == 0);
        }
        Say(g, "IDS_GAMESTARTING", m.seconds);
    }

    static void Start(GamePanel& g, const game::Start&) {
        g.ChangeAllFlagColors();
        g.model.started = true;
        g.btnCode->SetActive(false);
        g.btnInvite->SetActive(false);
    }

    // ---- phases

    // What every tour changes before its own fields: the state, the voice
    // force, the exit button and the phase's sound.
    static void TourBegins(GamePanel& g, std::uint8_t tour) {
        const match::TourShow show = g.model.BeginTour(tour, g.model.SelfOut());
        // This is the tour's general voice rule. Defence may replace it afterwards for the
        // speaking defender, so it has to come first.
        g.MuteForce(show.mute);
        g.exitButton->interactable = true;
        // A tour whose sound has no clip leaves the current sound alone.
        if (const std::string* clip = g.ClipOf(show.sound)) g.PlaySound(*clip, show.loop);
    }

    // The tour byte alone is enough to begin the tour, so a message cut short after it still
    // changes the phase. Only one of the two TourBegins calls runs, because a failed read never
    // gets past ReadKeepingPrefix.
    static void Round(GamePanel& g, Reader& r) {
        const auto m =
            ReadKeepingPrefix<game::Round>(r, [&g](Reader& a) { TourBegins(g, a.Byte("tour")); });
        TourBegins(g, m.tour);
        TourFields(g, m);
        // The buttons depend on what TourFields stores, such as the own role, the acting role and
        // the defenders, so they are prepared after it. If a field is rejected there, the steps
        // from here on are skipped while the tour itself has already begun.
        g.PrepareActions();
        if (match::OnlineMatch::VotesOverAt(m.tour)) {
            g.model.ClearAllVotes();
            g.HideSkipVote();
        }
    }

    static void TourFields(GamePanel& g, const game::Round& m) {
        const int tour = m.tour;
        // Tours with a fixed announcement are finished here and never reach the switch below. The
        // Legend's state is taken from the server in the voting tour, which corrects what the
        // client set when the button was tapped.
        if (const char* key = match::OnlineMatch::AnnouncementKey(tour)) {
            if (tour == Define::TOUR_BRIGHT_VOTING) g.model.legendUsed = m.legendUsed;
            g.OpenSelf();
            if (tour == Define::TOUR_BRIGHT_SPEAKING) g.midClass->text.clear();
            return Say(g, key, m.countdown);
        }
        switch (tour) {
            case Define::TOUR_ROLE_ASSIGNING:
                g.model.chalices = m.chalices;
                if (ui::Panel* wheel = g.host_.ScreenOf(match::Screen::Wheel))
                    g.host_.OpenPanel(wheel, false);
                g.ChangeColorGame(BGColor::Aqua);
                break;
            case Define::TOUR_ROLE_ASSIGNED:
                // The role is checked before it is stored, so an unknown number cannot become the
                // player's own role.
                NeedRole(g, m.role, "role");
                g.model.selfRole = m.role;
                Say(g, "IDS_GAMESTARTING", m.countdown);
                // The role is kept even when the local player has no seat on the screen; only
                // revealing it needs one.
                if (g.Seat(g.model.self) != nullptr) g.model.RevealRole(g.model.self, m.role);
                if (Define::IsEvilRole(m.role) && g.voice.joinNightChannel)
                    g.voice.joinNightChannel();
                break;
            case Define::TOUR_EROS:
                g.OpenSelf();
                Say(g, g.model.selfRole == Define::ROLE_EROS ? "IDS_ROLEEROS" : "IDS_EROSTOUR",
                    m.countdown);
                break;
            case Define::TOUR_LEADER_VOTED: {
                SeatAt(g, m.leader, "leader");
                g.OpenSelf();
                Say(g, "IDS_ISLEADER", {Named(g, m.leader)}, m.countdown);
                // Every seat is written, not just the new leader's, so a former leader loses the
                // mark: with leader 3, seat 3 gets true and all others false.
                for (int s = 0; s < GamePanel::kSeats; ++s) g.model.SetLeader(s, s == m.leader);
                break;
            }
            case Define::TOUR_DARK_VOTING:
                // The acting role is stored even when it has no message of its own, because Round
                // prepares the buttons from it next.
                g.model.actingRole = m.role;
                if (const char* key = match::OnlineMatch::NightTurnKey(m.role))
                    Say(g, key, m.countdown);
                break;
            default:
                Defence(g, m);
                break;
        }
    }

    static void Defence(GamePanel& g, const game::Round& m) {
        const int tour = m.tour;
        if (tour == Define::TOUR_DEFEND_STARTING || tour == Define::TOUR_DEFEND_VOTING) {
            SeatAt(g, m.firstDefender, "firstDefender");
            // Any count other than 2 is treated as one defender; the second seat is then neither
            // checked nor used, and defender2 becomes -1. With two, both seats are checked before
            // either is stored.
            const bool two = m.count == 2;
            if (two) SeatAt(g, m.secondDefender, "secondDefender");
            g.model.defender1 = m.firstDefender;
            g.model.defender2 = two ? m.secondDefender : -1;
            if (tour == Define::TOUR_DEFEND_VOTING)
                Say(g, two ? "IDS_WHOWILLDIE2" : "IDS_WHOWILLDIE1", m.countdown);
            else if (two)
                Say(g, "IDS_DEFENDER2", {Named(g, m.firstDefender), Named(g, m.secondDefender)},
                    m.countdown);
            else
                Say(g, "IDS_DEFENDER1", {Named(g, m.firstDefender)}, m.countdown);
        } else if (tour == Define::TOUR_DEFEND_1 || tour == Define::TOUR_DEFEND_2) {
            // The seat is checked before the voice changes, so a bad number leaves the mute that
            // TourBegins chose.
            const match::SeatValue& defender = SeatAt(g, m.defender, "defender");
            (tour == Define::TOUR_DEFEND_1 ? g.model.defender1 : g.model.defender2) = m.defender;
            // Only the defender may speak: the local player is muted unless the defence is their
            // own, and even then if they are dead.
            g.MuteForce(m.defender == g.model.self ? defender.dead : true);
            Say(g, "IDS_DEFENDING", {Named(g, m.defender)}, m.countdown);
        }
        // 10 to 13, 20, 21 and unknown tours carry nothing more
    }

    // ---- deaths, revivals, reveals

    static void Dead(GamePanel& g, Reader& r) {
        // The reason byte is enough to count the Legend's shot. If the victim cannot be read, the
        // shot is still heard and spent but nobody dies.
        const auto m = ReadKeepingPrefix<game::Dead>(r, [&g](Reader& a) {
            if (a.Byte("reason") == Define::DEAD_LEGEND) LegendStrikes(g);
        });
        int killed = -1, second = -1;
        if (m.reason == Define::DEAD_LEGEND) {
            LegendStrikes(g);
            LegendKill(g, m, killed, second);
        } else {
            // Only these reasons name a victim. For others killed stays -1 and is passed to Death
            // as it is, so the victim field is not used.
            const bool named = m.reason == Define::DEAD_GHOST || m.reason == Define::DEAD_LOVE ||
                               m.reason == Define::DEAD_HANG;
            if (named) {
                SeatAt(g, m.victim, "victim");
                killed = m.victim;
            }
            // unknown reasons: only the closing steps
            g.Play(g.model.Death(m.reason, killed, -1, m.duration));
        }
        // The count is taken after Death has run. With 6 living the leader stays; with 5 or fewer
        // every leader mark is removed, whatever the reason of the death.
        if (g.model.Living() <= 5)
            for (int s = 0; s < GamePanel::kSeats; ++s) g.model.SetLeader(s, false);
        // The tests against -1 matter because killed, second and model.self can all be unset:
        // without them two unset values would match and mute the player.
        if ((killed != -1 && killed == g.model.self) || (second != -1 && second == g.model.self))
            g.MuteForce(true);
    }

    // The Legend's shot is heard, and spent, before its victim is known.
    static void LegendStrikes(GamePanel& g) {
        g.host_.PlayOneShot(g.audioLegend);
        g.model.legendUsed = true;
    }

    // killed and second are results for Dead, which uses them to decide on the mute. second is
    // written only when the message counts two victims.
    static void LegendKill(GamePanel& g, const game::Dead& m, int& killed, int& second) {
        SeatAt(g, m.victim, "victim");
        const int victim = killed = m.victim;
        int lover = -1;
        if (m.count == 2) {
            SeatAt(g, m.lover, "lover");
            lover = second = m.lover;
        }
        g.Play(g.model.Death(m.reason, victim, lover, m.duration));
        // A dead player has nothing left to choose, so all own buttons close. For other victims
        // only the buttons on their seats go, and the rest of the player's choice stays open.
        if (victim == g.model.self || (lover != -1 && lover == g.model.self)) g.CloseActions();
        g.Seat(victim)->HideActions();
        if (lover != -1) g.Seat(lover)->HideActions();
    }

    static void Alive(GamePanel& g, const game::Alive& m) {
        SeatAt(g, m.seat, "seat");
        g.Play(g.model.Revival(m.seat, m.duration));
    }

    static void ShowRole(GamePanel& g, const game::ShowRole& m) {
        SeatAt(g, m.seat, "seat");
        NeedRole(g, m.role, "role");
        g.model.RevealRole(m.seat, m.role);
    }

    static void ShowTeam(GamePanel& g, const game::ShowTeam& m) {
        SeatAt(g, m.seat, "seat");
        NeedRole(g, m.role, "role");
        // The role is sent, but only its side is passed on to be revealed; ShowRole is the one
        // that reveals the role itself.
        g.model.RevealSide(m.seat, m.role);
    }

    static void ShowLove(GamePanel& g, Reader& r) {
        // The first lover is marked even when the second cannot be read. The normal path gives the
        // same result for a bad second seat, since the first is marked before the second is
        // checked.
        const auto m = ReadKeepingPrefix<game::ShowLove>(
            r, [&g](Reader& a) { SeatAt(g, a.Seat("first"), "first").lover = true; });
        SeatAt(g, m.first, "first").lover = true;
        SeatAt(g, m.second, "second").lover = true;
    }

    static void Demons(GamePanel& g, const game::Demons& m) {
        match::SeatValue& seat = SeatAt(g, m.seat, "seat");
        // The seat is checked for every player, but the mark is set only when the own role number
        // is 3 or lower.
        if (g.model.selfRole <= 3) seat.demon = true;
    }

    static void RoleBlocked(GamePanel& g, const game::RoleBlocked&) {
        g.host_.PlayOneShot(g.audioCaptive);
        g.midClass->text = g.host_.GetText("IDS_ROLEBLOCKED");
    }

    // ---- the end

    // False when the match was called off and the screen has left it.
    static bool Winner(GamePanel& g, std::uint8_t winner, std::uint8_t countdown) {
        // These steps apply to every outcome, including a match called off and a winner number not
        // listed below. The voice is freed for the dead too.
        g.ChangeColorGame(BGColor::Gray);
        g.model.started = false;
        g.MuteForce(false);
        const std::string* clip = nullptr;
        const char* key = nullptr;
        switch (winner) {
            case 0:
                clip = &g.audioWinEvil, key = "IDS_WINNEREVILS";
                break;
            case 1:
                clip = &g.audioWinGood, key = "IDS_WINNERGOODS";
                break;
            case 2:
                clip = &g.audioWinPolitican, key = "IDS_WINNERPOLITICIAN";
                break;
            case game::Done::kCalledOff:
                g.BackButton();
                // The caller must stop here: the screen has been left, so roles and end panels no
                // longer apply.
                return false;  // leave at once
            default:
                // An unknown winner is not announced, and the votes and the sound stay, but the
                // caller still reveals the roles and shows the end panel. Returning here also
                // keeps the null clip and key from being used below.
                return true;
        }
        // The last vote is over with the match.
        g.model.ClearAllVotes();
        g.HideSkipVote();
        g.StopSound();
        g.host_.PlayOneShot(*clip);
        Say(g, key, countdown);
        return true;
    }

    // Roles in seat order; the first one the tables do not know ends the list.
    static void RevealRole(GamePanel& g, std::size_t seat, std::uint8_t role) {
        // The role is checked before the seat, and both errors name the same field. An error here
        // leaves the roles revealed so far and ends the whole handler, so the end panel does not
        // open either.
        NeedRole(g, role, "roles");
        SeatAt(g, static_cast<std::uint8_t>(seat), "roles");
        g.model.RevealRole(static_cast<int>(seat), role);
    }

    static void Done(GamePanel& g, Reader& r) {
        const auto m = ReadKeepingPrefix<game::Done>(r, [&g](Reader& a) {
            // The winner is read in a statement of its own because the order in which call
            // arguments are evaluated is not fixed. The countdown must be readable as well, or
            // Winner does not run at all.
            const std::uint8_t winner = a.Byte("winner");
            if (!Winner(g, winner, a.Byte("countdown"))) return;
            const std::size_t n = a.Byte("count");
            // Each role is shown as soon as it is read. If the count says 10 but only 4 roles
            // follow, seats 0 to 3 are revealed and the fifth read ends the list.
            for (std::size_t i = 0; i < n; ++i) RevealRole(g, i, a.Byte("roles"));
        });
        if (!Winner(g, m.winner, m.countdown)) return;
        for (std::size_t i = 0; i < m.roles.size(); ++i) RevealRole(g, i, m.roles[i]);
        // Both panels get the same result, coins and level values; only a ranked match adds the
        // old and new rating and the rank.
        if (m.kind == game::Done::kRanked)
            g.ShowEndGameRankPanel(m.isWin, m.coins, m.exp, m.oldLevel, m.oldExp, m.oldLevelExp,
                                   m.newLevel, m.newExp, m.newLevelExp, m.oldRating, m.newRating,
                                   m.rank);
        else
            g.ShowEndGamePanel(m.isWin, m.coins, m.exp, m.oldLevel, m.oldExp, m.oldLevelExp,
                               m.newLevel, m.newExp, m.newLevelExp);
    }

    // ---- votes, emotes, gifts, coins

    static void Skip(GamePanel& g, const game::Skip& m) {
        SeatAt(g, m.voter, "voter").voted = true;
        // The check above also guards this call, which uses the voter as an index into the skip
        // marks.
        g.ShowSkipVote(m.voter);
        // Online the buttons may already have been closed by the tap; closing them again here also
        // covers a skip that did not come from this screen.
        if (m.voter == g.model.self) g.CloseActions();
    }

    static void VoteNew(GamePanel& g, const game::VoteNew& m) {
        match::SeatValue& voter = SeatAt(g, m.voter, "voter");
        SeatAt(g, m.target, "target");
        // Both seats are checked before the vote is added, so a bad target leaves the voter
        // unmarked. AddVote takes the target first, the reverse of the order in which the seats
        // are checked.
        g.model.AddVote(m.target, m.voter);
        voter.voted = true;
        if (m.voter == g.model.self) g.CloseActions();
    }

    static void Emote(GamePanel& g, const game::Emote& m) {
        SeatAt(g, m.seat, "seat");
        // The pack and the emote are looked up as a pair, so a valid pack with an unknown emote is
        // rejected before anything plays.
        Need(g.tables().EmoteAt(m.pack, m.emote) != nullptr, "emote", "not in its table");
        // A passing animation over the mask: nothing of it stays on the seat.
        g.Seat(m.seat)->ShowEmote(m.pack, m.emote);
        g.host_.PlayOneShot(g.audioEmote);
    }

    static void Gift(GamePanel& g, const game::Gift& m) {
        SeatAt(g, m.sender, "sender");
        match::SeatValue& target = SeatAt(g, m.target, "target");
        Need(g.tables().GiftAt(m.gift) != nullptr, "gift", "not in its table");
        // The model has the gift at once and does not wait for the flight, so the seat keeps it
        // however the animation ends.
        target.gift = m.gift;
        // The flight ends with the target's flag showing the gift.
        g.Seat(m.target)->ShowGift(m.gift, *g.Seat(m.sender));
        g.host_.PlayOneShot(g.audioGift);
    }

    // The balance counts up or down to the new value, while MyInfo sets it at once because there
    // is no earlier balance to count from.
    static void Coin(GamePanel& g, const game::Coin& m) { g.CountCoinsTo(m.coins); }

    static void Dropped(GamePanel&, std::string_view line, const protocol::Outcome& o) {
        // The reason can be null, which must not reach the formatter as a C string, so it becomes
        // empty text.
        engine::Log("{} ({})", line, o.reason != nullptr ? o.reason : "");
    }

    // GAME_LEADER, GAME_VOTE, GAME_LEGENDKILL, GAME_CHALICE, GAME_KICK,
    // GAME_ROUND2 and unknown sub-codes have no entry: nothing for the client.
    static protocol::Table<GamePanel> Build() {
        // Handlers added with On receive a message that has been read completely. Those added with
        // Set get the reader itself, because they use ReadKeepingPrefix and must be able to read
        // the fields twice. A message whose first fields should count on their own has to be added
        // with Set.
        protocol::Table<GamePanel> t("game");
        t.On<game::MyInfo>(&MyInfo);
        t.On<game::Login>(&Login);
        t.On<game::UserIn>(&UserIn);
        t.On<game::UserOut>(&UserOut);
        t.On<game::Starting>(&Starting);
        t.On<game::Start>(&Start);
        t.Set(game::Round::sub, &Round);
        t.Set(game::Dead::sub, &Dead);
        t.On<game::Alive>(&Alive);
        t.On<game::ShowRole>(&ShowRole);
        t.On<game::ShowTeam>(&ShowTeam);
        t.Set(game::ShowLove::sub, &ShowLove);
        t.On<game::Demons>(&Demons);
        t.On<game::RoleBlocked>(&RoleBlocked);
        t.Set(game::Done::sub, &Done);
        t.On<game::Skip>(&Skip);
        t.On<game::VoteNew>(&VoteNew);
        t.On<game::Emote>(&Emote);
        t.On<game::Gift>(&Gift);
        t.On<game::Coin>(&Coin);
        t.SetSink(&Dropped);
        return t;
    }
};

void GamePanel::GamePacketHandler(FPacket& p) {
    // The table is built on the first message and shared by every panel, which works because the
    // handlers get their panel as an argument.
    static const protocol::Table<GamePanel> table = Messages::Build();
    try {
        table.Dispatch(*this, p);
    } catch (const std::exception& e) {
        // Anything else a handler runs into loses this message only too.
        engine::Log("dropped game message: {}", e.what());
    }
    // What the message changed on the seats, up to where it stopped.
    DrawSeats();
}
