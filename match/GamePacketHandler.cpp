// The FT_GAME messages of the game server. Each handler reads its fields in
// the order of the message; the comment beside it gives the layout (str is an
// Int16-prefixed string, every countdown a byte of seconds).
#include <exception>
#include <stdexcept>
#include <string>

#include "economy/tables/ContentTables.h"
#include "engine/Log.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

namespace {

// How long the exit button stays locked after the player is seated.
constexpr double kExitLockSeconds = 7.0;

// A number off the wire that does not index its table.
class FieldError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads fields and checks the ones used as indexes.
class Fields {
  public:
    Fields(FPacket& p, const GamePanel& g) : p_(p), g_(g) {}
    uint8_t Byte() { return p_.ReadByte(); }
    int16_t Int16() { return p_.ReadInt16(); }
    int32_t Int32() { return p_.ReadInt32(); }
    std::string Str() { return p_.ReadStr16(); }
    PlayerFrame& Seat(const char* what) {
        const uint8_t s = p_.ReadByte();
        PlayerFrame* f = g_.Seat(s);
        if (f == nullptr)
            throw FieldError(std::string(what) + " " + std::to_string(s) + " is not a seat");
        return *f;
    }
    uint8_t Role(const char* what) {
        const uint8_t r = p_.ReadByte();
        if (g_.tables().RoleCardAt(r) == nullptr)
            throw FieldError(std::string(what) + " " + std::to_string(r) + " is not a role");
        return r;
    }
    // A catalogue number; `ok` tells whether the table has it.
    uint8_t Index(const char* what, bool (*ok)(const economy::ContentTables&, int)) {
        const uint8_t v = p_.ReadByte();
        if (!ok(g_.tables(), v))
            throw FieldError(std::string(what) + " " + std::to_string(v) + " is not in its table");
        return v;
    }

  private:
    FPacket& p_;
    const GamePanel& g_;
};

bool IsMask(const economy::ContentTables& t, int i) {
    return t.MaskAt(i) != nullptr;
}
bool IsFrame(const economy::ContentTables& t, int i) {
    return t.FrameAt(i) != nullptr;
}
bool IsTomb(const economy::ContentTables& t, int i) {
    return t.TombAt(i) != nullptr;
}
bool IsGiftOrNone(const economy::ContentTables& t, int i) {
    return i == 255 || t.GiftAt(i) != nullptr;
}
bool IsGift(const economy::ContentTables& t, int i) {
    return t.GiftAt(i) != nullptr;
}

// What GAME_MYINFO and GAME_USERIN tell about a seated player.
struct SeatInfo {
    std::string nick;
    uint8_t mask = 0, frame = 0, background = 0, tomb = 0;
    bool connected = false, dead = false;
    int32_t level = 0, exp = 0, levelExp = 0;
    uint8_t rank = 0, bestRole = 0;
    int16_t winRatio = 0;
    int32_t nickQueue = 0;
    uint8_t gift = 255;
    bool moderator = false;
    uint8_t showRank = 0;
    std::string about;
};

// The cosmetics after the seat byte, up to and including the gift.
void ReadCosmeticsToGift(Fields& f, SeatInfo& s) {
    s.mask = f.Index("mask", IsMask);
    s.frame = f.Index("frame", IsFrame);
    s.background = f.Index("background", IsFrame);
    s.tomb = f.Index("tomb", IsTomb);
    s.connected = f.Byte() == 1;
    s.dead = f.Byte() == 1;
    s.level = f.Int32();
    s.exp = f.Int32();
    s.levelExp = f.Int32();
    s.rank = f.Byte();
    s.bestRole = f.Byte();
    s.winRatio = f.Int16();
    s.nickQueue = f.Int32();
    s.gift = f.Index("gift", IsGiftOrNone);
}

void FillSeat(PlayerFrame& seat, const SeatInfo& s) {
    seat.ChangeName(s.nick, s.nickQueue, s.moderator);
    seat.ChangeColor(seat.seat());
    seat.Disconnected(!s.connected);
    seat.LastMask = s.mask;
    seat.LastFrame = s.frame;
    seat.LastBG = s.background;
    seat.LastTomb = s.tomb;
    seat.KillPlayer(s.dead);
    seat.ChangeLevel(s.level);
    seat.ChangeExperience(s.exp, s.levelExp);
    seat.ChangeRank(s.rank);
    seat.ChangeBestRole(s.bestRole);
    seat.ChangeWinRatio(s.winRatio);
    seat.ShowGift(s.gift);
    seat.ShowRank = s.showRank;
    seat.About = s.about;
    seat.OpenFrame(true);
}

}  // namespace

