/*
 * Builds the lobby screen where a player picks a kind of match, and turns the choice into a room
 * request. The constructor creates the whole node tree once and hides the overlays; OnShow then
 * resets it at each opening. A mode button opens one option panel through ShowFilter, and that
 * panel's send button reads the snapped option index, the shared voice flag and, for normal and
 * ranked matches, the match language. The encoded packet goes to DelayedSend, which holds it until
 * the voice service is signed out and then passes it to the lobby link. At most one request waits
 * at a time.
 */
#include "session/GameModePanel.h"

#include <algorithm>
#include <exception>

#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Room.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "session/ServerLink.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"
#include "voice/VoiceSession.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

// A request carries the index of an entry, not its number: "250" is option 2 here but option 1 in
// the ranked list. Reordering or inserting entries therefore changes what is sent for the same
// stake.
const std::vector<std::string> GameModePanel::kNormalOptions = {"0", "100", "250", "500"};
const std::vector<std::string> GameModePanel::kRankedOptions = {"100", "250", "500", "1000"};
const std::vector<std::string> GameModePanel::kCustomOptions = {"0", "100", "250", "500"};

namespace {
// Level 15 itself is enough; RankedClick turns away 14 and below.
constexpr int kRankedMinLevel = 15;
// Pause between two looks at the voice sign-in state while a room request waits.
constexpr double kVoicePoll = 0.2;
// Kept apart from the "Language" preference, so choosing a match language leaves the interface
// texts alone.
const char* const kModeLanguagePref = "GameModeLanguage";

// Room codes are letters and digits; only ASCII changes case.
std::string UpperAscii(std::string s) {
    // Works on its own copy, so the text in the input field keeps its case: "ab7x" gives "AB7X".
    // Bytes of non-ASCII characters lie outside a to z and pass through unchanged.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

using ui::MakeButton;
}  // namespace

// ---------------------------------------------------------------- option list

SnapOptionList::SnapOptionList(std::string name, const std::vector<std::string>& entries)
    : ui::Node(std::move(name)) {
    size = {800, 160};
    list = &Add<ui::ScrollList>("list");
    list->layout = ui::ScrollList::Layout::Horizontal;
    list->snap = true;
    list->size = {400, 150};
    // A cell is as large as the list itself, so one option fills the view once the list has
    // snapped.
    list->cellSize = {400, 150};
    list->spacing = 0;
    list->color = ui::theme().color.panelList;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto& t =
            list->content().Add<ui::Text>(std::to_string(i), entries[i], ui::theme().font.option);
        t.size = {400, 150};
    }
    // Dragging changes the choice through this callback, the arrows through Select; both end in
    // activeNum, which the send methods read.
    list->onSnapped = [this](int i) { activeNum = i; };
    btnPrev = &Add<ui::Button>("btnPrev", "arrowLeft");
    btnPrev->size = {120, 120};
    btnPrev->position = {-320, 0};
    // May ask for -1 at the first entry; Select brings it back into range.
    btnPrev->AddListener([this] { Select(activeNum - 1); });
    btnNext = &Add<ui::Button>("btnNext", "arrowRight");
    btnNext->size = {120, 120};
    btnNext->position = {320, 0};
    btnNext->AddListener([this] { Select(activeNum + 1); });
}

// Stops at both ends instead of wrapping: with four entries last is 3, so "next" on entry 3 asks
// for 4 and stays at 3. The max keeps last at 0 for an empty list, because std::clamp needs an
// upper bound that is not below the lower one.
void SnapOptionList::Select(int i) {
    const int last = std::max(0, list->CellCount() - 1);
    i = std::clamp(i, 0, last);
    list->ScrollToCell(i);
    // Set here too, so the choice is right without relying on the scroll to report a snap.
    activeNum = i;
}

// ---------------------------------------------------------------- building

