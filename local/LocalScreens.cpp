// The three screens of local play that are not the match screen: seating,
// the turn screen and the role page.
#include <algorithm>

#include "local/LocalGame.h"
#include "local/LocalGameCustomizePlayer.h"
#include "local/LocalGamePlayerAction.h"
#include "local/LocalGamePlayerTurn.h"
#include "match/MatchHost.h"
#include "services/LanguageLabel.h"
#include "ui/Factories.h"

namespace {

ui::Button& MakeButton(ui::Node& parent, match::MatchHost& host, const char* name, const char* key,
                       ui::Vec2 pos, ui::Vec2 size) {
    return ui::MakeButton(parent, name, host.language(), key, pos, size);
}

ui::Button& Arrow(ui::Node& parent, const char* name, const char* glyph, ui::Vec2 pos) {
    return ui::MakeTextButton(parent, name, glyph, pos, {140, 140}, ui::theme().buttonStepper);
}

}  // namespace

// ---------------------------------------------------------------- turn screen

LocalGamePlayerTurn::LocalGamePlayerTurn(LocalGame& game)
    : ui::Panel("localPlayerTurn", game.host().engine()), game_(game) {
    stretch = true;
    color = ui::theme().color.sceneBackground;
    auto& title = Add<services::LanguageLabel>("title", game.host().language(), "IDS_LOCALTURN",
                                               ui::theme().font.popUpMessage);
    title.size = {900, 120};
    title.position = {0, 600};
    MaskArea = &Add<ui::Image>("MaskArea");
    MaskArea->size = {500, 500};
    MaskArea->position = {0, 150};
    MaskArea->preserveAspect = true;
    txtNickName = &Add<ui::Text>("txtNickName", "", ui::theme().font.heading);
    txtNickName->size = {900, 120};
    txtNickName->position = {0, -200};
    btnReady = &MakeButton(*this, game.host(), "btnReady", "IDS_LOCALREADY", {0, -600}, {600, 180});
    btnReady->AddListener([this] { Ready(); });
}

void LocalGamePlayerTurn::ShowPlayer(const std::string& nick, const std::string& maskSprite) {
    txtNickName->text = nick;
    MaskArea->sprite = maskSprite;
    MaskArea->SetActive(!maskSprite.empty());
}

void LocalGamePlayerTurn::Ready() {
    game_.Ready();
}

// ---------------------------------------------------------------- role page

LocalGamePlayerAction::LocalGamePlayerAction(LocalGame& game)
    : ui::Panel("localPlayerAction", game.host().engine()), game_(game) {
    stretch = true;
    color = ui::theme().color.sceneBackground;
    roleCard = &Add<ui::Image>("roleCard");
    roleCard->size = {520, 760};
    roleCard->position = {0, 350};
    roleCard->preserveAspect = true;
    txtFrame = &Add<ui::Text>("txtFrame", "", ui::theme().font.row);
    txtFrame->size = {900, 420};
    txtFrame->position = {0, -270};
    btnAction =
        &MakeButton(*this, game.host(), "btnAction", "IDS_LOCALROLEREAD", {0, -660}, {600, 160});
    btnAction->AddListener([this] { Action(); });
}

void LocalGamePlayerAction::ShowRole(const std::string& cardSprite, const std::string& info) {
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
    auto& title = Add<services::LanguageLabel>("title", game.host().language(), "IDS_LOCALADDTITLE",
                                               ui::theme().font.popUpTitle);
    title.size = {900, 120};
    title.position = {0, 760};

    MaskArea = &Add<ui::Image>("MaskArea");
    MaskArea->size = {480, 480};
    MaskArea->position = {0, 300};
    MaskArea->preserveAspect = true;
    ButtonLeft = &Arrow(*this, "ButtonLeft", "<", {-380, 300});
    ButtonRight = &Arrow(*this, "ButtonRight", ">", {380, 300});
    ButtonLeft->AddListener([this] { LeftMask(); });
    ButtonRight->AddListener([this] { RightMask(); });

    txtNickName = &Add<ui::TextInput>("txtNickName");
    txtNickName->size = {600, 120};
    txtNickName->position = {0, -100};
    txtNickName->placeholder = game.host().GetText("IDS_NICKNAME");
    PlayerLeft = &Arrow(*this, "PlayerLeft", "<", {-400, -100});
    PlayerRight = &Arrow(*this, "PlayerRight", ">", {400, -100});
    PlayerLeft->AddListener([this] { LeftPlayer(); });
    PlayerRight->AddListener([this] { RightPlayer(); });

    btnAddPlayer =
        &MakeButton(*this, game.host(), "btnAddPlayer", "IDS_LOCALADD", {0, -450}, {600, 170});
    btnAddPlayer->AddListener([this] { AddPlayer(); });
    btnBack = &MakeButton(*this, game.host(), "btnBack", "IDS_LOCALBACK", {0, -700}, {400, 130});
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
