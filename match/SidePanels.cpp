/*
 * Builds three side panels for the match screen: the roles list with its detail page, the in-match
 * settings with a how-to-play page, and the report form. Each constructor creates its widgets once
 * and keeps pointers to them; later calls only switch pages, rewrite texts or change sprites and
 * colours. Pages are sibling nodes of which one is active at a time, so moving between them is a
 * pair of SetActive calls. Sound state lives in the engine's preferences and is read back on each
 * refresh, while a report is handed to the game panel, which sends it.
 */
#include "match/SidePanels.h"

#include <functional>
#include <tuple>
#include <vector>

#include "economy/tables/ContentTables.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"
#include "services/LanguageLabel.h"
#include "services/SoundPrefs.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"
#include "ui/PopUpNoticePanel.h"

namespace Define = FTServerCore::Define;

namespace {
// The label is a finished string, not a language key, so callers pass a symbol, an empty string or
// text already looked up. The returned reference lets them attach the listener or add children to
// the button.
ui::Button& PanelButton(ui::Node& parent, const std::string& name, ui::Vec2 pos, ui::Vec2 size,
                        const std::string& label) {
    return ui::MakeTextButton(parent, name, label, pos, size, ui::theme().buttonPanel);
}

void Backdrop(ui::Panel& p) {
    ui::AddPopUpBackdrop(p, ui::theme().popUp.dimStrong);
}
}  // namespace

// ---------------------------------------------------------------- roles

RolePanel::RolePanel(match::MatchHost& host, const economy::ContentTables& tables)
    : ui::Panel("RolesPanel", host.engine()), host_(host), tables_(tables) {
    Backdrop(*this);
    // One frame from the title to the close button: the list and a role's
    // page never read over the table behind them.
    ui::MakePanel(*this, "frame", {940, 1720}).position = {0, -20};
    // The heading hangs on the panel itself, not on either page, because both pages share it:
    // Reset writes the list's title and OpenRoleDetail the role's name.
    textLabel = &Add<ui::Text>("textLabel", "", ui::theme().font.popUpHeading);
    textLabel->anchor = {0.5f, 1};
    textLabel->position = {0, -200};
    textLabel->size = {900, 100};
    RolesPanel = &Add<ui::Node>("RolesPanel");
    RolesPanel->size = {900, 1200};
    // Two columns, filled left to right: odd roles go to x -220, even ones to 220, and integer
    // division gives the row. Roles 1 and 2 share y 450, roles 3 and 4 y 340, and role 9 stands
    // alone on the left at 450 - 110 * 4 = 10.
    for (int role = 1; role <= 9; ++role) {
        const auto name = Define::RoleName(role);
        auto& b = PanelButton(*RolesPanel, "btnRole" + std::to_string(role),
                              {role % 2 == 1 ? -220.0f : 220.0f,
                               450.0f - 110.0f * static_cast<float>((role - 1) / 2)},
                              {400, 100}, std::string(name ? *name : ""));
        // The role is captured by value, since the loop variable is gone by the time the button is
        // clicked.
        b.AddListener([this, role] { OpenRoleDetail(role); });
    }
    RoleDetails = &Add<ui::Node>("RoleDetails");
    RoleDetails->size = {900, 1200};
    textInfo = &RoleDetails->Add<ui::Text>("textInfo", "", ui::theme().font.badge);
    textInfo->size = {860, 900};
    PanelButton(*RoleDetails, "btnBackToList", {0, -550}, {300, 100}, "<").AddListener([this] {
        Reset();
    });
    PanelButton(*this, "btnClose", {0, -800}, {300, 100}, "X").AddListener([this] {
        SetActive(false);
    });
    // Both pages start out as new nodes, so this hides the detail page before the first show. It
    // has to come after the pages and the heading exist, because Reset dereferences all three.
    Reset();
    // A role's page goes back to the list first, the list closes the panel.
    host.engine().SetBackLayer(*this, [this] {
        if (RoleDetails->active())
            Reset();
        else
            SetActive(false);
    });
}

