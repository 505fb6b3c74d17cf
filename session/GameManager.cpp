/*
 * Builds the client's services, screens and pop-ups, then runs them from one update per frame. The
 * sockets put received messages in PacketQueue and report a lost connection through a shared flag;
 * Update polls both and hands each message to the handler registered for its first byte. OpenPanel
 * moves between screens and keeps curPanel, which the lost-connection step reads to tell whether a
 * match was on. The constructor only builds: connecting and signing in wait for the first Update,
 * when every panel and handler exists.
 */
#include "session/GameManager.h"

#include <exception>

#include "economy/AdsBuilder.h"
#include "economy/ShopPacketHandler.h"
#include "engine/Log.h"
#include "local/LocalPlay.h"
#include "match/GamePanel.h"
#include "match/WheelPanel.h"
#include "net/Define.h"
#include "services/LanguageManager.h"
#include "session/BanDate.h"
#include "session/GameModePanel.h"
#include "session/LoadingScreenPanel.h"
#include "session/LobbyPacketHandler.h"
#include "session/LobbyShopEffects.h"
#include "session/MainPanel.h"
#include "session/PopUpConPanel.h"
#include "session/PopUpConnectionLostPanel.h"
#include "session/PopUpContinuePanel.h"
#include "session/PopUpLevelUpPanel.h"
#include "session/PopUpRateUs.h"
#include "session/RegisterPanel.h"
#include "session/RoomPacketHandler.h"
#include "session/SocialLogins.h"
#include "session/VoiceSession.h"
#include "social/LeaderPanel.h"
#include "ui/PopUpNoticePanel.h"
#include "ui/Theme.h"
#include "voice/MicrophoneSource.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

// Set by the constructor and cleared by the destructor, so static-style callers such as
// PlayOneShot must allow for null.
GameManager* GameManager::gm = nullptr;

namespace {
constexpr float kSlide = 1080.0f;
constexpr double kSlideSeconds = 0.25;
constexpr double kFadeSeconds = 0.5;
constexpr double kAliveSeconds = 10.0;
constexpr float kClickVolume = 0.7f;
}  // namespace