GameModePanel::GameModePanel(const LobbyContext& lobby, VoiceSession& voice)
    : ui::Panel("gameModePanel", lobby.engine), lobby_(lobby), voice_(voice) {
    stretch = true;
    auto& lang = lobby.language;

    // The podium of the ranking, which also opens the leaderboard.
    auto& podium = Add<ui::Image>("podium");
    podium.anchor = {0.5f, 1};
    podium.position = {0, -350};
    podium.size = {1000, 300};
    podium.color = ui::theme().color.panelDark;
    // Addresses of the member pointers, so one loop can create the texts and fill the six fields
    // that SetPodium writes to later.
    ui::Text** names[] = {&txRankName1, &txRankName2, &txRankName3};
    ui::Text** points[] = {&txRankPoint1, &txRankPoint2, &txRankPoint3};
    // First place stands in the middle, second to the left and third to the right.
    const float xs[] = {0, -330, 330};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        auto& name = podium.Add<ui::Text>("txRankName" + n, "", ui::theme().font.small);
        name.size = {320, 60};
        name.position = {xs[i], 40};
        auto& pts = podium.Add<ui::Text>("txRankPoint" + n, "", ui::theme().font.detail);
        pts.size = {320, 60};
        pts.position = {xs[i], -30};
        *names[i] = &name;
        *points[i] = &pts;
    }
    btnOpenLeaderBoard =
        &MakeButton(podium, "btnOpenLeaderBoard", lang, "IDS_LEADERBOARD", {0, -110}, {420, 70});
    btnOpenLeaderBoard->AddListener([this] { OpenLeaderBoard(); });

    btnNormal = &MakeButton(*this, "btnNormal", lang, "IDS_NORMALGAME", {0, 250}, {760, 170});
    btnNormal->AddListener([this] { NormalClick(); });
    btnRanked = &MakeButton(*this, "btnRanked", lang, "IDS_RANKEDGAME", {0, 50}, {760, 170});
    btnRanked->AddListener([this] { RankedClick(); });
    btnLobby = &MakeButton(*this, "btnLobby", lang, "IDS_CUSTOMGAME", {0, -150}, {760, 170});
    btnLobby->AddListener([this] { CustomClick(); });
    btnFace = &MakeButton(*this, "btnFace", lang, "IDS_LOCALGAME", {0, -350}, {760, 170});
    btnFace->AddListener([this] { LocalGame(); });
    btnReplays = &MakeButton(*this, "btnReplays", lang, "IDS_REPLAYS", {0, -520}, {760, 130});
    btnReplays->AddListener([this] { ReplaysClick(); });

    // Stays without options until OnShow fills it from the language manager.
    LanguageList = &Add<ui::Dropdown>("LanguageList");
    LanguageList->anchor = {0.5f, 0};
    LanguageList->position = {0, 160};
    LanguageList->size = {600, 110};
    LanguageList->onValueChanged = [this](int i) { ChangeGameModeLanguage(i); };

    btnBack = &MakeButton(*this, "btnBack", lang, nullptr, {0, 0}, {140, 140});
    btnBack->sprite = "btnBack";
    btnBack->anchor = {0, 1};
    btnBack->position = {90, -120};
    btnBack->AddListener([this] { BackClick(); });

    // The option overlay and its panels.
    FilterPanel = &Add<ui::Node>("FilterPanel");
    ui::AddPopUpBackdrop(*FilterPanel, ui::theme().popUp.dimStrong);
    auto& closeFilter =
        MakeButton(*FilterPanel, "btnCloseFilter", lang, nullptr, {410, 380}, {120, 120});
    closeFilter.sprite = "btnClose";
    closeFilter.AddListener([this] { CloseFilter(); });

    // The option panels are children of the one overlay, so hiding FilterPanel hides whichever of
    // them is open.
    FilterNormal = &BuildFilter("FilterNormal");
    normalOptions = &FilterNormal->Add<SnapOptionList>("options", kNormalOptions);
    normalOptions->position = {0, 180};
    StakeCaption(*FilterNormal);
    FilterNormalVoice = &BuildVoiceChoice(*FilterNormal, "FilterNormalVoice");
    btnFindGame = &BuildSend(*FilterNormal, "btnFindGame", "IDS_FINDGAME");
    txtFindGame = btnFindGame->FindAs<ui::Text>("label");
    btnFindGame->AddListener([this] { FindGame(); });

    FilterRanked = &BuildFilter("FilterRanked");
    rankedOptions = &FilterRanked->Add<SnapOptionList>("options", kRankedOptions);
    rankedOptions->position = {0, 180};
    StakeCaption(*FilterRanked);
    FilterRankedVoice = &BuildVoiceChoice(*FilterRanked, "FilterRankedVoice");
    btnFindRankedGame = &BuildSend(*FilterRanked, "btnFindRankedGame", "IDS_FINDGAME");
    btnFindRankedGame->AddListener([this] { FindRankedGame(); });

    FilterCustom = &BuildFilter("FilterCustom");
    MakeButton(*FilterCustom, "btnCreateCustom", lang, "IDS_CREATEROOM", {0, 120}, {600, 150})
        .AddListener([this] { CreateCustomClick(); });
    MakeButton(*FilterCustom, "btnJoinCustom", lang, "IDS_JOINROOM", {0, -120}, {600, 150})
        .AddListener([this] { JoinCustomClick(); });

    FilterCustomCreate = &BuildFilter("FilterCustomCreate");
    customOptions = &FilterCustomCreate->Add<SnapOptionList>("options", kCustomOptions);
    customOptions->position = {0, 180};
    StakeCaption(*FilterCustomCreate);
    FilterCustomVoice = &BuildVoiceChoice(*FilterCustomCreate, "FilterCustomVoice");
    btnCreateGame = &BuildSend(*FilterCustomCreate, "btnCreateGame", "IDS_CREATEROOM");
    btnCreateGame->AddListener([this] { CreateGame(); });

    FilterCustomJoin = &BuildFilter("FilterCustomJoin");
    inputRoomCode = &FilterCustomJoin->Add<ui::TextInput>("inputRoomCode");
    inputRoomCode->size = {600, 130};
    inputRoomCode->position = {0, 120};
    inputRoomCode->placeholder = lang.GetText("IDS_ROOMCODE");
    // Submitting the field and pressing the join button take the same path.
    inputRoomCode->onSubmit = [this](const std::string& code) { JoinGame(code); };
    btnJoinGame = &BuildSend(*FilterCustomJoin, "btnJoinGame", "IDS_JOINROOM");
    btnJoinGame->AddListener([this] { JoinGame(inputRoomCode->text()); });
    FilterReplays = &BuildFilter("FilterReplays");
    auto& replayTitle = FilterReplays->Add<services::LanguageLabel>(
        "txtReplays", lang, "IDS_REPLAYS", ui::theme().font.caption);
    replayTitle.size = {800, 90};
    replayTitle.position = {0, 380};
    replayList = &FilterReplays->Add<ui::ScrollList>("replayList");
    replayList->size = {880, 700};
    replayList->position = {0, -40};
    replayList->cellSize = {860, 110};
    replayList->color = ui::theme().color.panelDark;
    auto& none = FilterReplays->Add<services::LanguageLabel>("txtNoReplays", lang, "IDS_REPLAYNONE",
                                                             ui::theme().font.caption);
    none.size = {800, 90};
    txtNoReplays = &none;
    // Over the option panels, in the corner of whichever is open.
    closeFilter.SetAsLastSibling();

    // Asks for the microphone before the first voice match.
    popRequestMicPermission = &Add<ui::Node>("popRequestMicPermission");
    ui::AddPopUpBackdrop(*popRequestMicPermission, ui::theme().popUp.dimStrong);
    ui::MakePanel(*popRequestMicPermission, "box",
                  ui::theme().popUp.box);  // the frame the question sits in
    auto& micText = popRequestMicPermission->Add<services::LanguageLabel>(
        "txtMic", lang, "IDS_MICPERMISSION", ui::theme().font.popUpMessageLong);
    micText.size = {820, 420};
    micText.position = {0, 60};
    MakeButton(*popRequestMicPermission, "btnCheckMicPermission", lang, "IDS_OK", {0, -260},
               {420, 130})
        .AddListener([this] { CheckMicPermission(); });

    FilterPanel->SetActive(false);
    popRequestMicPermission->SetActive(false);
    // Going back closes the overlay or the microphone question when one of these layers handles
    // it; the screen's own handler returns to the main panel.
    lobby.engine.SetBackLayer(*FilterPanel, [this] { CloseFilter(); });
    lobby.engine.SetBackLayer(*popRequestMicPermission,
                              [this] { popRequestMicPermission->SetActive(false); });
    lobby.navigator.SetBackKey(*this, [this] { BackClick(); });
}