// The single way back to the list, used by the constructor, OnShow, the "<" button and the back
// layer. The heading is looked up anew each time, which also replaces a role name left by the
// detail page.
void RolePanel::Reset() {
    RolesPanel->SetActive(true);
    RoleDetails->SetActive(false);
    textLabel->text = host_.GetText("IDS_ROLES");
}

void RolePanel::OpenRoleDetail(int role) {
    const economy::RoleCard* card = tables_.RoleCardAt(role);
    // A role without a card leaves the panel as it was. The check comes before the pages are
    // switched, so a failed lookup can't show an empty detail page.
    if (card == nullptr) return;
    RolesPanel->SetActive(false);
    RoleDetails->SetActive(true);
    textLabel->text = card->RoleName;
    // Only BAD selects the CHAOS side; every other team value is shown as COSMOS. The chosen
    // string below carries both the colour digits and the camp's name, and so completes the opened
    // color tag.
    const bool bad = card->RoleTeam == economy::RoleTeam::BAD;
    // The camps' inks are lighter than the deep red and blue they stand for:
    // those were meant for a light page and vanish on this dark frame.
    textInfo->text = host_.GetText(card->RoleInfoKey()) + "<br><br>" + host_.GetText("IDS_TEAM") +
                     "<br><color=#" + (bad ? "FF7A78>CHAOS" : "9DA3FF>COSMOS") + "</color>";
}

// ---------------------------------------------------------------- settings

PopUpGameSettingsPanel::PopUpGameSettingsPanel(match::MatchHost& host, GamePanel& game)
    : ui::Panel("popUpGameSettingsPanel", host.engine()), host_(host), game_(game) {
    Backdrop(*this);
    const auto& t = ui::theme();
    auto& lang = host.language();
    ui::MakePanel(*this, "frame", {940, 1420});
    // Takes a language key, unlike PanelButton, and returns the text so that a caller can override
    // the default 820 by 70 box or the alignment.
    auto label = [&lang](ui::Node& parent, const char* name, const char* key, ui::Vec2 pos,
                         float font) -> ui::Text& {
        return ui::MakeLabel(parent, name, lang, key, font, {820, 70}, pos);
    };
    settings = &Add<ui::Node>("settings");
    settings->size = {900, 1000};
    label(*settings, "txtTitle", "IDS_SETTINGS", {0, 540}, t.font.popUpHeading);
    label(*settings, "txtCodeLabel", "IDS_ROOMCODE", {0, 430}, t.font.caption);
    btnCode = &PanelButton(*settings, "btnCode", {0, 350}, {500, 100}, "");
    txtCode = &btnCode->Add<ui::Text>("txtCode", "", t.font.body);
    txtCode->size = {490, 90};
    btnCode->AddListener([this] { game_.CopyCodeClipboard(); });
    // A switch is its row: the name on the left, the picture and the state on
    // a face that is bright while the switch is on.
    auto row = [&](const char* name, const char* key, float y, ui::Image*& img, ui::Text*& state,
                   std::function<void()> click) {
        // The caption is 400 wide around x -200, so it spans -400 to 0, and the button, 320 wide
        // around 220, starts at 60. Widening either one eats into that gap of 60.
        auto& caption =
            label(*settings, (std::string("txt") + name).c_str(), key, {-200, y}, t.font.caption);
        caption.size = {400, 90};
        caption.halign = ui::HAlign::Left;
        auto& b = PanelButton(*settings, std::string("btn") + name, {220, y}, {320, 130}, "");
        // img and state are references to the panel's own pointers, so each call fills the pair of
        // members that RefreshIcons later uses. Picture and state text are children of the button;
        // RefreshIcons relies on that to find the face through the picture's parent.
        img = &b.Add<ui::Image>(std::string("img") + name);
        img->size = {100, 100};
        img->position = {-90, 0};
        img->preserveAspect = true;
        state = &b.Add<ui::Text>("txtState", "", t.font.body);
        state->size = {180, 90};
        state->position = {60, 0};
        b.AddListener(std::move(click));
    };
    // The sprites, state texts and face colours are not set here: RefreshIcons fills them when the
    // panel is shown.
    row("Music", "IDS_MUSIC", 200, imgMusic, txtMusicState, [this] { MusicClick(); });
    row("Sound", "IDS_SOUND", 40, imgSound, txtSoundState, [this] { SoundClick(); });
    // Without a microphone neither the meter nor micInput is created, and both stay null. That is
    // why OnShow, OnHide and FixedUpdate test micInput before using it.
    if (auto* mic = host.Microphone()) {
        auto& micLabel =
            label(*settings, "txtMicrophone", "IDS_MICROPHONE", {0, -100}, t.font.caption);
        micLabel.size = {820, 70};
        auto& meter = settings->Add<ui::Image>("micBackground");
        meter.position = {0, -180};
        meter.size = {640, 40};
        meter.color = t.color.barTrack;  // the meter's own track vanishes on the panel
        micSlider = &meter.Add<ui::Image>("micSlider");
        // The bar has the full size of its track and is cut by fillAmount, so 0 shows nothing and
        // 1 would cover the whole track.
        micSlider->size = meter.size;
        micSlider->color = t.color.meterMicrophone;
        micSlider->fillMethod = ui::FillMethod::Horizontal;
        micSlider->fillAmount = 0;
        micInput = std::make_unique<MicInput>(host.engine(), *mic, micSlider);
    }
    ui::MakeButton(*settings, "btnHowToPlay", lang, "IDS_HOWTOPLAY", {0, -330}, {600, 110},
                   t.buttonPanel)
        .AddListener([this] { HowToPlayClick(); });
    howToPlay = &Add<ui::Node>("howToPlay");
    howToPlay->size = {900, 1000};
    label(*howToPlay, "txtTitle", "IDS_HOWTOPLAY", {0, 540}, t.font.popUpHeading);
    howToPlayList = &howToPlay->Add<ui::ScrollList>("list");
    howToPlayList->size = {860, 900};
    howToPlayList->position = {0, 30};
    howToPlayList->cellSize = {860, 240};
    howToPlayList->color = t.color.panelList;
    FillHowToPlay();
    PanelButton(*howToPlay, "btnBackToSettings", {0, -490}, {300, 100}, "<").AddListener([this] {
        howToPlay->SetActive(false);
        settings->SetActive(true);
    });
    PanelButton(*this, "btnClose", {0, -630}, {300, 100}, "X").AddListener([this] {
        SetActive(false);
    });
}

