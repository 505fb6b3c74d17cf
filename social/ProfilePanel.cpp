/*
 * Shows the player's own profile above a row of tabs, with the owned items of the chosen kind or
 * the editable profile page below. The data comes from the lobby views: OnShow draws all of it,
 * then Update follows it, using remembered values and counters to hold back the steps that would
 * restart a tween, overwrite typing or rebuild tiles. SwitchPage decides which areas are active
 * and refills the grid. Edits travel the other way, from the profile page's controls to the server
 * over the lobby link. The constructor builds every node first, since the setters use the node
 * pointers unchecked.
 */
#include "social/ProfilePanel.h"

#include <string>

#include "economy/Items.h"
#include "economy/OwnedItems.h"
#include "economy/tables/ContentTables.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "protocol/Lobby.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/LobbyViews.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "session/ServerLink.h"
#include "session/Sounds.h"
#include "shop/ScreenHead.h"
#include "shop/ShopItemRegular.h"
#include "shop/ShopPanel.h"
#include "social/ProfileText.h"
#include "ui/Factories.h"
#include "ui/Theme.h"

namespace lobby = protocol::lobby;

namespace {

// One tab: the button's node name, its caption key, the size of its grid tiles and the item kind
// that fills the grid.
struct TabSpec {
    const char* name;
    const char* key;
    ui::Vec2 cell;
    char16_t kind;
};
// The position in this table is the page number that SwitchPage takes, so the Emotes and
// ProfilePage numbers must match their rows here. The last row can leave its cell and kind empty
// because SwitchPage returns before reading them.
constexpr TabSpec kTabSpecs[ProfilePanel::kTabs] = {
    {"btnMasks", "IDS_SHOPMASKS", {353, 497}, economy::ItemType::Mask},
    {"btnFrames", "IDS_SHOPFRAMES", {353, 765}, economy::ItemType::Frame},
    {"btnBackGrounds", "IDS_SHOPBACKGROUNDS", {353, 765}, economy::ItemType::Background},
    {"btnEmotes", "IDS_SHOPPACKS", {353, 497}, economy::ItemType::EmotePack},
    {"btnTombs", "IDS_SHOPTOMBS", {353, 497}, economy::ItemType::Tomb},
    {"btnProfilePage", "IDS_PROFILE", {}, 0},
};

// The areas, from the top edge down: the screen's head, the upper area (the
// card or the emote bar), two rows of tabs, then the lower area to the bottom.
constexpr float kUpperTop = -230;
constexpr float kUpperHeight = 500;
constexpr float kTabsY = -800;
constexpr float kTabStep = 110;
// Follows from the values above: the upper area ends at -230 - 500 = -730, the second tab row is
// centred at -800 - 110 = -910 and, being 95 high, ends near -958. Changing any of those means
// checking this one too.
constexpr float kLowerTop = 975;  // from the top edge
constexpr float kLowerBottom = 20;
constexpr double kLevelSeconds = 2;
constexpr float kEmoteSlot = 140;

}  // namespace

ProfilePanel::ProfilePanel(const LobbyContext& lobby, ShopCatalogue catalogue)
    : ui::Panel("profilePanel", lobby.engine), lobby_(lobby), catalogue_(catalogue) {
    BuildScreenHead(*this, lobby.language, "IDS_PROFILE", [this] { BackClick(); });
    // The head's balances are the shop's; this screen shows none.
    for (const char* n : {"imgCoin", "txtCoin", "imgGem", "txtGem"})
        if (ui::Node* node = Find(n)) node->SetActive(false);
    BuildUpper();
    BuildTabs();

    itemGrid = &Add<ui::ScrollList>("itemGrid");
    itemGrid->anchor = {0.5f, 0};
    itemGrid->pivot = {0.5f, 0};
    itemGrid->position = {0, kLowerBottom};
    // The grid hangs from its bottom edge, so its height alone decides where its top lies: 975
    // below the top of the canvas.
    itemGrid->size = {1080, engine::kCanvasHeight - kLowerTop - kLowerBottom};
    itemGrid->layout = ui::ScrollList::Layout::Grid;
    itemGrid->spacing = 10;
    itemGrid->color = ui::theme().color.screenBackground;

    BuildProfilePage();
    lobby.navigator.SetBackKey(*this, [this] { BackClick(); });
}