// The panel starts hidden because ShowFilter decides which one is visible. A panel added here must
// also join the list in ShowFilter, or it will be neither shown nor hidden there.
ui::Node& GameModePanel::BuildFilter(const char* name) {
    auto& f = FilterPanel->Add<ui::Image>(name);
    f.size = {960, 900};
    f.color = ui::theme().color.panelDark;
    f.SetActive(false);
    return f;
}

// The option lists offer coin stakes; bare numbers alone would not say so.
void GameModePanel::StakeCaption(ui::Node& panel) {
    auto& caption = panel.Add<services::LanguageLabel>("txtStake", lobby_.language, "IDS_COINSTAKE",
                                                       ui::theme().font.caption);
    caption.size = {800, 90};
    caption.position = {0, 300};
}

// Each group made here is one more view of the same flag, isVoiceChat_. The names "btnVoice" and
// "btnText" repeat in each group on purpose of lookup: ChangeGameModeLanguage finds the buttons by
// them, so renaming one here means renaming it there.
ui::Node& GameModePanel::BuildVoiceChoice(ui::Node& parent, const char* name) {
    auto& lang = lobby_.language;
    auto& group = parent.Add<ui::Node>(name);
    group.size = {800, 140};
    group.position = {0, -40};
    auto& voice = MakeButton(group, "btnVoice", lang, "IDS_VOICECHAT", {-210, 0}, {380, 120});
    voice.AddListener([this] { SetVoiceChat(true); });
    auto& text = MakeButton(group, "btnText", lang, "IDS_TEXTCHAT", {210, 0}, {380, 120});
    text.AddListener([this] { SetVoiceChat(false); });
    for (ui::Button* b : {&voice, &text}) {
        auto& tick = b->Add<ui::Image>("imgChosen", "imgVoteTic");
        tick.size = {56, 56};
        tick.position = {-150, 0};
        tick.preserveAspect = true;
        // The caption keeps to the right of the tick, so a long one (Turkish)
        // never runs under it.
        if (ui::Node* label = b->Find("label")) {
            // Measured from the button's centre, the tick ends at -150 + 28 = -122 and the label
            // starts at 28 - 146 = -118, which leaves a gap of 4.
            label->position = {28, 0};
            label->size = {292, label->size.y};
        }
    }
    // Voice comes first in the pair; ShowVoiceChoice tells the two buttons apart by that position.
    voiceChoices_.push_back({&voice, &text});
    // Runs after the ticks exist, so the new pair shows the current flag from the start.
    ShowVoiceChoice();
    return group;
}

