#include "client/GameManager.h"

#include <exception>
#include <tuple>
#include <utility>

#include "client/MatchHost.h"
#include "economy/AdsBuilder.h"
#include "economy/Purchaser.h"
#include "economy/ShopPacketHandler.h"
#include "engine/Log.h"
#include "local/LocalPlay.h"
#include "local/LocalReplay.h"
#include "match/GamePanel.h"
#include "match/PlayerFrame.h"
#include "match/SidePanels.h"
#include "match/WheelPanel.h"
#include "net/Define.h"
#include "news/LocalReminders.h"
#include "news/PopUpNews.h"
#include "rewards/CultPassBar2.h"
#include "rewards/PassPanel.h"
#include "rewards/PopUpDailyGameRewards.h"
#include "rewards/PopUpQuest.h"
#include "rewards/WheelAds.h"
#include "services/LanguageManager.h"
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
#include "settings/SettingsPanel.h"
#include "settings/TextPagePanel.h"
#include "shop/BankPanel.h"
#include "shop/PopUpProductPanel.h"
#include "shop/ShopPanel.h"
#include "social/LeaderPanel.h"
#include "social/PopUpFriendReqPanel.h"
#include "social/PopUpFriendsPanel.h"
#include "social/PopUpInviteGamePanel.h"
#include "social/PopUpProfilePanel.h"
#include "social/PopUpSocial.h"
#include "social/ProfilePanel.h"
#include "tutorial/HowToPanel.h"
#include "tutorial/InfoPanel.h"
#include "tutorial/PopUpHowToPlay.h"
#include "tutorial/TutorialGamePanel.h"
#include "ui/PopUpNoticePanel.h"
#include "ui/Theme.h"
#include "voice/MicrophoneSource.h"
#include "voice/VoiceService.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

GameManager* GameManager::gm = nullptr;

GameManager::GameManager(engine::Engine& engine, ClientOptions options)
    : engine_(engine),
      options_(std::move(options)),
      sounds(engine.audio()),
      navigator(engine, sounds),
      link(engine, options_.serverHost, options_.serverPort),
      account(engine.prefs()) {
    gm = this;
    if (!options_.microphone) {
        auto none = std::make_shared<voice::FakeMicrophone>();
        none->devices.clear();
        options_.microphone = std::move(none);
    }
    // The main loop is the first thing to run in every frame, before any
    // screen's Update, so the screens see this frame's message.
    engine_.AddUpdate(this, [this](double) { Update(); });
    navigator.StartBackKey();

    languageManager = std::make_unique<services::LanguageManager>(engine_);
    languageManager->Start();
    socialLogins =
        std::make_unique<SocialLogins>(engine_.signIn(), link, options_.googleWebClientId);

    auto& prefs = engine_.prefs();
    sounds.gameAudio.SetMute(prefs.GetString("isSoundOpen", "open") == "close");
    sounds.audioSource.SetMute(prefs.GetString("isMusicOpen", "open") == "close");

    // A client without its tables still runs: every record lookup then
    // finds nothing and shows nothing.
    if (auto loaded = economy::ContentTables::Load(engine_.resources()); loaded.ok())
        tables = std::move(*loaded.tables);
    else
        engine::Log("content tables not loaded: {}", loaded.error.ToString());
    if (options_.makeVoiceService && !options_.voiceServer) {
        // The secret the game server sees at game login makes the voice
        // server's access tokens; it is read when a channel is joined.
        auto secret = [this] {
            std::string id, hash;
            account.LoadID(id, hash);
            return hash;
        };
        voice::VoiceSettings settings = options_.voice;
        settings.serverAddress = options_.voiceHost + ":" + std::to_string(options_.voicePort);
        matchVoice = std::make_unique<MatchVoice>(
            engine_, options_.makeVoiceService(engine_, options_.microphone, secret), settings);
    } else {
        matchVoice = std::make_unique<MatchVoice>(engine_, options_.voiceServer, options_.voice);
    }

    BuildStore();
    // The match results, the wheel and the daily rewards show advertisements.
    adsBuilder = std::make_unique<economy::AdsBuilder>(engine_, options_.rewardedAdUnitId);
    BuildScene();
    BuildLobby();
    BuildMatch();

    lobbyHandler = std::make_unique<LobbyPacketHandler>(LobbyParts(), Items, *matchVoice);
    lobbyHandler->rankRows.place = [this](int place, int32_t points, const std::string& name) {
        if (RankListRow* row = leaderPanel->Place(place)) row->Build(place, points, name);
    };
    lobbyHandler->rankRows.own = [this](int place, int32_t points, const std::string& name) {
        leaderPanel->OwnRow().Build(place, points, name);
    };
    roomHandler = std::make_unique<RoomPacketHandler>(LobbyParts());
    shopEffects = std::make_unique<LobbyShopEffects>(lobbyViews);
    shopHandler = std::make_unique<economy::ShopPacketHandler>(Items, ItemGroupTable, OwnedItems,
                                                               tables, *shopEffects);
    // Every category but the match's goes through a sub-code table.
    link.SetTable(Define::FT_LOGIN, LoginTable(), *this);
    link.SetTable(Define::FT_NOTICE, NoticeTable(), *this);
    link.SetTable(Define::FT_LOBBY, LobbyPacketHandler::LobbyTable(), *lobbyHandler);
    link.SetTable(Define::FT_FRIEND, LobbyPacketHandler::FriendTable(), *lobbyHandler);
    link.SetTable(Define::FT_ROOM, RoomPacketHandler::Table(), *roomHandler);
    link.SetTable(Define::FT_SHOP, economy::ShopPacketHandler::Table(), *shopHandler);
    hooks.loadEmoteBar = [this] { lobbyHandler->LoadEmotes(); };
    reminders = std::make_unique<LocalReminders>(engine_, *languageManager);
    reminders->RegisterChannel();
    hooks.scheduleReminders = [this] { reminders->CreateAllNotificaitons(); };
    // Local play plays on the match screen: built after it.
    localPlay = std::make_unique<LocalPlay>(match::HostOn(*this));
    if (auto* game = dynamic_cast<GamePanel*>(navigator.Panel<GamePanel>())) ConnectVoice(*game);
}