// Builds the profile card and the emote bar in the same place and at the same size. SwitchPage
// keeps one of the two active at a time.
void ProfilePanel::BuildUpper() {
    const auto& th = ui::theme();
    upperProfile = &Add<ui::Node>("upperProfile");
    upperProfile->anchor = {0.5f, 1};
    upperProfile->position = {0, kUpperTop - kUpperHeight / 2};
    upperProfile->size = {1000, kUpperHeight};

    auto& face = upperProfile->Add<ui::Image>("face");
    face.stretch = true;
    face.color = th.color.panelDark;
    face.cornerRadius = th.radius.panel;

    // The card: the background, the mask over it and the frame around both.
    const ui::Vec2 card{320, 470};
    const ui::Vec2 cardAt{-320, 0};
    imgBackGround = &upperProfile->Add<ui::Image>("imgBackGround");
    imgBackGround->size = card;
    imgBackGround->position = cardAt;
    imgBackGround->preserveAspect = true;
    imgMask = &upperProfile->Add<ui::Image>("imgMask");
    imgMask->size = {240, 240};
    imgMask->position = cardAt;
    imgMask->preserveAspect = true;
    imgFrame = &upperProfile->Add<ui::Image>("imgFrame");
    imgFrame->size = card;
    imgFrame->position = cardAt;
    imgFrame->preserveAspect = true;

    txtName = &ui::MakeText(*upperProfile, "txtName", th.font.playerName, {600, 90}, {170, 170});
    txtName->wrap = false;
    auto& lbl = ui::MakeLabel(*upperProfile, "lblLevel", lobby_.language, "IDS_LEVEL", th.font.body,
                              {260, 70}, {20, 60});
    lbl.halign = ui::HAlign::Right;
    txtLevel = &ui::MakeText(*upperProfile, "txtLevel", th.font.heading, {200, 90}, {260, 60});
    auto& bar = upperProfile->Add<ui::Image>("levelBar");
    bar.position = {170, -30};
    bar.size = {560, 36};
    bar.color = th.color.barTrack;
    sliderLevel = &bar.Add<ui::Image>("sliderLevel");
    sliderLevel->stretch = true;
    sliderLevel->color = th.color.barLevel;
    sliderLevel->fillMethod = ui::FillMethod::Horizontal;
    sliderLevel->fillAmount = 0;
    imgRank = &upperProfile->Add<ui::Image>("imgRank");
    imgRank->size = {150, 150};
    imgRank->position = {170, -150};
    imgRank->preserveAspect = true;

    // Over the emote tab the upper area shows the emote bar: three rows of five.
    UpperEmoteList = &Add<ui::Node>("UpperEmoteList");
    UpperEmoteList->anchor = {0.5f, 1};
    UpperEmoteList->position = upperProfile->position;
    UpperEmoteList->size = upperProfile->size;
    auto& emoteFace = UpperEmoteList->Add<ui::Image>("face");
    emoteFace.stretch = true;
    emoteFace.color = th.color.panelDark;
    emoteFace.cornerRadius = th.radius.panel;
    for (std::size_t i = 0; i < kEmoteSlots; ++i) {
        const float col = static_cast<float>(i % 5), row = static_cast<float>(i / 5);
        auto& slot = UpperEmoteList->Add<ui::Image>("slot" + std::to_string(i));
        slot.size = {kEmoteSlot, kEmoteSlot};
        // Centres the 5 by 3 block on the area. Slot 0 lands at (-360, 160), slot 7 (column 2, row
        // 1) at (0, 0) and slot 14 at (360, -160), so the outer edges stay inside the 1000 by 500
        // face.
        slot.position = {(col - 2) * (kEmoteSlot + 40), (1 - row) * (kEmoteSlot + 20)};
        slot.color = th.color.rowBackground;
        slot.cornerRadius = th.radius.plate;
        auto& emote = slot.Add<ui::Image>("imgEmote");
        emote.stretch = true;
        emote.preserveAspect = true;
        // The inner picture is kept, not the slot, so that an empty slot still shows its plate
        // when LoadUpperEmotes hides the picture.
        emoteSlots[i] = &emote;
    }
    UpperEmoteList->SetActive(false);
}