// Repaints the groups of all option panels, not just the open one, so they cannot disagree.
void GameModePanel::SetVoiceChat(bool on) {
    isVoiceChat_ = on;
    ShowVoiceChoice();
}

// Two buttons alone do not say which one is chosen: the chosen one takes the
// primary face and a tick, the other the dimmer face of a choice not taken.
void GameModePanel::ShowVoiceChoice() {
    const auto& t = ui::theme();
    for (const auto& [voice, text] : voiceChoices_) {
        for (ui::Button* b : {voice, text}) {
            // True for the voice button when the flag is on and for the text button when it is
            // off. With the flag off, voice gives true == false, not chosen, and text gives false
            // == false, chosen.
            const bool chosen = (b == voice) == isVoiceChat_;
            b->color = chosen ? t.color.buttonPrimary : t.color.buttonSecondary;
            if (ui::Image* tick = b->FindAs<ui::Image>("imgChosen")) tick->SetActive(chosen);
        }
    }
}

ui::Button& GameModePanel::BuildSend(ui::Node& parent, const char* name, const char* key) {
    return MakeButton(parent, name, lobby_.language, key, {0, -300}, {600, 150});
}

// ---------------------------------------------------------------- showing

void GameModePanel::OnShow() {
    // A placeholder is plain text that no language switch reaches: the
    // settings may have changed the language since the screen was last open.
    inputRoomCode->placeholder = lobby_.language.GetText("IDS_ROOMCODE");
    // An option panel left open at the last visit must not cover the mode buttons now.
    CloseFilter();
    auto& tweens = engine().tweens();
    ui::Button* modes[] = {btnNormal, btnRanked, btnLobby, btnFace};
    for (int i = 0; i < 4; ++i) {
        // Each button starts off to the right and slides to x = 0, keeping its own height. The
        // delays are 0.1, 0.2, 0.3 and 0.4, so with a duration of 0.25 the last one arrives at
        // 0.65.
        modes[i]->position.x = 1080;
        Own(tweens.MoveX(*modes[i], 0, 0.25)->SetDelay(0.1 * (i + 1)));
    }

    auto& lang = lobby_.language;
    // Emptied first, or each opening would append the languages again. The entries follow
    // languageNames, which is parallel to supportedLanguages, so a drop-down index is valid in
    // both.
    LanguageList->options.clear();
    for (const auto& o : lang.languageNames) LanguageList->options.push_back({o.name, o.flag});
    const std::string code = lang.LoadLanguage(kModeLanguagePref);
    const auto& codes = lang.supportedLanguages;
    const auto it = std::find(codes.begin(), codes.end(), code);
    // A code that is not in the list falls back to index 0. Going through the same method as a
    // pick by the player also stores the code and sets the visibility of the voice choice. With no
    // languages at all, that method returns without doing anything.
    ChangeGameModeLanguage(it == codes.end() ? 0 : static_cast<int>(it - codes.begin()));

    // The question returns at each opening while the microphone permission is missing. A missing
    // Bluetooth permission alone does not bring it up.
    if (!engine().platform().HasPermission(engine::Permission::Microphone))
        popRequestMicPermission->SetActive(true);
}