GameManager::GameManager(engine::Engine& engine, ClientOptions options)
    : audioSource(engine.audio()),
      interfaceAudio(engine.audio()),
      gameAudio(engine.audio()),
      ServerIP(options.serverHost),
      ServerPort(options.serverPort),
      engine_(engine),
      options_(std::move(options)) {
    gm = this;
    // The fake microphone stands in with its device list emptied, so later code always has a
    // microphone object and need not test for null.
    if (!options_.microphone) {
        auto none = std::make_shared<voice::FakeMicrophone>();
        none->devices.clear();
        options_.microphone = std::move(none);
    }
    // The main loop is the first thing to run in every frame, before any
    // screen's Update, so the screens see this frame's message.
    engine_.AddUpdate(this, [this](double) { Update(); });
    lastAliveCheck = engine_.clock().Time();

    // The texts are loaded before any screen is built, since panels take the language manager or
    // reach it through this object. A failed Start is not fatal: GetText then falls back to the
    // key itself.
    languageManager = std::make_unique<services::LanguageManager>(engine_);
    languageManager->Start();
    socialLogins = std::make_unique<SocialLogins>(*this, options_.googleWebClientId);

    auto& prefs = engine_.prefs();
    // Only the exact value "close" mutes; a missing preference counts as "open". interfaceAudio is
    // not muted here, which is why the click and one-shot code checks gameAudio's mute itself.
    gameAudio.SetMute(prefs.GetString("isSoundOpen", "open") == "close");
    audioSource.SetMute(prefs.GetString("isMusicOpen", "open") == "close");

    // A client without its tables still runs: every record lookup then
    // finds nothing and shows nothing.
    if (auto loaded = economy::ContentTables::Load(engine_.resources()); loaded.ok())
        tables = std::move(*loaded.tables);
    else
        engine::Log("content tables not loaded: {}", loaded.error.ToString());
    StartVoice();

    BuildScene();
    registerPanel = &AddScreen<RegisterPanel>(*this);
    mainPanel = &AddScreen<MainPanel>(*this);
    gameModePanel = &AddScreen<GameModePanel>(*this);
    leaderPanel = &AddScreen<LeaderPanel>(*this);
    BuildMatch();
    // Pop-ups, lowest first: a notice goes over everything else.
    popUpRateUs = &AddPopUp<PopUpRateUs>(*this);
    popUpRateUs->storePageUrl = options_.storePage;
    popUpLevelUpPanel = &AddPopUp<PopUpLevelUpPanel>(*this);
    popUpCultLevelUpPanel = &AddPopUp<PopUpCultLevelUpPanel>(*this);
    popUpContinuePanel = &AddPopUp<PopUpContinuePanel>(*this);
    popUpConPanel = &AddPopUp<PopUpConPanel>(*this);
    LoadingScreen = &AddPopUp<LoadingScreenPanel>(*this);
    popUpConnectionLostPanel = &AddPopUp<PopUpConnectionLostPanel>(*this);
    popUpNoticePanel = &AddPopUp<PopUpNoticePanel>(engine_, language());

    SetHandler(Define::FT_LOGIN, [this](FPacket& p) { LoginPacketHandler(p); });
    SetHandler(Define::FT_NOTICE, [this](FPacket& p) { NoticePacketHandler(p); });
    lobbyHandler = std::make_unique<LobbyPacketHandler>(*this);
    roomHandler = std::make_unique<RoomPacketHandler>(*this);
    // The shop handler keeps working through these effects, so they are made first.
    shopEffects = std::make_unique<LobbyShopEffects>(*this);
    shopHandler = std::make_unique<economy::ShopPacketHandler>(Items, ItemGroupTable, OwnedItems,
                                                               tables, *shopEffects);
    SetHandler(Define::FT_LOBBY, [this](FPacket& p) { lobbyHandler->Handle(p); });
    SetHandler(Define::FT_ROOM, [this](FPacket& p) { roomHandler->Handle(p); });
    SetHandler(Define::FT_SHOP, [this](FPacket& p) { shopHandler->Handle(p); });
    hooks.loadEmoteBar = [this] { lobbyHandler->LoadEmotes(); };
    // Local play plays on the match screen: built after it.
    localPlay = std::make_unique<LocalPlay>(*this);
    // gamePanel is held as a plain panel, while the voice connection needs the match screen's own
    // type.
    if (auto* game = dynamic_cast<GamePanel*>(gamePanel)) ConnectVoice(*game);
}

// The match screen and the role wheel, with what they read from the manager.
void GameManager::BuildMatch() {
    // The wheel is built on the match screen, so the order of these two is fixed. The lambdas
    // below capture the screen by reference and may run only while it exists.
    auto& game = AddScreen<GamePanel>(*this, tables);
    gamePanel = &game;
    auto& wheel = AddScreen<WheelPanel>(*this, game);
    wheelPanel = &wheel;
    adsBuilder = std::make_unique<economy::AdsBuilder>(engine_, options_.rewardedAdUnitId);
    game.adsBuilder = adsBuilder.get();
    // The links read the manager's fields when called, not now, so the match screen sees the room
    // code and emote bar as they are at that moment.
    game.links.roomPassword = [this] { return temppw; };
    game.links.emoteSlots = [this] {
        std::vector<EmoteSlot> slots;
        for (const EmoteBarSlot& e : emotesInGame) slots.push_back({e.pack, e.emote});
        return slots;
    };
    wheel.chaliceBalance = [this] { return profile.Chalice; };
    SetHandler(Define::FT_GAME, [&game](FPacket& p) { game.GamePacketHandler(p); });
    // Update calls this when the connection drops while the match screen or the wheel is the
    // current panel.
    hooks.onMatchConnectionLost = [&game] {
        if (game.voice.logoutAndRestart) game.voice.logoutAndRestart();
        game.PrepareRoomOnline(false);
        game.ChangeColorGame(BGColor::Black);
    };
}

