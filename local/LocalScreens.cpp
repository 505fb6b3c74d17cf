// The three screens of local play that are not the match screen: seating,
// the turn screen and the role page.
#include <algorithm>

#include "local/FitText.h"
#include "local/LocalGame.h"
#include "local/LocalGameCustomizePlayer.h"
#include "local/LocalGamePlayerAction.h"
#include "local/LocalGamePlayerTurn.h"
#include "match/MatchHost.h"
#include "match/PlayerFrame.h"
#include "net/Define.h"
#include "services/LanguageLabel.h"
#include "ui/Factories.h"

namespace {

namespace Define = FTServerCore::Define;

ui::Button& MakeButton(ui::Node& parent, match::MatchHost& host, const char* name, const char* key,
                       ui::Vec2 pos, ui::Vec2 size) {
    return ui::MakeButton(parent, name, host.language(), key, pos, size);
}

ui::Button& Arrow(ui::Node& parent, const char* name, const char* glyph, ui::Vec2 pos) {
    return ui::MakeTextButton(parent, name, glyph, pos, {140, 140}, ui::theme().buttonStepper);
}

// A solid plate a text or picture sits on, so nothing reads against the bare
// background or against another part.
ui::Image& Plate(ui::Node& parent, const char* name, ui::Vec2 pos, ui::Vec2 size,
                 ui::Color color = ui::theme().color.panelDark) {
    auto& p = ui::MakePanel(parent, name, size, color);
    p.position = pos;
    return p;
}

// The seat's number on the seat's colour, as the table shows it, so the
// player whose turn it is finds their seat by number as well as by colour.
ui::Image& SeatBadge(ui::Node& parent, ui::Vec2 pos, float side) {
    auto& badge = Plate(parent, "seatBadge", pos, {side, side});
    auto& number = ui::MakeText(badge, "txtSeat", side * 0.55f, {side, side});
    number.bold = true;
    number.wrap = false;
    return badge;
}

void ShowSeat(ui::Image& badge, int seat) {
    const auto c = Define::SeatColor(seat);
    badge.SetActive(c.has_value());
    if (!c) return;
    badge.color = ui::Color::FromBytes(c->r, c->g, c->b, c->a);
    if (auto* number = badge.FindAs<ui::Text>("txtSeat")) {
        number->text = std::to_string(seat + 1);
        number->color = PlayerFrame::InkOn(badge.color);
    }
}

}  // namespace

// ---------------------------------------------------------------- turn screen

// Top to bottom: whom to pass the phone to (the name in the largest letters
// on the screen, behind the seat's number), the mask, a line that the others
// look away, and the button the named player taps.
LocalGamePlayerTurn::LocalGamePlayerTurn(LocalGame& game)
    : ui::Panel("localPlayerTurn", game.host().engine()), game_(game) {
    stretch = true;
    color = ui::theme().color.sceneBackground;
    const ui::Theme& th = ui::theme();
    auto& lang = game.host().language();
    auto& head = Plate(*this, "headPlate", {0, 630}, {980, 400});
    ui::MakeLabel(head, "title", lang, "IDS_LOCALTURN", th.font.popUpTitle, {900, 90}, {0, 130});
    seatBadge = &SeatBadge(head, {0, 20}, 96);
    txtNickName = &ui::MakeText(head, "txtNickName", th.font.logo, {940, 150}, {0, -110});
    txtNickName->bold = true;
    txtNickName->wrap = false;

    auto& maskPlate = Plate(*this, "maskPlate", {0, 100}, {540, 540}, th.color.panelList);
    MaskArea = &maskPlate.Add<ui::Image>("MaskArea");
    MaskArea->size = {480, 480};
    MaskArea->preserveAspect = true;

    auto& hint = Plate(*this, "hintPlate", {0, -320}, {980, 150});
    ui::MakeLabel(hint, "txtHint", lang, "IDS_LOCALTURNHINT", th.font.body, {920, 130});

    btnReady = &MakeButton(*this, game.host(), "btnReady", "IDS_LOCALREADY", {0, -640}, {760, 200});
    btnReady->AddListener([this] { Ready(); });
}