LobbyContext GameManager::LobbyParts() {
    return {engine_, *languageManager, navigator,  link,    account,
            sounds,  tables,           lobbyViews, options_};
}

// The lobby's screens and pop-ups. A new one is one line here: built with the
// parts it uses and registered by its type, so that other screens open it by
// that type alone. What only this manager can do is a callback set beside it.
void GameManager::BuildLobby() {
    const LobbyContext lobby = LobbyParts();
    registerPanel = &RegisterScreen<RegisterPanel>(lobby, *socialLogins);
    mainPanel = &RegisterScreen<MainPanel>(lobby, *maskInScene);
    mainPanel->cultPassBar->Add<CultPassBar2>(lobby, mainPanel->cultPassBar->size);
    RegisterScreen<PassPanel>(lobby);
    gameModePanel = &RegisterScreen<GameModePanel>(lobby, *matchVoice->voiceChatManager);
    gameModePanel->startLocalGame = [this] { StartLocalGame(); };
    gameModePanel->replayRows = [this] {
        std::vector<std::pair<std::string, std::string>> rows;
        if (localPlay && localPlay->replays())
            for (auto& r : localPlay->replays()->Rows()) rows.emplace_back(r.name, r.label);
        return rows;
    };
    gameModePanel->watchReplay = [this](const std::string& name) {
        if (localPlay && localPlay->replays()) localPlay->replays()->Watch(name);
    };
    leaderPanel = &RegisterScreen<LeaderPanel>(lobby);
    const ShopCatalogue shopStores{Items, ItemGroupTable, OwnedItems};
    auto& shopPanel = RegisterScreen<ShopPanel>(lobby, shopStores);
    auto& bankPanel = RegisterScreen<BankPanel>(lobby, shopStores, *purchaser);
    RegisterScreen<SettingsPanel>(lobby, *socialLogins);
    RegisterScreen<PrivacyPanel>(lobby);
    RegisterScreen<TermsPanel>(lobby);
    RegisterScreen<ProfilePanel>(lobby, shopStores);
    // The news pop-up is the main menu's own: it shows over the menu only.
    auto& news = mainPanel->Add<PopUpNews>(lobby, *mainPanel->btnNews);
    news.SetActive(false);
    sounds.AttachClickSound(news);
    navigator.Register(news);
    mainPanel->popUpNews = &news;
    hooks.downloadNews = [&news] { news.DownloadNews(); };

    // Pop-ups, lowest first: a notice goes over everything else. Each stays
    // above every screen, also those built after it.
    popUpRateUs = &RegisterPopUp<PopUpRateUs>(engine_, language());
    popUpRateUs->storePageUrl = options_.storePage;
    navigator.CloseOnScreenChange(*popUpRateUs);
    popUpLevelUpPanel = &RegisterPopUp<PopUpLevelUpPanel>(lobby);
    popUpCultLevelUpPanel = &RegisterPopUp<PopUpCultLevelUpPanel>(lobby);
    // The list and the community pages belong to the screen they came up
    // over; requests and invitations stay wherever the player goes.
    navigator.CloseOnScreenChange(RegisterPopUp<PopUpFriendsPanel>(lobby));
    navigator.CloseOnScreenChange(RegisterPopUp<PopUpSocial>(lobby));
    RegisterPopUp<PopUpInviteGamePanel>(lobby);
    RegisterPopUp<PopUpFriendReqPanel>(lobby);
    popUpContinuePanel = &RegisterPopUp<PopUpContinuePanel>(engine_, language());
    popUpContinuePanel->continueRoom = [this](bool val) { roomHandler->ContinueRoom(val); };
    ConnectProfile(RegisterPopUp<PopUpProfilePanel>(lobby));
    shopPanel.popUpProductPanel = &RegisterPopUp<PopUpProductPanel>(lobby, shopStores);
    shopPanel.popUpProductPanel->purchaser = purchaser.get();
    bankPanel.popUpProductPanel = shopPanel.popUpProductPanel;
    mainPanel->adsBuilder = adsBuilder.get();
    auto& wheelAds = RegisterPopUp<WheelAds>(lobby, adsBuilder.get());
    hooks.closeStuckWheelAds = [&wheelAds] { wheelAds.CloseIfStuck(); };
    RegisterPopUp<PopUpDailyGameRewards>(lobby, adsBuilder.get());
    RegisterPopUp<PopUpQuest>(lobby);
    popUpConPanel = &RegisterPopUp<PopUpConPanel>(engine_, language());
    LoadingScreen = &RegisterPopUp<LoadingScreenPanel>(engine_, language());
    popUpConnectionLostPanel = &RegisterPopUp<PopUpConnectionLostPanel>(engine_, language());
    popUpConnectionLostPanel->reConnect = [this] { ReConnect(); };
    popUpConnectionLostPanel->exitGame = [this] { ExitGame(); };
    popUpConPanel->reConnect = [this] { ReConnect(); };
    popUpConPanel->exitGame = [this] { ExitGame(); };
    // The back key leaves either pop-up: the wait is given up, and from the
    // lost connection, where the client has nothing behind it, it quits.
    engine_.SetBackLayer(*popUpConPanel, [this] { GiveUpConnecting(); });
    engine_.SetBackLayer(*popUpConnectionLostPanel, [this] { ExitGame(); });
    popUpNoticePanel = &RegisterPopUp<PopUpNoticePanel>(engine_, language());
    navigator.SetNotice(*popUpNoticePanel);
}