// Callers are cut off before what they call is destroyed: first the connections and voice, then
// the update hook, tweens and routines owned by this object, then the widgets whose listeners
// capture it. The sockets are freed after that.
GameManager::~GameManager() {
    Quit();
    StopVoice();
    engine_.RemoveHooks(this);
    engine_.tweens().KillOwner(this);
    engine_.routines().CancelOwner(this);
    // The widgets call back into this object: they go with it.
    auto& canvas = engine_.canvas();
    // Pop-ups go first, then screens, then the scene nodes, the reverse of the order in which the
    // groups were built.
    for (auto* list : {&popUps_, &screens_, &sceneNodes_})
        for (ui::Node* n : *list) canvas.RemoveChild(n);
    socialLogins.reset();
    ServerGame.reset();
    ServerLobby.reset();
    // Another manager may have taken over gm in the meantime; its pointer is left alone.
    if (gm == this) gm = nullptr;
}

std::string GameManager::GetText(const std::string& key) const {
    return languageManager->GetText(key);
}

std::string GameManager::GetText(const std::string& key,
                                 const std::vector<std::string>& par) const {
    return languageManager->GetText(key, par);
}

void GameManager::BuildScene() {
    auto& canvas = engine_.canvas();
    BackGround = &canvas.Add<ui::Image>("BackGround", "BackGround");
    BackGround->stretch = true;
    BackGround->color = ui::theme().color.sceneBackground;
    ImgBackGround = &canvas.Add<ui::Image>("ImgBackGround", "ImgBackGround");
    ImgBackGround->stretch = true;
    // Scene objects of the main menu: the turning mask and its light.
    maskInScene = &canvas.Add<ui::Node>("maskInScene");
    maskInScene->position = {0, 350};
    maskInScene->size = {500, 500};
    directionalLight = &canvas.Add<ui::Node>("directionalLight");
    maskInScene->SetActive(false);
    directionalLight->SetActive(false);
    // The destructor removes exactly the nodes listed here, so a node added to the scene must be
    // added to this list too.
    sceneNodes_ = {BackGround, ImgBackGround, maskInScene, directionalLight};
}

void GameManager::AdoptScreen(ui::Panel& p) {
    p.SetActive(false);
    screens_.push_back(&p);
    AttachClickSound(p);
    // Screens stay under every pop-up.
    for (ui::Node* pop : popUps_) pop->SetAsLastSibling();
}

void GameManager::AdoptPopUp(ui::Panel& p) {
    p.SetActive(false);
    popUps_.push_back(&p);
    AttachClickSound(p);
}

// Only buttons already in the subtree get the listener; one added later stays silent unless this
// runs on it, and running it twice on a button plays the click twice.
void GameManager::AttachClickSound(ui::Node& subtree) {
    subtree.Visit([this](ui::Node& n) {
        if (auto* b = dynamic_cast<ui::Button*>(&n)) {
            b->AddListener([this] {
                // The mute is read at each click, so changing the setting works without attaching
                // again.
                interfaceAudio.PlayOneShot(audioBtnClick, gameAudio.Mute() ? 0.0f : kClickVolume);
            });
        }
    });
}

// ---------------------------------------------------------------- start-up

void GameManager::StartUp() {
    adsBuilder->Init();
    engine_.platform().KeepScreenOn(true);
    // The lobby socket is made before either way on, because SendLobby drops messages while there
    // is none.
    Lobby();
    std::string id, hash;
    LoadID(id, hash);
    // Both halves of the sign-in are needed; with either one empty the player goes to the
    // registration screen, and neither the login nor the news download starts.
    if (id.empty() || hash.empty()) {
        OpenPanel(registerPanel, false);
        return;
    }
    popUpConPanel->SetActive(true);
    Login(id, hash);
    if (hooks.downloadNews) hooks.downloadNews();
}

// Makes the socket on first use and returns the same one afterwards. It is given PacketQueue and
// the disconnected flag, the two things Update polls.
FTServerCore::FSocket& GameManager::Lobby() {
    if (!ServerLobby)
        ServerLobby = std::make_unique<FTServerCore::FSocket>(ServerIP, ServerPort, PacketQueue,
                                                              disconnected);
    return *ServerLobby;
}

// ---------------------------------------------------------------- screens