void GameModePanel::OnHide() {
    // Whatever the search said belongs to this screen.
    if (ui::Panel* notice = lobby_.navigator.Panel<PopUpNoticePanel>()) notice->SetActive(false);
}

// Serves both the drop-down and OnShow. An index outside the language list changes nothing,
// neither the drop-down nor the stored preference.
void GameModePanel::ChangeGameModeLanguage(int _lang) {
    const auto& codes = lobby_.language.supportedLanguages;
    if (_lang < 0 || static_cast<std::size_t>(_lang) >= codes.size()) return;
    // The drop-down's change callback leads back to this method, so a notifying set would call it
    // again.
    LanguageList->SetValueWithoutNotify(_lang);
    const std::string& code = codes[static_cast<std::size_t>(_lang)];
    auto& prefs = engine().prefs();
    prefs.SetString(kModeLanguagePref, code);
    prefs.Save();
    // The voice-or-text choice is offered for Turkish matches only.
    const bool choice = code == "tr-tr";
    // The matching buttons are collected first and switched afterwards, so the tree is not changed
    // during the walk. Hiding them leaves isVoiceChat_ as it is; the panels that offer the choice
    // set it to true when opened.
    std::vector<ui::Node*> found;
    Visit([&](ui::Node& n) {
        if (n.name() == "btnVoice" || n.name() == "btnText") found.push_back(&n);
    });
    for (ui::Node* n : found) n->SetActive(choice);
}

void GameModePanel::CheckMicPermission() {
    popRequestMicPermission->SetActive(false);
    auto& platform = engine().platform();
    // Both permissions must be present to skip the requests; if either is missing, both are asked
    // for. No result is handled here, so the screen carries on whatever the player answers.
    if (platform.HasPermission(engine::Permission::Microphone) &&
        platform.HasPermission(engine::Permission::BluetoothConnect))
        return;
    platform.RequestPermission(engine::Permission::Microphone, {});
    platform.RequestPermission(engine::Permission::BluetoothConnect, {});
}

// ---------------------------------------------------------------- option panels

void GameModePanel::ShowFilter(ui::Node* panel) {
    // One pass shows the wanted panel and hides the others, so moving from the custom menu to its
    // create panel needs no separate close.
    for (ui::Node* f : {FilterNormal, FilterRanked, FilterCustom, FilterCustomCreate,
                        FilterCustomJoin, FilterReplays})
        f->SetActive(f == panel);
    FilterPanel->SetActive(true);
}