// The store purchases, before the bank that sells them. What the lobby says
// of them (a finished sign-in, an answer to a receipt) reaches them in the
// frame it arrived, after the main loop dispatched it.
void GameManager::BuildStore() {
    economy::Purchaser::Host host;
    host.lobbyConnection = [this]() -> std::uint64_t {
        const FTServerCore::FSocket* s = link.ServerLobby.get();
        return s != nullptr && s->IsConnected() ? s->Id() : 0;
    };
    host.sendLobby = [this](const FPacket& p) { link.SendLobby(p); };
    host.loading = [this](bool shown) {
        if (LoadingScreen == nullptr) return;
        if (shown) {
            LoadingScreen->SetAsLastSibling();
            LoadingScreen->Show(true);
        } else {
            LoadingScreen->Hide();
        }
    };
    host.earnedGems = [this] {
        if (auto* product = navigator.Find<PopUpProductPanel>())
            sounds.PlayOneShot(product->audioEarnGem);
    };
    purchaser = std::make_unique<economy::Purchaser>(engine_.store(), engine_.prefs(), tables,
                                                     options_.storeProductPrefix, std::move(host));
    engine_.AddUpdate(this, [this, seen = std::uint64_t{0}](double) mutable {
        if (lobbyViews.storeStarts != seen) {
            seen = lobbyViews.storeStarts;
            purchaser->SignedIn();
            // Each sign-in also brings the player's online match records.
            if (LocalReplay* replays = localPlay ? localPlay->replays() : nullptr) {
                std::string id, hash;
                account.LoadID(id, hash);
                replays->FetchOnline(options_.recordsAddress, id, hash);
            }
        }
        for (const std::string& product : std::exchange(lobbyViews.confirmedPurchases, {}))
            purchaser->ConfirmPendingPurchase(product);
    });
}