void GameManager::OpenPanel(ui::Panel* panel, bool back) {
    // Set before the early return below, so the menu's scene objects match the requested panel
    // even when it is already open.
    const bool menu = panel != nullptr && panel == static_cast<ui::Panel*>(mainPanel);
    maskInScene->SetActive(menu);
    directionalLight->SetActive(menu);

    // A slide still running ends at once, its completion included.
    if (PanelTween) PanelTween->Complete();
    if (PanelTween2) PanelTween2->Complete();
    PanelTween.reset();
    PanelTween2.reset();

    if (panel == curPanel) return;

    if (panel != nullptr && panel == wheelPanel) PlayOneShot(audioWheelOpen);
    // curPanel still names the panel being left, which tells a return from the wheel to the match
    // from other ways into the match.
    if (curPanel != nullptr && curPanel == wheelPanel && panel != nullptr && panel == gamePanel)
        PlayOneShot(audioWheelClose);

    auto& tweens = engine_.tweens();
    if (curPanel != nullptr) {
        ui::Panel* old = curPanel;
        old->position.x = 0;
        // Forward, the old panel goes from 0 to -1080 while the new one comes from 1080 to 0; with
        // back set both signs flip.
        PanelTween = tweens.MoveX(*old, back ? kSlide : -kSlide, kSlideSeconds);
        // The old panel stays active until it has slid out. With a null target it slides out alone
        // and curPanel ends up null.
        PanelTween->SetOwner(this)->OnComplete([this, old, panel] {
            old->SetActive(false);
            curPanel = panel;
        });
    } else {
        curPanel = panel;
    }

    if (panel != nullptr) {
        panel->SetActive(true);
        panel->position.x = back ? -kSlide : kSlide;
        PanelTween2 = tweens.MoveX(*panel, 0, kSlideSeconds);
        PanelTween2->SetOwner(this);
    }

    const bool match = panel != nullptr && panel == gamePanel;
    // The match screen fades the background image out through its alpha; any other target, null
    // included, fades it back in.
    const ui::Color bg = match ? ui::Color{1, 1, 1, 0} : ui::Color{1, 1, 1, 1};
    tweens.ColorTo(*ImgBackGround, bg, kFadeSeconds)->SetOwner(this);
}

// ---------------------------------------------------------------- main loop

void GameManager::SetHandler(uint8_t category, Handler handler) {
    // A later call for the same category replaces the handler, and an empty one makes Dispatch
    // ignore that category.
    handlers_[category] = std::move(handler);
}

void GameManager::Update() {
    // One pass, in this order: start-up (first frame only), the advertising
    // failure notice, a lost connection, the keep-alive, then at most one
    // received message. One message per frame spreads a burst over frames.
    if (!started_) {
        started_ = true;
        StartUp();
    }

    if (adsBuilder->isFailedToLoad()) {
        popUpNoticePanel->Notice(GetText("IDS_ADSFAILEDTOLOAD"), [this] {
            if (hooks.closeStuckWheelAds) hooks.closeStuckWheelAds();
        });
    }

    if (disconnected.load()) {
        popUpConnectionLostPanel->Error->text = dcerrorcode;
        popUpConnectionLostPanel->SetAsLastSibling();
        popUpConnectionLostPanel->SetActive(true);
        // Decided before OpenPanel below, which sends the current panel away. The wheel counts as
        // part of the match.
        const bool inMatch =
            curPanel != nullptr && (curPanel == gamePanel || curPanel == wheelPanel);
        if (inMatch && hooks.onMatchConnectionLost) hooks.onMatchConnectionLost();
        OpenPanel(nullptr, false);
        disconnected.store(false);
    }

    const double now = engine_.clock().Time();
    // The timer restarts even when no socket is connected, so a connection made in between waits
    // for the next round, a little over ten seconds at most after this one.
    if (now - lastAliveCheck > kAliveSeconds) {
        FPacket alive(1);
        alive.AddByte(Define::FT_ALIVETIMER);
        if (ServerLobby && ServerLobby->IsConnected()) ServerLobby->Send(alive);
        if (ServerGame && ServerGame->IsConnected()) ServerGame->Send(alive);
        lastAliveCheck = now;
    }

    Dispatch();
}