// Hides only the overlay. The inner panel keeps its own active state until the next ShowFilter,
// and a request already waiting in DelayedSend is not cancelled.
void GameModePanel::CloseFilter() {
    FilterPanel->SetActive(false);
}

void GameModePanel::NormalClick() {
    ShowFilter(FilterNormal);
    // FindGame switches the button off when it sends, so opening the panel is what makes it usable
    // again. The ranked and create panels follow the same pattern.
    btnFindGame->interactable = true;
    // Each opening starts from voice chat, whatever was chosen in another panel before.
    SetVoiceChat(true);
}

void GameModePanel::RankedClick() {
    // Checked before the panel opens, so the send button is not reached below the required level.
    if (lobby_.account.profile.Level < kRankedMinLevel) {
        lobby_.navigator.Notice(lobby_.language.GetText("IDS_RANKLEVELNEED"));
        return;
    }
    ShowFilter(FilterRanked);
    btnFindRankedGame->interactable = true;
    SetVoiceChat(true);
}

void GameModePanel::CustomClick() {
    ShowFilter(FilterCustom);
}

void GameModePanel::CreateCustomClick() {
    ShowFilter(FilterCustomCreate);
    btnCreateGame->interactable = true;
    SetVoiceChat(true);
}

void GameModePanel::JoinCustomClick() {
    ShowFilter(FilterCustomJoin);
    ResetJoin();
}

// Undoes what an earlier attempt left behind: JoinGame switches the button off, and the old code
// would still be in the field.
void GameModePanel::ResetJoin() {
    btnJoinGame->interactable = true;
    inputRoomCode->SetText("");
}

// ---------------------------------------------------------------- requests

// ROOM_NORMAL / ROOM_RANKED: Int16 option, byte voice flag, byte match language.
void GameModePanel::FindGame() {
    // Guards against a second tap sending the same request again.
    btnFindGame->interactable = false;
    // The index of the snapped stake, so "500" is stored as 3. The account keeps it as well, for
    // use outside this screen.
    LastNum = normalOptions->activeNum;
    lobby_.account.LastSelectedCoin = static_cast<std::int16_t>(LastNum);
    // The packet is complete at this point; changing the options while it waits for the voice
    // sign-out does not alter it.
    DelayedSend(protocol::Encode(protocol::room::NormalRequest{
        .option = static_cast<std::int16_t>(LastNum),
        .voice = isVoiceChat_,
        .language = static_cast<std::uint8_t>(LanguageList->value())}));
    Searching();
}

void GameModePanel::FindRankedGame() {
    btnFindRankedGame->interactable = false;
    // Same index, different stake: 3 means "1000" in this list and "500" in the normal one.
    LastNum = rankedOptions->activeNum;
    lobby_.account.LastSelectedCoin = static_cast<std::int16_t>(LastNum);
    DelayedSend(protocol::Encode(protocol::room::RankedRequest{
        .option = static_cast<std::int16_t>(LastNum),
        .voice = isVoiceChat_,
        .language = static_cast<std::uint8_t>(LanguageList->value())}));
    Searching();
}

// ROOM_CUSTOM, ROOM_CREATE: byte option, byte voice flag.
void GameModePanel::CreateGame() {
    // Unlike the normal and ranked requests, creating a room leaves LastNum and the account's last
    // coin option untouched.
    btnCreateGame->interactable = false;
    DelayedSend(protocol::Encode(
        protocol::room::CustomRequest{.action = Define::ROOM_CREATE,
                                      .option = static_cast<std::uint8_t>(customOptions->activeNum),
                                      .voice = isVoiceChat_}));
    Searching();
}

// ROOM_CUSTOM, ROOM_JOIN: str16 room code in upper case.
void GameModePanel::JoinGame(const std::string& text) {
    btnJoinGame->interactable = false;
    // The join panel has no stake list, so LastNum is written to the account as it stands, without
    // reading a new choice.
    lobby_.account.LastSelectedCoin = static_cast<std::int16_t>(LastNum);
    DelayedSend(protocol::Encode(
        protocol::room::CustomRequest{.action = Define::ROOM_JOIN, .code = UpperAscii(text)}));
    Searching();
}