void ProfilePanel::BuildTabs() {
    const auto& th = ui::theme();
    for (int i = 0; i < kTabs; ++i) {
        // Three tabs to a row: tab 4, for example, is column 1 of the second row, at x 0 and y
        // -910.
        const float x = -345.0f + 345.0f * static_cast<float>(i % 3);
        const float y = kTabsY - kTabStep * static_cast<float>(i / 3);
        auto& b = ui::MakeButton(*this, kTabSpecs[i].name, lobby_.language, kTabSpecs[i].key,
                                 {x, y}, {330, 95}, th.buttonPanel);
        b.anchor = {0.5f, 1};
        // The index is captured by value, because the loop variable is gone by the time the button
        // is clicked.
        b.AddListener([this, i] { SwitchPage(i); });
        tabs[static_cast<std::size_t>(i)] = &b;
    }
}

void ProfilePanel::BuildProfilePage() {
    const auto& th = ui::theme();
    auto& lang = lobby_.language;
    const float height = engine::kCanvasHeight - kLowerTop - kLowerBottom;
    profilePage = &ui::MakePanel(*this, "profilePage", {1000, height});
    profilePage->anchor = {0.5f, 0};
    // The page is placed by its centre, so half its height is added to put its lower edge where
    // the grid's is. Both fill the same area and take turns in it.
    profilePage->position = {0, kLowerBottom + height / 2};
    profilePage->cornerRadius = th.radius.panel;

    // One row per value: its caption on the left, the value on the right.
    float y = height / 2 - 70;
    // Each call places a caption at the current y, moves y down by 92 for the next row and returns
    // the height it used, so that the value can be set level with its caption. The order of the
    // calls is therefore the order of the rows on screen.
    auto row = [&](const char* name, const char* key) {
        auto& l = ui::MakeLabel(*profilePage, name, lang, key, th.font.body, {400, 80}, {-250, y});
        l.halign = ui::HAlign::Left;
        const float at = y;
        y -= 92;
        return at;
    };
    const float levelY = row("lblLevel", "IDS_LEVEL");
    txtLevelLower =
        &ui::MakeText(*profilePage, "txtLevel", th.font.heading, {200, 90}, {60, levelY});
    imgRankLower = &profilePage->Add<ui::Image>("imgRank");
    imgRankLower->size = {100, 100};
    imgRankLower->position = {330, levelY};
    imgRankLower->preserveAspect = true;

    const float eloY = row("lblElo", "IDS_RANKED");
    txtElo = &ui::MakeText(*profilePage, "txtElo", th.font.body, {160, 80}, {0, eloY});
    auto& eloBar = profilePage->Add<ui::Image>("eloBar");
    eloBar.position = {250, eloY};
    eloBar.size = {300, 30};
    eloBar.color = th.color.barTrack;
    sliderElo = &eloBar.Add<ui::Image>("sliderElo");
    sliderElo->stretch = true;
    sliderElo->color = th.color.barLevel;
    sliderElo->fillMethod = ui::FillMethod::Horizontal;
    sliderElo->fillAmount = 0;

    const float roleY = row("lblBestRole", "IDS_PROFILEBESTROLE");
    txtBestRole = &ui::MakeText(*profilePage, "txtBestRole", th.font.body, {440, 80}, {230, roleY});
    const float ratioY = row("lblWinRatio", "IDS_PROFILEWINRATIO");
    txtWinRatio =
        &ui::MakeText(*profilePage, "txtWinRatio", th.font.body, {440, 80}, {230, ratioY});

    const float chaliceY = row("lblChalice", "IDS_CHALICES");
    txtChalice = &ui::MakeText(*profilePage, "txtChalice", th.font.body, {200, 80}, {60, chaliceY});
    auto& shop = ui::MakeButton(*profilePage, "btnShopChalice", lang, "IDS_SHOP", {300, chaliceY},
                                {240, 80}, th.buttonSmall);
    shop.AddListener([this] { ShopChaliceClick(); });

    // Whether others see the level or the rank: two toggles, the chosen one green.
    const float showY = row("lblShown", "IDS_PROFILESHOWN");
    // The number given here reaches UpdateLevelRank: 0 shows others the level, 1 the rank. Both
    // buttons start in the off colour, and SetSelectedLevelRank lights one of them when the screen
    // is shown.
    auto toggle = [&](const char* name, const char* key, float x, int num) {
        auto& b = ui::MakeButton(*profilePage, name, lang, key, {x, showY}, {220, 80});
        b.color = kToggleOff;
        if (auto* caption = b.FindAs<ui::Text>("label")) caption->color = th.color.textOnLight;
        b.AddListener([this, num] { UpdateLevelRank(num); });
        return &b;
    };
    btnShowLevel = toggle("btnShowLevel", "IDS_LEVEL", 60, 0);
    btnShowRank = toggle("btnShowRank", "IDS_RANKED", 310, 1);

    auto& aboutLabel = ui::MakeLabel(*profilePage, "lblAbout", lang, "IDS_PROFILEABOUT",
                                     th.font.body, {900, 70}, {0, y + 10});
    aboutLabel.halign = ui::HAlign::Left;
    y -= 85;
    inputAbout = &profilePage->Add<ui::TextInput>("inputAbout");
    inputAbout->size = {900, 120};
    inputAbout->position = {0, y};
    inputAbout->characterLimit = static_cast<int>(profile::kAboutMax);
    inputAbout->placeholder = lang.GetText("IDS_PROFILEABOUTHINT");
    // The submitted string is ignored because UpdateAbout reads the field itself, which lets the
    // save button share the same path.
    inputAbout->onSubmit = [this](const std::string&) { UpdateAbout(); };
    y -= 135;
    auto& save =
        ui::MakeButton(*profilePage, "btnUpdateAbout", lang, "IDS_PROFILESAVE", {0, y}, {360, 100});
    save.AddListener([this] { UpdateAbout(); });
    profilePage->SetActive(false);
}