// The match screen and the role wheel, with what they read from the manager.
void GameManager::BuildMatch() {
    auto& game = AddScreen<GamePanel>(match::HostOn(*this), tables);
    navigator.Register(game);
    game.popUpProfilePanel = navigator.Panel<PopUpProfilePanel>();
    auto& wheel = AddScreen<WheelPanel>(match::HostOn(*this), game);
    navigator.Register(wheel);
    game.adsBuilder = adsBuilder.get();
    game.links.roomPassword = [this] { return account.temppw; };
    game.links.emoteSlots = [this] {
        std::vector<EmoteSlot> slots;
        for (const EmoteBarSlot& e : account.emotesInGame) slots.push_back({e.pack, e.emote});
        return slots;
    };
    wheel.chaliceBalance = [this] { return account.profile.Chalice; };
    game.popUpFriendReqPanel = navigator.Panel<PopUpFriendReqPanel>();
    // The tutorial's table plays the match screen's sounds: built after it.
    auto& tutorial = RegisterScreen<TutorialGamePanel>(LobbyParts(), &game);
    auto& howTo = RegisterScreen<HowToPanel>(LobbyParts(), tutorial);
    RegisterScreen<InfoPanel>(LobbyParts());
    RegisterPopUp<PopUpHowToPlay>(LobbyParts());
    mainPanel->startTutorial = [&howTo] { howTo.PlayTutorial(0); };
    link.SetHandler(Define::FT_GAME, [&game](FPacket& p) { game.GamePacketHandler(p); });
    hooks.onMatchConnectionLost = [&game] {
        if (game.voice.logoutAndRestart) game.voice.logoutAndRestart();
        game.PrepareRoomOnline(false);
        game.ChangeColorGame(BGColor::Black);
    };
}

// Another player's profile reaches into the match screen for the seat's
// voice and the report form; both are looked up on every call, since tests
// and local play may put another screen in the match screen's place.
void GameManager::ConnectProfile(PopUpProfilePanel& profile) {
    auto match = [this] { return dynamic_cast<GamePanel*>(navigator.Panel<GamePanel>()); };
    profile.match.ownSeat = [match] {
        const GamePanel* g = match();
        return g == nullptr ? -1 : static_cast<int>(g->model.self);
    };
    profile.match.participant = [match](int seat) -> voice::Participant* {
        GamePanel* g = match();
        if (g == nullptr || seat < 0 || static_cast<size_t>(seat) >= g->players.size())
            return nullptr;
        PlayerFrame* f = g->players[static_cast<size_t>(seat)];
        return f == nullptr ? nullptr : static_cast<voice::Participant*>(f->participant);
    };
    profile.match.openReport = [match](int seat) {
        GamePanel* g = match();
        if (g != nullptr && g->popUpReportPanel != nullptr) g->popUpReportPanel->ShowReport(seat);
    };
}