void GameModePanel::Searching() {
    // Shown as soon as the request is handed over, even if the packet is still waiting for the
    // voice sign-out.
    lobby_.navigator.Notice(lobby_.language.GetText("IDS_SEARCHING"));
}

// Called by the send methods and again by its own timer. Each call looks at the voice state once:
// it either sends the packet or schedules another look.
void GameModePanel::DelayedSend(const FPacket& p) {
    // A newer request replaces one that is still waiting, so two room requests cannot leave one
    // after the other. Zero means that nothing is scheduled.
    if (sendRoutine_ != 0) engine().routines().Cancel(sendRoutine_);
    sendRoutine_ = 0;
    // A session set in voiceSession takes precedence over the one given to the constructor.
    VoiceSession& vc = voiceSession ? *voiceSession : voice_;
    // A room request leaves only once the voice service is signed out: the
    // match joins its own voice channel later.
    if (vc.HasLogin() && vc.State() != voice::LoginState::LoggedOut) {
        // Sign-out is asked for only in the LoggedIn state. In the states between, the method just
        // waits: a sign-in still under way is signed out in a later round, and the packet leaves
        // in the round that finds LoggedOut.
        if (vc.State() == voice::LoginState::LoggedIn) {
            try {
                // A failure here is logged and must not lose the request; the next round tries
                // again if the session is still signed in.
                vc.LogoutAndRestart();
            } catch (const std::exception& e) {
                engine::Log("room request: voice sign-out failed: {}", e.what());
            }
        }
        // The packet is captured by copy, because p refers to a temporary of the caller that is
        // gone when the timer runs.
        sendRoutine_ = After(kVoicePoll, [this, p] { DelayedSend(p); });
        return;
    }
    lobby_.link.SendLobby(p);
}

// ---------------------------------------------------------------- the rest

void GameModePanel::BackClick() {
    lobby_.navigator.Back<MainPanel>();
    CloseFilter();
}

void GameModePanel::OpenLeaderBoard() {
    lobby_.navigator.Open<LeaderPanel>();
}

void GameModePanel::ReplaysClick() {
    // Built afresh at each opening: a match may have been kept since.
    replayList->content().DestroyChildren();
    // Without a replayRows callback this is an empty container of the same type, so the code below
    // treats it like a player who has no replays.
    const auto rows = replayRows ? replayRows() : decltype(replayRows())();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto& row = ui::MakeTextButton(replayList->content(), std::to_string(i), rows[i].second,
                                       {0, 0}, replayList->cellSize);
        // The name is copied into the listener because rows ends with this call, long before a
        // tap. The first element of a pair goes to watchReplay; the second is the text on the row.
        row.AddListener([this, name = rows[i].first] {
            CloseFilter();
            if (watchReplay) watchReplay(name);
        });
    }
    txtNoReplays->SetActive(rows.empty());
    // An earlier opening may have left the list scrolled down, possibly past the end of a shorter
    // one.
    replayList->scroll = 0;
    ShowFilter(FilterReplays);
}

void GameModePanel::LocalGame() {
    // Sends nothing to the lobby; with no callback set, the button does nothing.
    if (startLocalGame) startLocalGame();
}

void GameModePanel::NotReady() {
    lobby_.navigator.NotReadyYet();
}

void GameModePanel::NotAvailable() {
    lobby_.navigator.Notice("Not Available");
}

// Place counts from 1, so place 2 fills the left column through index 1. The fields are filled by
// the constructor, which makes this usable before the screen is first shown.
void GameModePanel::SetPodium(int place, const std::string& name, std::int32_t points) {
    ui::Text* names[] = {txRankName1, txRankName2, txRankName3};
    ui::Text* pts[] = {txRankPoint1, txRankPoint2, txRankPoint3};
    // Any other place is ignored; without this check the index place - 1 would leave the arrays.
    if (place < 1 || place > 3) return;
    names[place - 1]->text = name;
    // An empty place (no nick) shows no points either.
    pts[place - 1]->text = name.empty() ? "" : std::to_string(points);
}