// The rules in the words the game itself uses: each role's description from
// the roles panel, and the tours as the table announces them.
void PopUpGameSettingsPanel::FillHowToPlay() {
    const auto& t = ui::theme();
    ui::Node& rows = howToPlayList->content();
    // The page is filled by the constructor and again on each show, so the old rows have to go
    // first or the rules would pile up.
    rows.DestroyChildren();
    // A row is a cell with its text inset, since the list sizes the cell itself.
    auto add = [&rows, &t, this](const std::string& text, bool heading) {
        // A row is named after the number of rows before it, which keeps the names distinct
        // without a separate counter.
        auto& cell = rows.Add<ui::Node>(std::to_string(rows.children().size()));
        auto& r = cell.Add<ui::Text>("text", text, heading ? t.font.popUpTitle : t.font.detail);
        // With cells of 860 by 240 the text gets 820 by 220, a margin of 20 at each side and 10
        // above and below.
        r.size = {howToPlayList->cellSize.x - 40, howToPlayList->cellSize.y - 20};
        r.halign = heading ? ui::HAlign::Center : ui::HAlign::Left;
        r.valign = heading ? ui::VAlign::Middle : ui::VAlign::Top;
    };
    // Enlarges the first line of a row by a size tag, so title and body can share one text widget.
    // The font size is cut to a whole number for the tag.
    auto big = [&t](const std::string& s) {
        return "<size=" + std::to_string(static_cast<int>(t.font.caption)) + ">" + s + "</size>";
    };
    // What the game is for and who plays with whom, as the lobby's
    // how-to-play page says it, before the roles and the tours.
    add(big(host_.GetText("IDS_HOWTO_PURPOSETITLE")) + "<br>" + host_.GetText("IDS_HOWTO_PURPOSE"),
        false);
    add(big(host_.GetText("IDS_HOWTO_TEAMSTITLE")) + "<br>" + host_.GetText("IDS_HOWTO_TEAMS"),
        false);
    add(host_.GetText("IDS_ROLES"), true);
    for (int role = 1; role <= 9; ++role) {
        const economy::RoleCard* card = game_.tables().RoleCardAt(role);
        // A role without a card is left out, and the remaining rows close up.
        if (card == nullptr) continue;
        const bool bad = card->RoleTeam == economy::RoleTeam::BAD;
        add(big(card->RoleName) + "  (" + (bad ? "CHAOS" : "COSMOS") + ")<br>" +
                host_.GetText(card->RoleInfoKey()),
            false);
    }
    // One heading row with two sizes: the tours' title in the heading font and, below it, the
    // introduction in the smaller detail font.
    add(host_.GetText("IDS_TOURS") +
            "<br><size=" + std::to_string(static_cast<int>(t.font.detail)) + ">" +
            host_.GetText("TUTORIAL_TOURS_00") + "</size>",
        true);
    // One inner list per tour, in playing order, holding the keys of its lines. The row number
    // comes from the position here, so a tour added in the middle renumbers those after it.
    const std::vector<std::vector<const char*>> tours = {
        {"IDS_WHOISLEADER", "IDS_VOTEFORLEADER"},
        {"IDS_DARK", "TUTORIAL_TOURS_02"},
        {"IDS_BRIGHT", "IDS_DISCUSS", "IDS_VOTEFORSUSPECT"},
        {"IDS_WHOWILLDIE1", "IDS_WHOWILLDIE2"},
    };
    int n = 0;
    for (const auto& keys : tours) {
        std::string text = big(std::to_string(++n) + ".");
        for (const char* k : keys) text += "<br>" + host_.GetText(k);
        add(text, false);
    }
    add(big(host_.GetText("IDS_HOWTO_BUTTONSTITLE")) + "<br>" + host_.GetText("IDS_HOWTO_BUTTONS"),
        false);
}