void GamePanel::GamePacketHandler(FPacket& p) {
    int sub = -1;
    try {
        Fields f(p, *this);
        sub = f.Byte();
        switch (sub) {
            case Define::GAME_MYINFO: {
                // str channel, str nick, seat, mask, frame, background, tomb, connected, dead,
                // int32 level, int32 exp, int32 level exp, rank, best role, int16 win ratio,
                // int32 nick queue, gift, int32 coins, moderator, show-rank, str about
                const std::string channel = f.Str();
                SeatInfo s;
                s.nick = f.Str();
                PlayerFrame& seat = f.Seat("seat");
                ReadCosmeticsToGift(f, s);
                const int32_t coins = f.Int32();
                s.moderator = f.Byte() == 1;
                s.showRank = f.Byte();
                s.about = f.Str();

                voiceChannelId = channel;
                if (voice.loginToVoiceService)
                    voice.loginToVoiceService(channel, s.nick + std::to_string(seat.seat()),
                                              s.nick + "-" + std::to_string(s.nickQueue));
                FillSeat(seat, s);
                isModerator = s.moderator;
                SetCoins(coins);
                selfID = static_cast<uint8_t>(seat.seat());
                host_.PlayOneShot(audioConnect);
                const bool quietTour =
                    curTour == 2 || curTour == 3 || curTour == 7 || curTour == 8 || curTour == 9;
                MuteForce(quietTour || seat.isDead);
                break;
            }
            case Define::GAME_LOGIN: {
                // result; if 1: str room code, room type, voice
                if (f.Byte() != 1) break;
                const std::string code = f.Str();
                const uint8_t type = f.Byte();
                const bool voiceRoom = f.Byte() == 1;
                roomid64 = code;
                roomType = type;
                isVoiceChat = voiceRoom;
                if (voice.setVoiceChat) voice.setVoiceChat(voiceRoom);
                PrepareRoomOnline(type == Define::ROOM_RANKED);
                OpenSelf();
                host_.MenuMusic().Stop();
                const bool custom = type == Define::ROOM_CUSTOM;
                btnCode->SetActive(custom);
                btnInvite->SetActive(custom);
                if (custom)
                    txtCode->text = links.roomPassword ? links.roomPassword() : std::string();
                // Leaving in the first seconds would race the server's seating.
                exitButton->interactable = false;
                exitLock_ = After(kExitLockSeconds, [this] { exitButton->interactable = true; });
                break;
            }
            case Define::GAME_USERIN: {
                // str nick, seat, mask, frame, background, tomb, connected, dead, int32 level,
                // int32 exp, int32 level exp, rank, best role, int16 win ratio, int32 nick queue,
                // gift, moderator, show-rank, str about
                SeatInfo s;
                s.nick = f.Str();
                PlayerFrame& seat = f.Seat("seat");
                ReadCosmeticsToGift(f, s);
                s.moderator = f.Byte() == 1;
                s.showRank = f.Byte();
                s.about = f.Str();
                FillSeat(seat, s);
                host_.PlayOneShot(audioConnect);
                break;
            }
            case Define::GAME_USEROUT: {
                // seat
                PlayerFrame& seat = f.Seat("seat");
                if (isGameStarted)
                    seat.Disconnected(true);
                else
                    seat.ResetState(false);
                host_.PlayOneShot(audioDisconnect);
                break;
            }
            case Define::GAME_STARTING: {
                // seconds (0: the countdown was called off)
                const uint8_t seconds = f.Byte();
                if (roomType == Define::ROOM_CUSTOM) {
                    btnCode->SetActive(seconds == 0);
                    btnInvite->SetActive(seconds == 0);
                }
                PanelMessage(host_.GetText("IDS_GAMESTARTING"), 0, seconds);
                break;
            }
            case Define::GAME_START:
                // nothing
                ChangeAllFlagColors();
                isGameStarted = true;
                btnCode->SetActive(false);
                btnInvite->SetActive(false);
                break;
            case Define::GAME_ROUND:
                HandleRound(p);
                break;
            case Define::GAME_DEAD:
                HandleDead(p);
                break;
            case Define::GAME_ALIVE: {
                // seat, duration
                PlayerFrame& seat = f.Seat("seat");
                const uint8_t duration = f.Byte();
                host_.PlayOneShot(audioSorcerer);
                PlayerFrame* target = &seat;
                PanelDoubleMessage(
                    host_.GetText("IDS_REVIVED1"),
                    host_.GetText("IDS_REVIVED2", {seat.GetName(true)}),
                    [target] { target->KillPlayer(false); }, duration, 0);
                break;
            }
            case Define::GAME_SHOWROLE: {
                // seat, role
                PlayerFrame& seat = f.Seat("seat");
                seat.ShowRole(f.Role("role"));
                break;
            }
            case Define::GAME_SHOWTEAM: {
                // seat, role
                PlayerFrame& seat = f.Seat("seat");
                seat.ShowSide(f.Role("role"));
                break;
            }
            case Define::GAME_SHOWLOVE: {
                // seat, seat
                PlayerFrame& a = f.Seat("first lover");
                a.ShowLove(true);
                f.Seat("second lover").ShowLove(true);
                break;
            }
            case Define::GAME_DEMONS: {
                // seat
                PlayerFrame& seat = f.Seat("seat");
                if (selfClass <= 3) seat.ShowDemon(true);
                break;
            }
            case Define::GAME_ROLEBLOCKED:
                // nothing
                host_.PlayOneShot(audioCaptive);
                midClass->text = host_.GetText("IDS_ROLEBLOCKED");
                break;
            case Define::GAME_DONE:
                HandleDone(p);
                break;
            case Define::GAME_SKIP: {
                // voter seat
                PlayerFrame& voter = f.Seat("voter");
                voter.ShowVote(true);
                ShowSkipVote(voter.seat());
                if (voter.seat() == selfID) CloseActions();
                break;
            }
            case Define::GAME_VOTENEW: {
                // voter seat, target seat
                PlayerFrame& voter = f.Seat("voter");
                PlayerFrame& target = f.Seat("target");
                target.ShowVote(voter.seat());
                voter.ShowVote(true);
                if (voter.seat() == selfID) CloseActions();
                break;
            }
            case Define::GAME_EMOTE: {
                // seat, pack, emote
                PlayerFrame& seat = f.Seat("seat");
                const uint8_t pack = f.Byte();
                const uint8_t emote = f.Byte();
                if (tables_.EmoteAt(pack, emote) == nullptr)
                    throw FieldError("emote " + std::to_string(pack) + "/" + std::to_string(emote) +
                                     " is not in its table");
                seat.ShowEmote(pack, emote);
                host_.PlayOneShot(audioEmote);
                break;
            }
            case Define::GAME_GIFT: {
                // sender seat, target seat, gift
                PlayerFrame& sender = f.Seat("sender");
                PlayerFrame& target = f.Seat("target");
                const uint8_t gift = f.Index("gift", IsGift);
                target.ShowGift(gift, sender);
                host_.PlayOneShot(audioGift);
                break;
            }
            case Define::GAME_COIN:
                // int32 coins
                CountCoinsTo(f.Int32());
                break;
            default:
                // GAME_LEADER, GAME_VOTE, GAME_LEGENDKILL, GAME_CHALICE, GAME_KICK,
                // GAME_ROUND2 and unknown sub-codes: nothing for the client.
                break;
        }
    } catch (const std::exception& e) {
        // Only this message is lost; what it changed so far stays.
        engine::Log("dropped game message sub-code {} ({} bytes): failed on '{}'",
                    sub < 0 ? std::string("none") : std::to_string(sub), p.Packet.size(), e.what());
    }
}