void ProfilePanel::OnShow() {
    const LobbyViews::Profile& v = lobby_.views.profile;
    // The counters are noted before drawing. Otherwise the first Update could take old changes for
    // new ones and build the page a second time.
    seenRedraws_ = v.pageRedraws;
    seenEmoteReloads_ = v.emoteRowReloads;
    seenOwned_ = lobby_.views.shopOwnedRebuilds;
    ShowAll();
    SwitchPage(0);
}

void ProfilePanel::ShowAll() {
    const LobbyViews::Profile& v = lobby_.views.profile;
    SetName(v.name);
    SetLevel(v.level);
    // Noted here so that the next Update does not take the level just drawn for a gain and play
    // the level-up animation.
    shownLevel_ = v.level;
    SetLevelExp();
    SetRank(v.rank, v.elo);
    SetBestRole(v.bestRole);
    SetWinRatio(v.winRatio);
    SetMaskPreview(v.maskPreview);
    SetFrame(v.frame);
    SetBackGround(v.background);
    SetChalice(v.chalice);
    SetAbout(v.about);
    SetSelectedLevelRank(v.showRank);
    LoadUpperEmotes();
}

void ProfilePanel::Update(double) {
    // The lobby handler writes the profile into the lobby views; the screen
    // follows them while it is on show.
    const LobbyViews::Profile& v = lobby_.views.profile;
    SetName(v.name);
    // The animation plays only on a rise: going from 4 to 5 plays it, while going from 5 to 4 just
    // changes the number.
    if (v.level != shownLevel_) {
        const bool up = v.level > shownLevel_;
        shownLevel_ = v.level;
        SetLevel(v.level);
        if (up) LevelUp();
    }
    // The tween is started only for a new target. Starting it on every update would keep cutting
    // the two-second fill short.
    if (v.levelFill != shownFill_) SetLevelExp();
    SetRank(v.rank, v.elo);
    SetBestRole(v.bestRole);
    SetWinRatio(v.winRatio);
    SetMaskPreview(v.maskPreview);
    SetFrame(v.frame);
    SetBackGround(v.background);
    SetChalice(v.chalice);
    // Only a new text from the server replaces what the player is typing.
    if (v.about != shownAbout_) SetAbout(v.about);
    SetSelectedLevelRank(v.showRank);
    if (v.emoteRowReloads != seenEmoteReloads_) {
        seenEmoteReloads_ = v.emoteRowReloads;
        LoadUpperEmotes();
    }
    const std::uint64_t owned = lobby_.views.shopOwnedRebuilds;
    // Both counters are checked together, so a change in each at once costs one rebuild. Passing
    // -1 keeps the player on the current tab, though the rebuild takes an item grid back to its
    // top.
    if (v.pageRedraws != seenRedraws_ || owned != seenOwned_) {
        seenRedraws_ = v.pageRedraws;
        seenOwned_ = owned;
        SwitchPage(-1);
    }
}