void GameManager::Dispatch() {
    std::optional<FPacket> msg = PacketQueue.TryDequeue();
    if (!msg) return;
    FPacket& p = *msg;
    // Stays -1 when even the category byte cannot be read, which the log line below shows as
    // "none".
    int category = -1;
    try {
        category = p.ReadByte();
        const Handler& h = handlers_[static_cast<uint8_t>(category)];
        // The one place where unknown categories end: taken off, ignored.
        if (!h) return;
        // A handler reports a malformed message by throwing; the catch below logs it and the next
        // frame goes on with the next message.
        h(p);
    } catch (const std::exception& e) {
        // Only this message is lost; nothing is rolled back.
        const auto& bytes = p.Packet;
        const std::string sub = bytes.size() > 1 ? std::to_string(bytes[1]) : "none";
        engine::Log("dropped message category {} sub-code {} ({} bytes): failed on '{}'",
                    category < 0 ? std::string("none") : std::to_string(category), sub,
                    bytes.size(), e.what());
    }
}

// ---------------------------------------------------------------- notices

// FT_NOTICE: byte sub-code, then per sub-code: 5 str8 A, str8 B; 6 str8 text;
// 7 int64 ticks (ban end); the rest carry nothing.
void GameManager::NoticePacketHandler(FPacket& p) {
    const uint8_t sub = p.ReadByte();
    std::string text;
    switch (sub) {
        case Define::NOTICE_REPORTFAIL:
            text = GetText("IDS_NOTICE_REPORTFAIL");
            break;
        case Define::NOTICE_REPORTSUCCESS:
            text = GetText("IDS_NOTICE_REPORTSUCCESS");
            break;
        case Define::NOTICE_FRIENDADDFAIL:
            text = GetText("IDS_NOTICE_FRIENDADDFAIL");
            break;
        case Define::NOTICE_FRIENDADDSUCCESS:
            text = GetText("IDS_NOTICE_FRIENDADDSUCCESS");
            break;
        case Define::NOTICE_CUSTOMLANGUAGE: {
            // Both texts are read in the order they arrive, whichever is shown; b is the one for
            // "tr-tr".
            std::string a = p.ReadStr8();
            std::string b = p.ReadStr8();
            text = languageManager->currentLanguage == "tr-tr" ? b : a;
            break;
        }
        case Define::NOTICE_CUSTOM:
            text = p.ReadStr8();
            break;
        case Define::NOTICE_BANUSER: {
            const int64_t ticks = p.ReadInt64();
            auto when = FormatBanDate(ticks, engine_.clock().localOffsetMinutes);
            // The throw leaves before the pop-up is opened, so Dispatch logs and drops a ban
            // notice with an impossible date.
            if (!when) throw std::out_of_range("NOTICE_BANUSER date outside 0001..9999");
            text = GetText("IDS_NOTICE_BANUSER", {*when});
            break;
        }
        case Define::NOTICE_BANDEVICE:
            text = GetText("IDS_NOTICE_BANDEVICE");
            break;
        default:
            break;  // an unknown notice opens empty
    }
    popUpNoticePanel->Notice(text, {}, false);
}

// ---------------------------------------------------------------- sound, quitting

void GameManager::PlayOneShot(const std::string& ac) {
    // Works through gm rather than this object, so a call while no manager exists plays nothing.
    if (gm == nullptr || gm->gameAudio.Mute()) return;
    gm->interfaceAudio.PlayOneShot(ac);
}

// Signs in again with the saved pair, as StartUp does, but without the connecting pop-up or the
// news download.
void GameManager::ReConnect() {
    popUpConnectionLostPanel->SetActive(false);
    std::string id, hash;
    LoadID(id, hash);
    if (id.empty() || hash.empty()) {
        OpenPanel(registerPanel, false);
        return;
    }
    Login(id, hash);
}

void GameManager::ContinueRoom(bool val) {
    roomHandler->ContinueRoom(val);
}

void GameManager::ExitGame() {
    engine_.platform().Quit();
}

// Disconnects but keeps the socket objects, so the send functions still have something to call;
// the destructor frees them later.
void GameManager::Quit() {
    if (ServerLobby) ServerLobby->Disconnect();
    if (ServerGame) ServerGame->Disconnect();
}

// With no socket yet the message is dropped without a log line or an error, here and in SendGame.
void GameManager::SendLobby(const FPacket& p) {
    if (ServerLobby) ServerLobby->Send(p);
}

void GameManager::SendGame(const FPacket& p) {
    if (ServerGame) ServerGame->Send(p);
}
