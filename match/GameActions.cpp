// The local player's action buttons, the taps on them and the messages they
// send. The client offers buttons from the phase, the acting role the server
// names and its own role; the server alone decides whether a choice counts.
#include <exception>

#include "engine/Log.h"
#include "match/GamePanel.h"
#include "net/Define.h"
#include "session/GameManager.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

namespace {
void Label(ui::Button* b, ui::Text* t, const std::string& text) {
    b->SetActive(true);
    t->text = text;
}
}  // namespace

void GamePanel::PrepareActions() {
    btnSkip->SetActive(false);
    btnKill->SetActive(false);
    const PlayerFrame* own = Seat(selfID);
    const bool ownAlive = own != nullptr && !own->isDead;

    if ((curTour == Define::TOUR_DEFEND_1 && mid1 == selfID) ||
        (curTour == Define::TOUR_DEFEND_2 && mid2 == selfID))
        btnSkip->SetActive(true);
    if (selfClass == Define::ROLE_LEGEND && !legendused && ownAlive &&
        curTour == Define::TOUR_BRIGHT_VOTING)
        btnKill->SetActive(true);

    for (PlayerFrame* s : players) {
        s->HideActions();
        if (!ownAlive || s->playerID == -1) continue;
        const int i = s->seat();
        const bool alive = !s->isDead;
        auto main = [&](const char* key) { Label(s->btnAction0, s->txtAction0, gm_.GetText(key)); };

        if (i != selfID) {
            if (curTour == Define::TOUR_LEADER_VOTING && alive) {
                main("IDS_VOTE");
                btnSkip->SetActive(true);
            } else if (curTour == Define::TOUR_BRIGHT_VOTING && alive) {
                main("IDS_VOTE");
            } else if (curTour == Define::TOUR_DEFEND_VOTING) {
                if (alive && (i == mid1 || i == mid2)) main("IDS_HANG");
                btnSkip->SetActive(true);
            }
        }
        if (darkrole == -1) darkrole = Define::ROLE_PHILOSOPHER;
        // Only the Ghost's turn offers a button on the own seat.
        if (i == selfID && darkrole != Define::ROLE_GHOST) continue;

        if (curTour == Define::TOUR_DARK_VOTING) {
            switch (darkrole) {
                case Define::ROLE_GHOST:
                    if (alive) main("IDS_KILL");
                    break;
                case Define::ROLE_HAND:
                    if (alive) {
                        Label(s->btnAction1, s->txtAction1, gm_.GetText("IDS_CAPTIVE"));
                        Label(s->btnAction2, s->txtAction2, gm_.GetText("IDS_FOLLOW"));
                        s->btnTwo->SetActive(true);
                    }
                    break;
                case Define::ROLE_STALKER:
                    if (alive) main("IDS_STALK");
                    break;
                case Define::ROLE_SORCERER:
                    if (!alive) main("IDS_REVIVE");
                    break;
                case Define::ROLE_HEALER:
                    if (alive) main("IDS_HEAL");
                    break;
                case Define::ROLE_EROS:
                    if (alive) main("IDS_LOVE");
                    break;
                default:
                    break;  // the Politician, the Legend and the Philosopher pick nothing
            }
        }
        if (curTour == Define::TOUR_EROS && selfClass == Define::ROLE_EROS && alive)
            main("IDS_LOVE");
    }
}

void GamePanel::CloseActions() {
    for (PlayerFrame* s : players) {
        s->HideActions();
        if (isOfflineGame) {
            s->LocalShowSide(false);
            s->ShowLove(false);
        }
    }
    btnSkip->SetActive(false);
    btnKill->SetActive(false);
    if (isOfflineGame && local.CloseActions) local.CloseActions();
    if (curTour == Define::TOUR_DARK_VOTING)
        ShowPanelMessageNow(gm_.GetText("IDS_ROLEPHILOSOPHER"));
}

void GamePanel::ActionSkip_Click() {
    CloseActions();
    if (isOfflineGame) {
        if (local.ActionSkip) local.ActionSkip();
        return;
    }
    Skip();
}

void GamePanel::ActionKill_Click() {
    if (isOfflineGame) {
        if (local.ActionKill) local.ActionKill();
        return;
    }
    if (isKilling) {
        isKilling = false;
        PrepareActions();
        return;
    }
    const PlayerFrame* own = Seat(selfID);
    const bool ownAlive = own != nullptr && !own->isDead;
    for (PlayerFrame* s : players) {
        s->HideActions();
        if (ownAlive && s->playerID != -1 && s->seat() != selfID && !s->isDead &&
            curTour == Define::TOUR_BRIGHT_VOTING)
            Label(s->btnAction0, s->txtAction0, gm_.GetText("IDS_KILL"));
    }
    isKilling = true;
}