void ProfilePanel::BackClick() {
    lobby_.navigator.Back<MainPanel>();
}

void ProfilePanel::SetTab(int i, const char* look) {
    ui::Button& b = *tabs[static_cast<std::size_t>(i)];
    tabLook[static_cast<std::size_t>(i)] = look;
    const auto& c = ui::theme().color;
    // This compares pointers, not text, so callers have to pass the kBtnOn constant itself to get
    // the lit colour.
    b.color = look == kBtnOn ? c.tabOn : c.tabOff;
}

// Shows page `num`, or redraws the last one for -1. Any other number outside the table is logged
// and leaves the screen as it was.
void ProfilePanel::SwitchPage(int num) {
    if (num == -1) num = lastPage;
    if (num < 0 || num >= kTabs) {
        engine::Log("profile: no page {}", num);
        return;
    }
    // Stored only after the range check, so a refused number can never become the page that -1
    // returns to.
    lastPage = num;
    // The list holds plain pointers to tiles that live in the grid, so it is emptied before the
    // tiles are destroyed.
    pageItems.clear();
    itemGrid->content().DestroyChildren();
    for (int i = 0; i < kTabs; ++i) SetTab(i, i == num ? kBtnOn : kBtnOff);

    const bool page = num == ProfilePage;
    profilePage->SetActive(page);
    itemGrid->SetActive(!page);
    UpperEmoteList->SetActive(num == Emotes);
    upperProfile->SetActive(num != Emotes);
    if (num == Emotes) LoadUpperEmotes();
    if (page) return;

    const TabSpec& spec = kTabSpecs[num];
    itemGrid->cellSize = spec.cell;
    itemGrid->scroll = 0;
    const auto& tables = lobby_.tables;
    // Adds the tile first and fills it afterwards; if CreateItem refuses, the tile is taken out of
    // both the list and the grid. Its name is the list's size at that moment, so after a refused
    // tile "2" the next one is named "2" again and the names stay without gaps.
    auto tile = [&](std::int16_t id, int emote) {
        auto& t = itemGrid->content().Add<ShopItemRegular>(
            std::to_string(pageItems.size()), lobby_, catalogue_, TileScreen::Profile, spec.cell);
        pageItems.push_back(&t);
        if (!t.CreateItem(id, emote)) {
            pageItems.pop_back();
            itemGrid->content().RemoveChild(&t);
        }
    };
    for (std::int16_t id : catalogue_.owned.OfKind(spec.kind, catalogue_.items, tables)) {
        if (num != Emotes) {
            tile(id, 0);
            continue;
        }
        // An emote pack lays out one tile per emote it holds.
        const economy::Item* item = catalogue_.items.Find(id);
        // An id without an item, or an item without a pack, gives no tiles. A pack of three emotes
        // gives three tiles with the same id and the emote indexes 0, 1 and 2.
        const economy::EmotePack* pack = item ? tables.EmotePackAt(item->GameID) : nullptr;
        if (pack == nullptr) continue;
        for (std::size_t e = 0; e < pack->Emotes.size(); ++e) tile(id, static_cast<int>(e));
    }
    // The sounds and the layout come last, once all the tiles of the page are in the grid.
    lobby_.sounds.AttachClickSound(itemGrid->content());
    itemGrid->LayoutRows();
}