void PopUpGameSettingsPanel::OnShow() {
    // The language may have changed since the page was filled.
    FillHowToPlay();
    // Only a custom room shows its password; other room types show six asterisks. The password
    // comes from a callback that may be unset, in which case the text is empty.
    const bool custom = game_.model.room.type == Define::ROOM_CUSTOM;
    txtCode->text =
        custom ? (game_.links.roomPassword ? game_.links.roomPassword() : std::string()) : "******";
    // The panel reopens on the settings page even if it was closed from how-to-play.
    settings->SetActive(true);
    howToPlay->SetActive(false);
    RefreshIcons();
    if (micInput) micInput->OnEnable();
}

PopUpGameSettingsPanel::~PopUpGameSettingsPanel() = default;

void PopUpGameSettingsPanel::OnHide() {
    if (micInput) micInput->OnDisable();
}

void PopUpGameSettingsPanel::FixedUpdate() {
    if (micInput) micInput->FixedUpdate();
}

// Reads both switches from the stored preferences instead of keeping a copy, so the panel is right
// on opening and after a click alike. It must run after a preference is written, as the click
// handlers do.
void PopUpGameSettingsPanel::RefreshIcons() {
    auto& prefs = engine().prefs();
    const bool music = services::SoundPrefs::MusicOpen(prefs);
    const bool sound = services::SoundPrefs::SoundOpen(prefs);
    imgMusic->sprite = music ? MusicOn : MusicOff;
    imgSound->sprite = sound ? SoundOn : SoundOff;
    const auto& t = ui::theme();
    for (auto [img, state, on] :
         {std::tuple{imgMusic, txtMusicState, music}, std::tuple{imgSound, txtSoundState, sound}}) {
        state->text = host_.GetText(on ? "IDS_ON" : "IDS_OFF");
        // The face is the button that holds the picture. The cast yields null for a parent of
        // another type, and then just the colour is skipped.
        if (auto* face = dynamic_cast<ui::Button*>(img->parent()))
            face->color = on ? t.color.buttonPrimary : t.color.buttonSecondary;
    }
}

// `open` is the state before the click, so it serves as the new mute flag as well: music that was
// on is stored as off and muted with true. Reading the preference again after the write would turn
// the mute the wrong way round.
void PopUpGameSettingsPanel::MusicClick() {
    auto& prefs = engine().prefs();
    const bool open = services::SoundPrefs::MusicOpen(prefs);
    services::SoundPrefs::SetMusicOpen(prefs, !open);
    host_.MenuMusic().SetMute(open);
    RefreshIcons();
}