void LocalGamePlayerTurn::ShowPlayer(int seat, const std::string& nick,
                                     const std::string& maskSprite) {
    ShowSeat(*seatBadge, seat);
    txtNickName->text = nick;
    txtNickName->fontSize = local::FitFont(nick, ui::theme().font.logo, txtNickName->size.x);
    MaskArea->sprite = maskSprite;
    MaskArea->SetActive(!maskSprite.empty());
}

void LocalGamePlayerTurn::Ready() {
    game_.Ready();
}

// ---------------------------------------------------------------- role page

// The player's name heads the page, so a phone handed to the wrong person
// says so before the card is read; the description sits on its own plate
// below the card.
LocalGamePlayerAction::LocalGamePlayerAction(LocalGame& game)
    : ui::Panel("localPlayerAction", game.host().engine()), game_(game) {
    stretch = true;
    color = ui::theme().color.sceneBackground;
    const ui::Theme& th = ui::theme();
    auto& head = Plate(*this, "headPlate", {0, 800}, {980, 200});
    txtTitle = &ui::MakeText(head, "txtTitle", th.font.heading, {940, 180});
    txtTitle->bold = true;
    roleCard = &Add<ui::Image>("roleCard");
    roleCard->size = {480, 680};
    roleCard->position = {0, 330};
    roleCard->preserveAspect = true;
    auto& info = Plate(*this, "infoPlate", {0, -260}, {980, 440});
    txtFrame = &ui::MakeText(info, "txtFrame", th.font.row, {920, 410});
    btnAction =
        &MakeButton(*this, game.host(), "btnAction", "IDS_LOCALROLEREAD", {0, -680}, {760, 190});
    btnAction->AddListener([this] { Action(); });
}

void LocalGamePlayerAction::ShowRole(const std::string& nick, const std::string& cardSprite,
                                     const std::string& info) {
    txtTitle->text = game_.host().GetText("IDS_LOCALYOURROLE", {nick});
    roleCard->sprite = cardSprite;
    txtFrame->text = info;
}

void LocalGamePlayerAction::Action() {
    game_.LocalPrepareAction();
}

// ---------------------------------------------------------------- seating

LocalGameCustomizePlayer::LocalGameCustomizePlayer(LocalGame& game)
    : ui::Panel("localCustomizePlayerPanel", game.host().engine()),
      host_(game.host()),
      game_(game) {
    stretch = true;
    color = ui::theme().color.sceneBackground;
    const ui::Theme& th = ui::theme();
    auto& lang = game.host().language();
    // The seat being filled heads the screen with its number in its colour,
    // as the table will show it.
    auto& head = Plate(*this, "headPlate", {0, 790}, {980, 220});
    seatBadge = &SeatBadge(head, {-380, 0}, 120);
    auto& title = ui::MakeLabel(head, "title", lang, "IDS_LOCALADDTITLE", th.font.heading,
                                {700, 190}, {80, 0});
    title.bold = true;

    auto& maskPlate = Plate(*this, "maskPlate", {0, 330}, {520, 520}, th.color.panelList);
    MaskArea = &maskPlate.Add<ui::Image>("MaskArea");
    MaskArea->size = {460, 460};
    MaskArea->preserveAspect = true;
    ButtonLeft = &Arrow(*this, "ButtonLeft", "<", {-400, 330});
    ButtonRight = &Arrow(*this, "ButtonRight", ">", {400, 330});
    ButtonLeft->AddListener([this] { LeftMask(); });
    ButtonRight->AddListener([this] { RightMask(); });

    // The name's caption and its field on one plate; the arrows beside the
    // field page through the names this phone remembers.
    auto& namePlate = Plate(*this, "namePlate", {0, -110}, {980, 300});
    ui::MakeLabel(namePlate, "txtNickCaption", lang, "IDS_NICKNAME", th.font.caption, {900, 70},
                  {0, 95});
    txtNickName = &Add<ui::TextInput>("txtNickName");
    txtNickName->size = {600, 130};
    txtNickName->position = {0, -150};
    txtNickName->placeholder = game.host().GetText("IDS_NICKNAME");
    PlayerLeft = &Arrow(*this, "PlayerLeft", "<", {-400, -150});
    PlayerRight = &Arrow(*this, "PlayerRight", ">", {400, -150});
    PlayerLeft->AddListener([this] { LeftPlayer(); });
    PlayerRight->AddListener([this] { RightPlayer(); });

    btnAddPlayer =
        &MakeButton(*this, game.host(), "btnAddPlayer", "IDS_LOCALADD", {0, -450}, {760, 190});
    btnAddPlayer->AddListener([this] { AddPlayer(); });
    btnBack = &ui::MakeButton(*this, "btnBack", lang, "IDS_LOCALBACK", {0, -700}, {420, 140},
                              th.buttonSmall);
    btnBack->AddListener([this] { BackButton(); });
    // Not a lobby screen: the back key finds it as the panel on top.
    engine().SetBackLayer(*this, [this] { BackButton(); });
}