// ---------------------------------------------------------------- phases

void GamePanel::HandleRound(FPacket& p) {
    // tour, then the tour's own fields (see the switch)
    Fields f(p, *this);
    const uint8_t tour = f.Byte();
    curTour = tour;
    isLeaderChooseTour = tour == 4 || tour == 5 || tour == 6;

    bool mute;
    if (tour == 2 || tour == 3) {
        mute = true;
    } else if (tour == 7 || tour == 8) {
        isNight = true;
        mute = true;
    } else if (tour == 9) {
        isNight = false;
        mute = true;
    } else {
        const PlayerFrame* own = Seat(selfID);
        mute = own == nullptr || own->isDead;
    }
    MuteForce(mute);
    exitButton->interactable = true;

    auto msg = [this](const char* key, int countdown) {
        PanelMessage(host_.GetText(key), 0, countdown);
    };
    auto named = [this](const char* key, std::vector<std::string> names, int countdown) {
        PanelMessage(host_.GetText(key, names), 0, countdown);
    };

    switch (tour) {
        case Define::TOUR_ROLE_ASSIGNING: {
            // byte (not used), 9 x int32
            f.Byte();
            for (int32_t& c : chalices) c = f.Int32();
            if (ui::Panel* wheel = host_.ScreenOf(match::Screen::Wheel))
                host_.OpenPanel(wheel, false);
            ChangeColorGame(BGColor::Aqua);
            break;
        }
        case Define::TOUR_ROLE_ASSIGNED: {
            // role, countdown
            const uint8_t role = f.Role("role");
            const uint8_t countdown = f.Byte();
            selfClass = role;
            msg("IDS_GAMESTARTING", countdown);
            if (PlayerFrame* own = Seat(selfID)) own->ShowRole(role);
            if (Define::IsEvilRole(role) && voice.joinNightChannel) voice.joinNightChannel();
            break;
        }
        case Define::TOUR_EROS: {
            // countdown
            const uint8_t countdown = f.Byte();
            OpenSelf();
            msg(selfClass == Define::ROLE_EROS ? "IDS_ROLEEROS" : "IDS_EROSTOUR", countdown);
            break;
        }
        case Define::TOUR_LEADER_SPEAKING: {
            PlaySound(audioTourLeader, false);
            const uint8_t countdown = f.Byte();
            OpenSelf();
            msg("IDS_WHOISLEADER", countdown);
            break;
        }
        case Define::TOUR_LEADER_VOTING: {
            PlaySound(audioTourVote, true);
            const uint8_t countdown = f.Byte();
            OpenSelf();
            msg("IDS_VOTEFORLEADER", countdown);
            break;
        }
        case Define::TOUR_LEADER_VOTED: {
            // leader seat, countdown
            PlaySound(audioLeader, false);
            PlayerFrame& leader = f.Seat("leader");
            const uint8_t countdown = f.Byte();
            OpenSelf();
            named("IDS_ISLEADER", {leader.GetName(true)}, countdown);
            for (PlayerFrame* s : players) s->ShowLeader(s == &leader);
            break;
        }
        case Define::TOUR_DARK: {
            PlaySound(audioTourDark, false);
            const uint8_t countdown = f.Byte();
            OpenSelf();
            msg("IDS_DARK", countdown);
            break;
        }
        case Define::TOUR_DARK_VOTING: {
            // acting role, countdown
            PlaySound(audioTourInDark, false);
            const uint8_t role = f.Byte();
            const uint8_t countdown = f.Byte();
            darkrole = role;
            const char* key = nullptr;
            switch (role) {
                case 1:
                    key = "IDS_ROLEGHOST";
                    break;
                case 2:
                    key = "IDS_ROLEHAND";
                    break;
                case 4:
                    key = "IDS_ROLESTALKER";
                    break;
                case 6:
                    key = "IDS_ROLESORCERER";
                    break;
                case 7:
                    key = "IDS_ROLEHEALER";
                    break;
                case 8:
                    key = "IDS_ROLEEROS";
                    break;
                case 9:
                    key = "IDS_ROLEPHILOSOPHER";
                    break;
                default:
                    break;  // the Politician and the Legend act unseen
            }
            if (key != nullptr) msg(key, countdown);
            break;
        }
        case Define::TOUR_BRIGHT: {
            PlaySound(audioTourBright, false);
            const uint8_t countdown = f.Byte();
            OpenSelf();
            msg("IDS_BRIGHT", countdown);
            break;
        }
        case Define::TOUR_BRIGHT_SPEAKING: {
            const uint8_t countdown = f.Byte();
            OpenSelf();
            midClass->text.clear();
            msg("IDS_DISCUSS", countdown);
            break;
        }
        case Define::TOUR_BRIGHT_VOTING: {
            // countdown, Legend used
            PlaySound(audioTourVote, true);
            const uint8_t countdown = f.Byte();
            legendused = f.Byte() == 1;
            OpenSelf();
            msg("IDS_VOTEFORSUSPECT", countdown);
            break;
        }
        case Define::TOUR_DEFEND_STARTING:
        case Define::TOUR_DEFEND_VOTING: {
            // count, first seat, [second seat when count = 2], countdown
            if (tour == Define::TOUR_DEFEND_VOTING) PlaySound(audioTourVote, true);
            const uint8_t count = f.Byte();
            PlayerFrame& first = f.Seat("first defender");
            PlayerFrame* second = count == 2 ? &f.Seat("second defender") : nullptr;
            const uint8_t countdown = f.Byte();
            defender1 = first.seat();
            defender2 = second != nullptr ? second->seat() : -1;
            if (tour == Define::TOUR_DEFEND_STARTING) {
                if (defender2 != -1)
                    named("IDS_DEFENDER2", {first.GetName(true), second->GetName(true)}, countdown);
                else
                    named("IDS_DEFENDER1", {first.GetName(true)}, countdown);
            } else {
                msg(count == 2 ? "IDS_WHOWILLDIE2" : "IDS_WHOWILLDIE1", countdown);
            }
            break;
        }
        case Define::TOUR_DEFEND_1:
        case Define::TOUR_DEFEND_2: {
            // defender seat, countdown
            PlaySound(audioTourDefend, true);
            PlayerFrame& defender = f.Seat("defender");
            const uint8_t countdown = f.Byte();
            (tour == Define::TOUR_DEFEND_1 ? defender1 : defender2) = defender.seat();
            MuteForce(defender.seat() == selfID ? defender.isDead : true);
            named("IDS_DEFENDING", {defender.GetName(true)}, countdown);
            break;
        }
        default:
            break;  // 10 to 13, 20, 21 and unknown tours carry nothing more
    }

    PrepareActions();
    if (tour == 4 || tour == 7 || tour == 15 || tour == 19) {
        for (PlayerFrame* s : players) {
            s->HideVote();
            s->ShowVote(false);
        }
        HideSkipVote();
    }
}