void GameManager::ConnectVoice(GamePanel& game) {
    MatchVoice& v = *matchVoice;
    // The seats are looked up on every call: tests and local play may put
    // another screen in the match screen's place.
    auto match = [this] { return dynamic_cast<GamePanel*>(navigator.Panel<GamePanel>()); };
    auto seat = [match](int i) -> PlayerFrame* {
        GamePanel* g = match();
        if (g == nullptr || i < 0 || static_cast<size_t>(i) >= g->players.size()) return nullptr;
        return g->players[static_cast<size_t>(i)];
    };
    v.host.text = [this](const std::string& key) { return GetText(key); };
    v.host.showChatLine = [match](const std::string& text) {
        if (GamePanel* g = match()) g->AddChatPanel(text);
    };
    v.host.receivedChat = [match](const std::string& sender, const std::string& text) {
        if (GamePanel* g = match()) g->AddReceivedChat(sender, text);
    };
    v.host.isNight = [match] {
        const GamePanel* g = match();
        return g != nullptr && g->model.night;
    };
    v.host.seatOf = [match](const std::string& name) {
        const GamePanel* g = match();
        return g == nullptr ? -1 : g->SeatOfDisplayName(name);
    };
    v.host.bindSeat = [seat](int i, voice::Participant* p) {
        if (PlayerFrame* f = seat(i)) f->participant = p;
    };
    v.host.seatSpeaking = [seat](int i, bool speaking) {
        if (PlayerFrame* f = seat(i)) f->Speaking(speaking);
    };
    v.host.unbind = [match](voice::Participant* p) {
        if (GamePanel* g = match())
            for (PlayerFrame* f : g->players)
                if (f != nullptr && f->participant == p) f->participant = nullptr;
    };

    game.voice.loginToVoiceService = [&v](const std::string& channel, const std::string& nickAndNum,
                                          const std::string& nickAndQueue) {
        v.LoginToVoiceService(channel, nickAndNum, nickAndQueue);
    };
    game.voice.logoutAndRestart = [&v] { v.voiceChatManager->LogoutAndRestart(); };
    game.voice.setVoiceChat = [&v](bool on) { v.IsVoiceChat = on; };
    game.voice.joinNightChannel = [&v] { v.JoinNightChannel(); };
    game.voice.muteInput = [&v](bool mute) { v.voiceChatManager->MuteInputDevices(mute); };
    game.voice.transmitNight = [&v](bool night) { v.TransmitNight(night); };
    game.voice.sendText = [&v](const std::string& text) { return v.SendText(text); };
}

GameManager::~GameManager() {
    link.Quit();
    matchVoice.reset();
    engine_.RemoveHooks(this);
    engine_.tweens().KillOwner(this);
    engine_.routines().CancelOwner(this);
    // The widgets call back into this object: they go with it.
    auto& canvas = engine_.canvas();
    for (auto* list : {&popUps_, &screens_, &sceneNodes_})
        for (ui::Node* n : *list) canvas.RemoveChild(n);
    socialLogins.reset();
    link.ServerGame.reset();
    link.ServerLobby.reset();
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
    sceneNodes_ = {BackGround, ImgBackGround, maskInScene, directionalLight};
    navigator.SetScene(*maskInScene, *directionalLight, *ImgBackGround);
}

void GameManager::AdoptScreen(ui::Panel& p) {
    p.SetActive(false);
    screens_.push_back(&p);
    sounds.AttachClickSound(p);
    // Screens stay under every pop-up.
    for (ui::Node* pop : popUps_) pop->SetAsLastSibling();
}

void GameManager::AdoptPopUp(ui::Panel& p) {
    p.SetActive(false);
    popUps_.push_back(&p);
    sounds.AttachClickSound(p);
}

// ---------------------------------------------------------------- start-up

void GameManager::StartUp() {
    adsBuilder->Init();
    engine_.platform().KeepScreenOn(true);
    link.Lobby();
    std::string id, hash;
    account.LoadID(id, hash);
    if (id.empty() || hash.empty()) {
        navigator.Open<RegisterPanel>();
        return;
    }
    popUpConPanel->SetActive(true);
    Login(id, hash);
    if (hooks.downloadNews) hooks.downloadNews();
}