void ProfilePanel::SetName(const std::string& text) {
    txtName->text = profile::Literal(text, profile::kNickMax);
}

void ProfilePanel::SetLevel(std::int32_t n) {
    txtLevel->text = std::to_string(n);
    txtLevelLower->text = std::to_string(n);
}

void ProfilePanel::SetLevelExp() {
    // The old tween is stopped first, so that two of them never drive the same bar. The new target
    // is remembered for the comparison in Update.
    if (levelFill_) levelFill_->Kill();
    shownFill_ = lobby_.views.profile.levelFill;
    levelFill_ = Own(engine().tweens().Fill(*sliderLevel, shownFill_, kLevelSeconds));
}

// Sets the bar at once, from a percentage: 25 gives a fill of 0.25. A running tween is stopped, as
// it would overwrite the value, and shownFill_ stays as it was, so Update starts a new tween only
// when the fill in the views differs from it.
void ProfilePanel::SetLevelPercent(float p) {
    if (levelFill_) levelFill_->Kill();
    sliderLevel->fillAmount = p / 100.0f;
}

// A rank without a badge in the tables hides both badge images, while the elo number and its bar
// are still updated.
void ProfilePanel::SetRank(std::uint8_t rank, std::int32_t elo) {
    const economy::Sprite* badge = lobby_.tables.RankAt(rank);
    for (ui::Image* i : {imgRank, imgRankLower}) {
        i->SetActive(badge != nullptr);
        if (badge != nullptr) i->sprite = *badge;
    }
    txtElo->text = std::to_string(elo);
    sliderElo->fillAmount = profile::EloFill(elo);
}

void ProfilePanel::SetBestRole(std::uint8_t role) {
    txtBestRole->text = profile::RoleText(role);
}

void ProfilePanel::SetWinRatio(std::int16_t ratio) {
    txtWinRatio->text = profile::WinRatioText(ratio);
}

void ProfilePanel::SetMaskPreview(int i) {
    const economy::Mask* m = lobby_.tables.MaskAt(i);
    imgMask->sprite = m ? m->Texture : "";
    imgMask->SetActive(m != nullptr);
}

void ProfilePanel::SetFrame(int i) {
    const economy::Frame* f = lobby_.tables.FrameAt(i);
    imgFrame->sprite = f ? f->FrameOut : "";
    imgFrame->SetActive(f != nullptr);
}