// ---------------------------------------------------------------- deaths

void GamePanel::HandleDead(FPacket& p) {
    // reason, then: 1, 2, 4: seat, duration; 3: seat, count, [lover when count = 2],
    // duration; 5, 6: duration
    Fields f(p, *this);
    const uint8_t reason = f.Byte();
    int killed = -1, second = -1;
    auto kill = [](PlayerFrame* s) { return [s] { s->KillPlayer(true); }; };

    switch (reason) {
        case Define::DEAD_GHOST: {
            PlayerFrame& seat = f.Seat("victim");
            const uint8_t duration = f.Byte();
            killed = seat.seat();
            host_.PlayOneShot(audioGhost);
            PlayerFrame* s = &seat;
            PanelDoubleMessage(
                host_.GetText("IDS_DARKGHOST"),
                host_.GetText("IDS_KILLGHOST", {seat.GetName(true)}),
                [this, s] {
                    host_.PlayOneShot(audioTombKill);
                    s->KillPlayer(true);
                },
                duration, 0);
            break;
        }
        case Define::DEAD_LOVE: {
            PlayerFrame& seat = f.Seat("victim");
            const uint8_t duration = f.Byte();
            killed = seat.seat();
            host_.PlayOneShot(audioEros);
            PanelDoubleMessage(host_.GetText("IDS_DARKLOVE"),
                               host_.GetText("IDS_KILLLOVE", {seat.GetName(true)}), kill(&seat),
                               duration, 0);
            break;
        }
        case Define::DEAD_LEGEND: {
            host_.PlayOneShot(audioLegend);
            legendused = true;
            PlayerFrame& victim = f.Seat("victim");
            killed = victim.seat();
            const uint8_t count = f.Byte();
            PlayerFrame* lover = nullptr;
            if (count == 2) {
                lover = &f.Seat("lover");
                second = lover->seat();
            }
            const uint8_t duration = f.Byte();
            // The message on show comes back once the kill has been told.
            const std::string saved = midNotice->text;
            After(duration, [this, saved] {
                if (tweenMid) tweenMid->Kill();
                midNotice->scale = {0, 0};
                midNotice->text = saved;
                tweenMid = Own(engine().tweens().Scale(*midNotice, {1, 1}, 0.5));
            });
            const std::string legend1 = host_.GetText("IDS_LEGEND1");
            const std::string legend2 = host_.GetText("IDS_LEGEND2", {victim.GetName(true)});
            if (lover == nullptr) {
                PanelDoubleMessage(legend1, legend2, kill(&victim), duration, 0);
            } else {
                const float half = duration * 0.5f;
                PanelDoubleMessage(legend1, legend2, kill(&victim), half, 0);
                PanelDoubleMessage(
                    host_.GetText("IDS_DARKLOVE"),
                    host_.GetText("IDS_KILLLOVE", {lover->GetName(true)}),
                    [this, lover] {
                        host_.PlayOneShot(audioEros);
                        lover->KillPlayer(true);
                    },
                    half, half);
            }
            if (victim.seat() == selfID || (lover != nullptr && lover->seat() == selfID))
                CloseActions();
            victim.HideActions();
            if (lover != nullptr) lover->HideActions();
            break;
        }
        case Define::DEAD_HANG: {
            PlayerFrame& seat = f.Seat("victim");
            const uint8_t duration = f.Byte();
            killed = seat.seat();
            host_.PlayOneShot(audioTombHang);
            PanelMessage(host_.GetText("IDS_HANGED", {seat.GetName(true)}), 0, duration);
            seat.KillPlayer(true);
            break;
        }
        case Define::DEAD_HEALER: {
            const uint8_t duration = f.Byte();
            host_.PlayOneShot(audioHealer);
            PanelMessage(host_.GetText("IDS_HEALED"), 0, duration);
            break;
        }
        case Define::DEAD_UNHANG: {
            const uint8_t duration = f.Byte();
            PanelMessage(host_.GetText("IDS_UNHANGED"), 0, duration);
            break;
        }
        default:
            break;  // unknown reasons: only the closing steps
    }

    int alive = 0;
    for (const PlayerFrame* s : players)
        if (s->playerID != -1 && !s->isDead) ++alive;
    if (alive <= 5)
        for (PlayerFrame* s : players) s->ShowLeader(false);
    if ((killed != -1 && killed == selfID) || (second != -1 && second == selfID)) MuteForce(true);
}