void GamePanel::SeatAction0(int seat) {
    try {
        PlayerFrame* s = Seat(seat);
        if (s == nullptr) return;
        auto pick = [this](int v1, int v2) {
            if (isOfflineGame) {
                if (local.LocalVote) local.LocalVote(v1, v2);
            } else {
                Vote(v1, v2);
            }
        };
        if (isKilling) {
            if (isOfflineGame) {
                if (local.LocalLegendKill) local.LocalLegendKill(seat);
            } else {
                LegendKill(seat);
            }
            legendused = true;
            ActionKill_Click();
            return;
        }
        // The Eros names two lovers: the first tap only remembers the seat.
        if ((curTour == Define::TOUR_DARK_VOTING || curTour == Define::TOUR_EROS) &&
            selfClass == Define::ROLE_EROS) {
            if (firstchoose == -1) {
                firstchoose = seat;
                s->btnAction0->SetActive(false);
                return;
            }
            pick(seat, firstchoose);
            CloseActions();
            return;
        }
        pick(seat, 0);
        CloseActions();
    } catch (const std::exception& e) {
        engine::Log("match: tap on seat {} dropped: {}", seat, e.what());
    }
}

void GamePanel::SeatAction1(int seat) {
    if (isOfflineGame) {
        if (local.LocalVote) local.LocalVote(seat, 1);
    } else {
        Vote(seat, 1);
    }
    CloseActions();
}

void GamePanel::SeatAction2(int seat) {
    if (isOfflineGame) {
        if (local.LocalVote) local.LocalVote(seat, 2);
    } else {
        Vote(seat, 2);
    }
    CloseActions();
}

void GamePanel::SeatActionSkip(int) {
    if (isOfflineGame) {
        CloseActions();
        if (local.ActionSkip) local.ActionSkip();
        return;
    }
    Skip();
    CloseActions();
}

void GamePanel::ShowSkipVote(int voter) {
    skipPanel->SetActive(true);
    auto c = Define::SeatColor(voter);
    if (!c) return;
    ui::Image* mark = skipVotes[static_cast<size_t>(voter)];
    mark->color = ui::Color::FromBytes(c->r, c->g, c->b, c->a);
    mark->SetActive(true);
}

void GamePanel::HideSkipVote() {
    skipPanel->SetActive(false);
    for (ui::Image* m : skipVotes) m->SetActive(false);
}

// ---------------------------------------------------------------- senders

namespace {
FPacket Game(uint8_t sub) {
    FPacket p;
    p.AddByte(Define::FT_GAME);
    p.AddByte(sub);
    return p;
}
}  // namespace

void GamePanel::Vote(int vote1, int vote2) {
    FPacket p = Game(Define::GAME_VOTE);
    p.AddByte(static_cast<uint8_t>(vote1));
    p.AddByte(static_cast<uint8_t>(vote2));
    gm_.SendGame(p);
}

void GamePanel::Skip() {
    gm_.SendGame(Game(Define::GAME_SKIP));
}

void GamePanel::LegendKill(int playerID) {
    FPacket p = Game(Define::GAME_LEGENDKILL);
    p.AddByte(static_cast<uint8_t>(playerID));
    gm_.SendGame(p);
}

void GamePanel::SendEmote(int index, int index2) {
    FPacket p = Game(Define::GAME_EMOTE);
    p.AddByte(static_cast<uint8_t>(index));
    p.AddByte(static_cast<uint8_t>(index2));
    gm_.SendGame(p);
}

void GamePanel::SendGift(int playerID, int gift) {
    FPacket p = Game(Define::GAME_GIFT);
    p.AddByte(static_cast<uint8_t>(playerID));
    p.AddByte(static_cast<uint8_t>(gift));
    gm_.SendGame(p);
}

void GamePanel::SendReportPlayer(int playerID, const std::array<bool, 6>& causes) {
    FPacket p;
    p.AddByte(Define::FT_REPORT);
    p.AddByte(static_cast<uint8_t>(playerID));
    for (bool c : causes) p.AddByte(c ? 1 : 0);
    gm_.SendGame(p);
}

void GamePanel::SendChalice(int chalice) {
    FPacket p = Game(Define::GAME_CHALICE);
    p.AddByte(static_cast<uint8_t>(chalice));
    gm_.SendGame(p);
}