// Backgrounds come from the same table as frames: the index picks a Frame entry and this uses its
// FrameBack, where SetFrame uses FrameOut. An index without an entry hides the image.
void ProfilePanel::SetBackGround(int i) {
    const economy::Frame* f = lobby_.tables.FrameAt(i);
    imgBackGround->sprite = f ? f->FrameBack : "";
    imgBackGround->SetActive(f != nullptr);
}

void ProfilePanel::SetChalice(std::int32_t n) {
    txtChalice->text = profile::ChaliceText(n);
}

void ProfilePanel::SetAbout(const std::string& text) {
    // The full text is remembered, not the clipped one. Update compares it with the text in the
    // views, so a clipped copy of a long text would differ every time and keep replacing what the
    // player types.
    shownAbout_ = text;
    // The field shows its text as typed, never as rich text; it holds at
    // most what the request can carry.
    inputAbout->SetTextWithoutNotify(profile::Clip(text, profile::kAboutMax));
}

void ProfilePanel::SetSelectedLevelRank(int flag) {
    btnShowRank->color = flag != 0 ? kToggleOn : kToggleOff;
    btnShowLevel->color = flag != 0 ? kToggleOff : kToggleOn;
}

void ProfilePanel::ScrollToTop() {
    itemGrid->scroll = 0;
}

void ProfilePanel::LevelUp() {
    auto& tweens = engine().tweens();
    tweens.KillTarget(*txtLevel, true);
    auto grow = tweens.NewSequence();
    grow->Append(tweens.Scale(*txtLevel, {2, 2}, 0.2))
        ->Append(tweens.Scale(*txtLevel, {1, 1}, 0.2));
    Own(grow);
    auto turn = tweens.NewSequence();
    turn->Append(tweens.Rotate(*txtLevel, 30, 0.2))->Append(tweens.Rotate(*txtLevel, 0, 0.2));
    Own(turn);
}

void ProfilePanel::LoadUpperEmotes() {
    const EmoteBar& bar = lobby_.account.emotesInGame;
    for (std::size_t i = 0; i < kEmoteSlots; ++i) {
        const EmoteBarSlot& s = bar[i];
        // A negative pack marks an empty slot and is never looked up. Every slot is written on
        // each call, so an emote that was taken off the bar disappears from it.
        const economy::Emote* e = s.pack < 0 ? nullptr : lobby_.tables.EmoteAt(s.pack, s.emote);
        emoteSlots[i]->SetActive(e != nullptr);
        emoteSlots[i]->sprite = e ? e->EmoteImg : "";
    }
}

void ProfilePanel::UpdateLevelRank(int num) {
    const std::uint8_t flag = num != 0 ? 1 : 0;
    // The server does not answer: the choice shows at once and the next
    // profile it sends carries it.
    lobby_.views.profile.showRank = flag;
    // The flag has to be in the views by now, since Update sets the toggles from there and would
    // otherwise switch them back.
    SetSelectedLevelRank(flag);
    lobby_.link.SendLobby(protocol::Encode(lobby::ProfileShowRankRequest{.showRank = flag}));
}

// Clips the typed text, filters it through the word list and puts the result back in the field, so
// the player sees exactly what is sent. The views and shownAbout_ are left alone, so Update does
// not touch the field until the text in the views changes.
void ProfilePanel::UpdateAbout() {
    const std::string text =
        lobby_.language.ClearBlackListWords(profile::Clip(inputAbout->text(), profile::kAboutMax));
    inputAbout->SetTextWithoutNotify(text);
    lobby_.link.SendLobby(protocol::Encode(lobby::ProfileAboutRequest{.about = text}));
}

void ProfilePanel::ShopChaliceClick() {
    lobby_.navigator.Open<ShopPanel>();
    // The shop is looked up after it has been opened, and if no panel is found the page choice is
    // skipped.
    if (ShopPanel* shop = lobby_.navigator.Find<ShopPanel>()) shop->SwitchPage(ShopPanel::Chalice);
}

void ProfilePanel::NotReady() {
    lobby_.navigator.NotReadyYet();
}