// Works like MusicClick, with the old state as the mute flag, but on the match sounds instead of
// the menu music.
void PopUpGameSettingsPanel::SoundClick() {
    auto& prefs = engine().prefs();
    const bool open = services::SoundPrefs::SoundOpen(prefs);
    services::SoundPrefs::SetSoundOpen(prefs, !open);
    host_.MatchSound().SetMute(open);
    RefreshIcons();
}

void PopUpGameSettingsPanel::HowToPlayClick() {
    settings->SetActive(false);
    howToPlay->SetActive(true);
}

// ---------------------------------------------------------------- report

PopUpReportPanel::PopUpReportPanel(match::MatchHost& host, GamePanel& game)
    : ui::Panel("popUpReportPanel", host.engine()), host_(host), game_(game) {
    Backdrop(*this);
    const auto& t = ui::theme();
    auto& lang = host.language();
    ui::MakePanel(*this, "frame", {900, 1160});
    ui::MakeLabel(*this, "txtTitle", lang, "IDS_REPORT", t.font.popUpHeading, {820, 90}, {0, 470});
    // Each cause is a box that shows its tick, with its name beside it.
    const char* const names[] = {"abbuse",  "sabotage",     "spam",
                                 "leaving", "inappopriate", "cheating"};
    // names, keys and fields run in parallel: index i gives the widget name, the label's key and
    // the member for the same cause. A change to the order has to be made in all three.
    const char* const keys[] = {"IDS_REPORTABUSE",         "IDS_REPORTSABOTAGE",
                                "IDS_REPORTSPAM",          "IDS_REPORTLEAVING",
                                "IDS_REPORTINAPPROPRIATE", "IDS_REPORTCHEATING"};
    // Addresses of the member pointers, so that the loop can store each new box in its own field.
    ui::Toggle** fields[] = {&abbuse, &sabotage, &spam, &leaving, &inappopriate, &cheating};
    // The rows step down by 120 from 330, which puts the sixth at -270, above the buttons at -440.
    float y = 330;
    for (size_t i = 0; i < 6; ++i) {
        auto& box = Add<ui::Toggle>(names[i]);
        box.size = {96, 96};
        box.position = {-330, y};
        // The label is 600 wide around x 80 and so begins at -220, clear of the box, whose right
        // edge is at -330 + 48 = -282.
        auto& label = ui::MakeLabel(*this, std::string("txt") + names[i], lang, keys[i],
                                    t.font.caption, {600, 96}, {80, y});
        label.halign = ui::HAlign::Left;
        *fields[i] = &box;
        y -= 120;
    }
    PanelButton(*this, "btnSendReport", {-160, -440}, {280, 100}, host_.GetText("IDS_OK"))
        .AddListener([this] { SendReport(); });
    PanelButton(*this, "btnClose", {160, -440}, {280, 100}, "X").AddListener([this] {
        SetActive(false);
    });
}

// The entry point for a report: the form is reused between players, so old ticks are cleared and
// the new ID stored before it appears. Showing the panel directly would keep the previous player
// and causes.
void PopUpReportPanel::ShowReport(int ID) {
    for (ui::Toggle* t : {abbuse, sabotage, spam, leaving, inappopriate, cheating})
        t->SetIsOn(false);
    playerID = ID;
    SetActive(true);
}

void PopUpReportPanel::SendReport() {
    // The flags follow the order in which the constructor lists the causes. They are passed on by
    // position alone, so swapping two entries would report the wrong cause.
    const std::array<bool, 6> causes = {abbuse->isOn(),  sabotage->isOn(),     spam->isOn(),
                                        leaving->isOn(), inappopriate->isOn(), cheating->isOn()};
    bool any = false;
    for (bool c : causes) any = any || c;
    // With nothing ticked a notice appears and the form stays open, so the player can still choose
    // a cause.
    if (!any) {
        host_.ShowNotice("Please choose any cause");
        return;
    }
    game_.SendReportPlayer(playerID, causes);
    SetActive(false);
}