void LocalGameCustomizePlayer::OnShow() {
    const auto& prefs = host_.engine().prefs();
    auto seated = [this](int slot) {
        return std::find(inGamePlayers.begin(), inGamePlayers.end(), slot) != inGamePlayers.end();
    };
    savedPlayers.clear();
    for (int named = 1; named >= 0; --named)
        for (int slot = 0; slot < kSlots; ++slot)
            if (!seated(slot) && prefs.GetString(NickKey(slot)).empty() != static_cast<bool>(named))
                savedPlayers.push_back(slot);
    PlayerIndex = 0;
    ShowSeat(*seatBadge, game_.localLastPlayerID);
    LoadPlayer();
}

void LocalGameCustomizePlayer::LoadPlayer() {
    const int count = static_cast<int>(savedPlayers.size());
    PlayerLeft->SetActive(PlayerIndex > 0);
    PlayerRight->SetActive(PlayerIndex < count - 1);
    if (PlayerIndex < 0 || PlayerIndex >= count) {
        // Every slot is seated: nothing to offer (ten players sit already).
        txtNickName->SetText("");
        MaskNum = 0;
        LoadMask();
        return;
    }
    const auto& prefs = host_.engine().prefs();
    const int slot = savedPlayers[static_cast<size_t>(PlayerIndex)];
    txtNickName->SetText(prefs.GetString(NickKey(slot)));
    // A stored mask beyond the catalogue (a catalogue that shrank) starts at its last mask.
    MaskNum = std::clamp(prefs.GetInt(MaskKey(slot), 0), 0, std::max(0, game_.MaskCount() - 1));
    LoadMask();
}

void LocalGameCustomizePlayer::LoadMask() {
    const int count = game_.MaskCount();
    ButtonLeft->SetActive(MaskNum > 0);
    ButtonRight->SetActive(MaskNum < count - 1);
    const economy::Mask* m = game_.Tables().MaskAt(MaskNum);
    if (m != nullptr) MaskArea->sprite = m->Texture;
}

void LocalGameCustomizePlayer::LeftPlayer() {
    if (PlayerIndex <= 0) return;
    --PlayerIndex;
    LoadPlayer();
}

void LocalGameCustomizePlayer::RightPlayer() {
    if (PlayerIndex >= static_cast<int>(savedPlayers.size()) - 1) return;
    ++PlayerIndex;
    LoadPlayer();
}

void LocalGameCustomizePlayer::LeftMask() {
    if (MaskNum <= 0) return;
    --MaskNum;
    LoadMask();
}

void LocalGameCustomizePlayer::RightMask() {
    if (MaskNum >= game_.MaskCount() - 1) return;
    ++MaskNum;
    LoadMask();
}

void LocalGameCustomizePlayer::AddPlayer() {
    if (PlayerIndex >= 0 && PlayerIndex < static_cast<int>(savedPlayers.size())) {
        const int slot = savedPlayers[static_cast<size_t>(PlayerIndex)];
        NickName = txtNickName->text();
        auto& prefs = host_.engine().prefs();
        prefs.SetString(NickKey(slot), NickName);
        prefs.SetInt(MaskKey(slot), MaskNum);
        prefs.Save();
        const bool seated =
            std::find(inGamePlayers.begin(), inGamePlayers.end(), slot) != inGamePlayers.end();
        if (!NickName.empty() && !seated && game_.localLastPlayerID < rules::kMaxSeats &&
            !game_.isGameStarted) {
            inGamePlayers.push_back(slot);
            game_.AddLocalPlayer(NickName, MaskNum);
        }
    }
    host_.OpenPanel(host_.ScreenOf(match::Screen::Match), true);
}

void LocalGameCustomizePlayer::BackButton() {
    host_.OpenPanel(host_.ScreenOf(match::Screen::Match), true);
}