// ---------------------------------------------------------------- the end

void GamePanel::HandleDone(FPacket& p) {
    // winner, countdown, n, n roles, is-win, int32 coins, int32 exp, int32 old level,
    // int32 old exp, int32 old level exp, int32 new level, int32 new exp,
    // int32 new level exp, kind, [kind 2: int32 old rating, int32 new rating, rank]
    Fields f(p, *this);
    const uint8_t winner = f.Byte();
    const uint8_t countdown = f.Byte();
    ChangeColorGame(BGColor::Gray);
    isGameStarted = false;
    MuteForce(false);
    switch (winner) {
        case 0:
            StopSound();
            host_.PlayOneShot(audioWinEvil);
            PanelMessage(host_.GetText("IDS_WINNEREVILS"), 0, countdown);
            break;
        case 1:
            StopSound();
            host_.PlayOneShot(audioWinGood);
            PanelMessage(host_.GetText("IDS_WINNERGOODS"), 0, countdown);
            break;
        case 2:
            StopSound();
            host_.PlayOneShot(audioWinPolitican);
            PanelMessage(host_.GetText("IDS_WINNERPOLITICIAN"), 0, countdown);
            break;
        case 3:
            BackButton();
            return;  // the match was called off: leave at once
        default:
            break;
    }

    const uint8_t n = f.Byte();
    for (int i = 0; i < n; ++i) {
        const uint8_t role = f.Role("role");
        PlayerFrame* seat = Seat(i);
        if (seat == nullptr) throw FieldError("role list longer than the seats");
        seat->ShowRole(role);
    }

    const bool isWin = f.Byte() == 1;
    const int32_t coin = f.Int32(), exp = f.Int32();
    const int32_t oldLevel = f.Int32(), oldExp = f.Int32(), oldLevelExp = f.Int32();
    const int32_t newLevel = f.Int32(), newExp = f.Int32(), newLevelExp = f.Int32();
    const uint8_t kind = f.Byte();
    if (kind == 2) {
        const int32_t eloOld = f.Int32(), eloNew = f.Int32();
        const uint8_t rank = f.Byte();
        ShowEndGameRankPanel(isWin, coin, exp, oldLevel, oldExp, oldLevelExp, newLevel, newExp,
                             newLevelExp, eloOld, eloNew, rank);
    } else {
        ShowEndGamePanel(isWin, coin, exp, oldLevel, oldExp, oldLevelExp, newLevel, newExp,
                         newLevelExp);
    }
}