void GameManager::Update() {
    // One pass, in this order: start-up (first frame only), the advertising
    // failure notice, the connection attempts and the answers' deadlines, a
    // lost connection, the keep-alive, then at most one received message.
    // One message per frame spreads a burst over frames.
    if (!started_) {
        started_ = true;
        StartUp();
    }

    if (adsBuilder->isFailedToLoad()) {
        popUpNoticePanel->Notice(GetText("IDS_ADSFAILEDTOLOAD"), [this] {
            if (hooks.closeStuckWheelAds) hooks.closeStuckWheelAds();
        });
    }

    link.Poll();
    if (link.disconnected.load()) HandleLostConnection();

    link.KeepAlive();
    link.Dispatch();
}

// A connection dropped, failed or went silent past its deadline. Whatever
// it still had queued belongs to a session that is over (a chat line or a
// phase would land on the emptied match screen), except a server notice,
// which is shown over the pop-up: the server may have said why it closed.
void GameManager::HandleLostConnection() {
    for (auto [which, socket, handled] :
         {std::tuple{"lobby", link.ServerLobby.get(), &lobbyDropHandled_},
          std::tuple{"game", link.ServerGame.get(), &gameDropHandled_}}) {
        if (socket == nullptr || !socket->Dropped() || socket->Id() == *handled) continue;
        *handled = socket->Id();
        LogDrop(which, socket);
        link.DropLeftovers(*socket);
    }
    link.StopWaiting();
    roomHandler->EndContinueWait();
    // Nothing is on its way any more: the sign-in screens are given back.
    popUpConPanel->SetActive(false);
    LoadingScreen->SetActive(false);
    registerPanel->CancelSignIn();
    // The sockets keep no diagnostic worth showing a player: the error
    // line of the pop-up stays empty.
    popUpConnectionLostPanel->Error->text.clear();
    popUpConnectionLostPanel->SetAsLastSibling();
    popUpConnectionLostPanel->SetActive(true);
    ui::Panel* shown = navigator.curPanel;
    const bool inMatch = shown != nullptr && (shown == navigator.Panel<GamePanel>() ||
                                              shown == navigator.Panel<WheelPanel>());
    if (inMatch && hooks.onMatchConnectionLost) hooks.onMatchConnectionLost();
    navigator.OpenPanel(nullptr, false);
    link.disconnected.store(false);
}

// One line for a connection that dropped by itself: which one, where to,
// and why. Addresses and reasons only; nothing the player sent.
void GameManager::LogDrop(const char* which, const FTServerCore::FSocket* socket) {
    if (socket == nullptr || socket->IsConnected()) return;
    const std::string why = socket->DropReason();
    if (why.empty()) return;
    engine::Log("{} connection to {}:{} lost: {}", which, socket->ServerIpAdress(),
                socket->ServerPort(), why);
}

// ---------------------------------------------------------------- quitting

// From either pop-up: whatever attempt was under way is dropped with what it
// left queued, and the client starts over, in sight of the connecting pop-up.
void GameManager::ReConnect() {
    popUpConnectionLostPanel->SetActive(false);
    popUpConPanel->SetActive(false);
    if (link.ServerLobby) {
        link.ServerLobby->Disconnect();
        link.DropLeftovers(*link.ServerLobby);
    }
    link.StopWaiting();
    std::string id, hash;
    account.LoadID(id, hash);
    if (id.empty() || hash.empty()) {
        registerPanel->CancelSignIn();
        navigator.Open<RegisterPanel>();
        return;
    }
    popUpConPanel->SetAsLastSibling();
    popUpConPanel->SetActive(true);
    Login(id, hash);
}

// The back key on the connecting pop-up: stop waiting, and choose.
void GameManager::GiveUpConnecting() {
    link.Lobby().Abandon("given up by the player");
}

void GameManager::ExitGame() {
    engine_.platform().Quit();
}
