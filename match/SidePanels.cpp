/*
 * Builds three panels of the match screen: the roles, the settings and the report form. Each
 * constructor creates its nodes once and wires the buttons; later calls switch pages, texts and
 * pictures on those same nodes. The roles and the settings each keep two pages side by side and
 * show one of them, going back to the first whenever the panel opens. The music and sound switches
 * live in the engine's preferences, from which the icons are read back. A report needs ShowReport
 * first, which sets the player that SendReport names to the GamePanel.
 */
#include "match/SidePanels.h"

#include "economy/tables/ContentTables.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"
#include "ui/PopUpNoticePanel.h"

namespace Define = FTServerCore::Define;

namespace {
// Returns the new button so that a caller can chain its listener or keep a pointer to it.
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
    textLabel = &Add<ui::Text>("textLabel", "", ui::theme().font.popUpHeading);
    // Anchored to the middle of the top edge, so the heading stays 200 below it whatever the
    // panel's height.
    textLabel->anchor = {0.5f, 1};
    textLabel->position = {0, -200};
    textLabel->size = {900, 100};
    RolesPanel = &Add<ui::Node>("RolesPanel");
    RolesPanel->size = {900, 1200};
    // Two columns, odd roles left and even ones right, with (role - 1) / 2 as the row: roles 1 and
    // 2 sit at y 450, 3 and 4 at 340, and role 9 alone on the left at 10.
    for (int role = 1; role <= 9; ++role) {
        // The name may be absent; the button then has no label but still opens its role.
        const auto name = Define::RoleName(role);
        auto& b = PanelButton(*RolesPanel, "btnRole" + std::to_string(role),
                              {role % 2 == 1 ? -220.0f : 220.0f,
                               450.0f - 110.0f * static_cast<float>((role - 1) / 2)},
                              {400, 100}, std::string(name ? *name : ""));
        // `role` is captured by value, since the loop variable is gone by the time of a press.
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
    // Has to follow the creation of both pages and the heading, all of which Reset dereferences.
    Reset();
    // A role's page goes back to the list first, the list closes the panel.
    host.engine().SetBackLayer(*this, [this] {
        // Which page is active is the whole state; there is no separate flag to keep in step.
        if (RoleDetails->active())
            Reset();
        else
            SetActive(false);
    });
}

// Restores the heading as well, because OpenRoleDetail puts the role's name there.
void RolePanel::Reset() {
    RolesPanel->SetActive(true);
    RoleDetails->SetActive(false);
    textLabel->text = host_.GetText("IDS_ROLES");
}

void RolePanel::OpenRoleDetail(int role) {
    const economy::RoleCard* card = tables_.RoleCardAt(role);
    // Checked before any page is switched, so a role without a card leaves the list as it was.
    if (card == nullptr) return;
    RolesPanel->SetActive(false);
    RoleDetails->SetActive(true);
    textLabel->text = card->RoleName;
    const bool bad = card->RoleTeam == economy::RoleTeam::BAD;
    // The chosen literal completes the colour tag and adds the team's word, so its six digits and
    // the ">" must stay together. Any team other than BAD reads as COSMOS.
    textInfo->text = host_.GetText(card->RoleInfoKey()) + "<br><br>" + host_.GetText("IDS_TEAM") +
                     "<br><color=#" + (bad ? "79302F>CHAOS" : "3D4073>COSMOS") + "</color>";
}

// ---------------------------------------------------------------- settings

PopUpGameSettingsPanel::PopUpGameSettingsPanel(match::MatchHost& host, GamePanel& game)
    : ui::Panel("popUpGameSettingsPanel", host.engine()), host_(host), game_(game) {
    Backdrop(*this);
    settings = &Add<ui::Node>("settings");
    settings->size = {900, 1000};
    // The button's own label stays empty: txtCode lies on top of it and gets its text in OnShow.
    btnCode = &PanelButton(*settings, "btnCode", {0, 300}, {500, 100}, "");
    txtCode = &btnCode->Add<ui::Text>("txtCode", "", ui::theme().font.body);
    txtCode->size = {490, 90};
    btnCode->AddListener([this] { game_.CopyCodeClipboard(); });
    auto& music = PanelButton(*settings, "btnMusic", {-150, 100}, {160, 160}, "");
    imgMusic = &music.Add<ui::Image>("imgMusic");
    imgMusic->size = {140, 140};
    music.AddListener([this] { MusicClick(); });
    auto& sound = PanelButton(*settings, "btnSound", {150, 100}, {160, 160}, "");
    imgSound = &sound.Add<ui::Image>("imgSound");
    imgSound->size = {140, 140};
    sound.AddListener([this] { SoundClick(); });
    // Without a microphone both micSlider and micInput stay null, which is why the show, hide and
    // update methods test micInput first.
    if (auto* mic = host.Microphone()) {
        auto& meter = settings->Add<ui::Image>("micBackground");
        meter.position = {0, -30};
        meter.size = {500, 36};
        meter.color = ui::theme().color.meterTrack;
        micSlider = &meter.Add<ui::Image>("micSlider");
        micSlider->size = meter.size;
        micSlider->color = ui::theme().color.meterMicrophone;
        micSlider->fillMethod = ui::FillMethod::Horizontal;
        micSlider->fillAmount = 0;
        micInput = std::make_unique<MicInput>(host.engine(), *mic, micSlider);
    }
    PanelButton(*settings, "btnHowToPlay", {0, -150}, {500, 100}, "?").AddListener([this] {
        HowToPlayClick();
    });
    // The second page, a sibling of `settings`. The constructor does not choose between the two;
    // OnShow does.
    howToPlay = &Add<ui::Node>("howToPlay");
    howToPlay->size = {900, 1000};
    PanelButton(*howToPlay, "btnBackToSettings", {0, -450}, {300, 100}, "<").AddListener([this] {
        howToPlay->SetActive(false);
        settings->SetActive(true);
    });
    PanelButton(*this, "btnClose", {0, -700}, {300, 100}, "X").AddListener([this] {
        SetActive(false);
    });
}

// Reads the room, the code and the switches afresh each time, as they may have changed while the
// panel was closed.
void PopUpGameSettingsPanel::OnShow() {
    const bool custom = game_.model.room.type == Define::ROOM_CUSTOM;
    // Only a custom room shows its code, other types a mask. The link that supplies it may be
    // unset, which leaves the text empty instead of calling an empty function.
    txtCode->text =
        custom ? (game_.links.roomPassword ? game_.links.roomPassword() : std::string()) : "******";
    settings->SetActive(true);
    howToPlay->SetActive(false);
    RefreshIcons();
    if (micInput) micInput->OnEnable();
}

PopUpGameSettingsPanel::~PopUpGameSettingsPanel() = default;

// The counterpart of OnEnable in OnShow: the meter's input is enabled only while the panel is on
// show.
void PopUpGameSettingsPanel::OnHide() {
    if (micInput) micInput->OnDisable();
}

void PopUpGameSettingsPanel::FixedUpdate() {
    if (micInput) micInput->FixedUpdate();
}

// A preference not stored yet counts as "open", so music and sound show as on at first. Any other
// value than "open" shows as off.
void PopUpGameSettingsPanel::RefreshIcons() {
    auto& prefs = engine().prefs();
    imgMusic->sprite = prefs.GetString("isMusicOpen", "open") == "open" ? MusicOn : MusicOff;
    imgSound->sprite = prefs.GetString("isSoundOpen", "open") == "open" ? SoundOn : SoundOff;
}

// `open` is the state before the press, so it is also the new mute value: "open" becomes "close",
// the music is muted and the icon turns to MusicOff. The icons are refreshed last because they are
// read from the stored preference.
void PopUpGameSettingsPanel::MusicClick() {
    auto& prefs = engine().prefs();
    const bool open = prefs.GetString("isMusicOpen", "open") == "open";
    prefs.SetString("isMusicOpen", open ? "close" : "open");
    host_.MenuMusic().SetMute(open);
    RefreshIcons();
}

// Works like MusicClick with a key and a sound source of its own, so either can be off without the
// other.
void PopUpGameSettingsPanel::SoundClick() {
    auto& prefs = engine().prefs();
    const bool open = prefs.GetString("isSoundOpen", "open") == "open";
    prefs.SetString("isSoundOpen", open ? "close" : "open");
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
    float y = 400;
    const char* const names[] = {"abbuse",  "sabotage",     "spam",
                                 "leaving", "inappopriate", "cheating"};
    // Paired with `names` by index, so both lists must keep the same order or a label would tick
    // another cause. The rows run from y 400 down to -200, above the two buttons at -400.
    ui::Toggle** fields[] = {&abbuse, &sabotage, &spam, &leaving, &inappopriate, &cheating};
    for (size_t i = 0; i < 6; ++i) {
        auto& t = Add<ui::Toggle>(names[i]);
        t.size = {600, 100};
        t.color = ui::theme().color.buttonSecondary;
        t.position = {0, y};
        t.Add<ui::Text>("label", names[i], ui::theme().font.small).size = {500, 90};
        *fields[i] = &t;
        y -= 120;
    }
    PanelButton(*this, "btnSendReport", {-160, -400}, {280, 100}, host_.GetText("IDS_OK"))
        .AddListener([this] { SendReport(); });
    PanelButton(*this, "btnClose", {160, -400}, {280, 100}, "X").AddListener([this] {
        SetActive(false);
    });
}

// The form is reused for every player, so the ticks of the last report are cleared before it
// shows.
void PopUpReportPanel::ShowReport(int ID) {
    for (ui::Toggle* t : {abbuse, sabotage, spam, leaving, inappopriate, cheating})
        t->SetIsOn(false);
    playerID = ID;
    SetActive(true);
}

void PopUpReportPanel::SendReport() {
    // The position in the array is what tells the causes apart once they are passed on, so this
    // order must not change on its own.
    const std::array<bool, 6> causes = {abbuse->isOn(),  sabotage->isOn(),     spam->isOn(),
                                        leaving->isOn(), inappopriate->isOn(), cheating->isOn()};
    bool any = false;
    for (bool c : causes) any = any || c;
    // Returns with the form still open and the player kept, so a cause can be ticked and sent
    // again.
    if (!any) {
        host_.ShowNotice("Please choose any cause");
        return;
    }
    game_.SendReportPlayer(playerID, causes);
    // Closes straight after the call, without waiting for an outcome.
    SetActive(false);
}
