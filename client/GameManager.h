#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "economy/ItemGroupTable.h"
#include "economy/Items.h"
#include "economy/OwnedItems.h"
#include "economy/tables/ContentTables.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "net/FPacket.h"
#include "net/FSocket.h"
#include "net/PacketQueue.h"
#include "session/Account.h"
#include "session/ClientOptions.h"
#include "session/LobbyContext.h"
#include "session/LobbyViews.h"
#include "session/Navigator.h"
#include "session/ServerLink.h"
#include "session/Sounds.h"
#include "voice/MatchVoice.h"

namespace services {
class LanguageManager;
}

class RegisterPanel;
class MainPanel;
class PopUpNoticePanel;
class PopUpConPanel;
class PopUpConnectionLostPanel;
class LoadingScreenPanel;
class SocialLogins;
class GameModePanel;
class LeaderPanel;
class PopUpContinuePanel;
class PopUpRateUs;
class PopUpLevelUpPanel;
class PopUpCultLevelUpPanel;
class LobbyPacketHandler;
class RoomPacketHandler;
class VoiceSession;
class GamePanel;
class PopUpProfilePanel;
class LocalReminders;
namespace voice {
class VoiceService;
}
class LocalPlay;
namespace economy {
class AdsBuilder;
class Purchaser;
class ShopPacketHandler;
class ShopEffects;
}  // namespace economy

// The one long-lived object of the client: builds the parts of the client
// (sounds, navigator, server link, account, match voice), every screen and
// pop-up, registers them, and runs the per-frame main loop. GameManager::gm
// names it while it exists (nothing in the client reads that: every part
// is handed what it uses); every piece of state the rest of the
// client shares lives in this instance, so a fresh GameManager is a fresh
// client. Screens get the parts they use, not this object.
class GameManager {
  public:
    using FPacket = FTServerCore::FPacket;

    static GameManager* gm;

    GameManager(engine::Engine& engine, ClientOptions options = {});
    ~GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    engine::Engine& engine() const { return engine_; }
    const ClientOptions& options() const { return options_; }
    services::LanguageManager& language() const { return *languageManager; }
    // Shorthands for the current language's texts.
    std::string GetText(const std::string& key) const;
    std::string GetText(const std::string& key, const std::vector<std::string>& par) const;

  private:
    engine::Engine& engine_;
    ClientOptions options_;

  public:
    // ---- the parts of the client, in the order they are built
    Sounds sounds;
    Navigator navigator;
    ServerLink link;
    Account account;
    std::unique_ptr<MatchVoice> matchVoice;
    std::unique_ptr<services::LanguageManager> languageManager;
    std::unique_ptr<SocialLogins> socialLogins;
    // What the lobby told the screens that later parts of the client build.
    LobbyViews lobbyViews;

    // ---- screens and pop-ups this manager builds (also registered with the
    // navigator by their type)
    RegisterPanel* registerPanel = nullptr;
    MainPanel* mainPanel = nullptr;
    GameModePanel* gameModePanel = nullptr;
    LeaderPanel* leaderPanel = nullptr;
    PopUpConPanel* popUpConPanel = nullptr;
    PopUpNoticePanel* popUpNoticePanel = nullptr;
    PopUpConnectionLostPanel* popUpConnectionLostPanel = nullptr;
    LoadingScreenPanel* LoadingScreen = nullptr;
    PopUpContinuePanel* popUpContinuePanel = nullptr;
    PopUpRateUs* popUpRateUs = nullptr;
    PopUpLevelUpPanel* popUpLevelUpPanel = nullptr;
    PopUpCultLevelUpPanel* popUpCultLevelUpPanel = nullptr;
    // Screens local play builds on the match screen (local/ assigns them).
    ui::Panel* localCustomizePlayerPanel = nullptr;
    ui::Panel* localPlayerTurn = nullptr;
    ui::Panel* localPlayerAction = nullptr;

    // ---- scene objects
    ui::Image* BackGround = nullptr;
    ui::Image* ImgBackGround = nullptr;
    ui::Node* maskInScene = nullptr;
    ui::Node* directionalLight = nullptr;

    // ---- catalogues: the content tables (read at start, fixed afterwards)
    // and the item stores the shop messages fill.
    economy::ContentTables tables;
    economy::Items Items;
    economy::ItemGroupTable ItemGroupTable;
    economy::OwnedItems OwnedItems;

    // Gives the match screen its voice links (login, mute, transmission, text)
    // and the voice chat its view of the match screen's seats.
    void ConnectVoice(GamePanel& game);
    void ConnectProfile(PopUpProfilePanel& profile);

    // Steps that belong to parts of the client built on top of this one. Each
    // is optional; an empty one is skipped.
    struct Hooks {
        // When the advertising-failure notice is closed: close the reward wheel
        // pop-up if it is open and its spin control is disabled.
        std::function<void()> closeStuckWheelAds;
        // A connection was lost while the match or role wheel screen was on
        // show: leave the voice channel, reset the match screen.
        std::function<void()> onMatchConnectionLost;
        // After a successful sign-in: the local reminders, the emote bar.
        std::function<void()> scheduleReminders;
        std::function<void()> loadEmoteBar;
        // At start-up with a saved account: fetch the news.
        std::function<void()> downloadNews;
    } hooks;

    // Builds a screen as a child of the canvas, below the pop-ups, inactive,
    // with the click sound on its buttons.
    template <typename T, typename... Args>
    T& AddScreen(Args&&... args) {
        T& p = engine_.canvas().Add<T>(std::forward<Args>(args)...);
        AdoptScreen(p);
        return p;
    }
    // Builds a pop-up as a child of the canvas, above the screens, inactive.
    template <typename T, typename... Args>
    T& AddPopUp(Args&&... args) {
        T& p = engine_.canvas().Add<T>(std::forward<Args>(args)...);
        AdoptPopUp(p);
        return p;
    }
    // A lobby screen or pop-up: built as above and registered with the
    // navigator by its type, so other screens open it by that type alone.
    template <typename T, typename... Args>
    T& RegisterScreen(Args&&... args) {
        T& p = AddScreen<T>(std::forward<Args>(args)...);
        navigator.Register(p);
        return p;
    }
    template <typename T, typename... Args>
    T& RegisterPopUp(Args&&... args) {
        T& p = AddPopUp<T>(std::forward<Args>(args)...);
        navigator.Register(p);
        return p;
    }
    // The parts of the client a lobby screen is built with.
    LobbyContext LobbyParts();

    // One pass of the main loop (the engine's first Update hook runs it).
    void Update();

    // Signs in again with the saved account (the connecting pop-up on show),
    // or opens the registration screen; the answer of both connection pop-ups.
    void ReConnect();
    void ExitGame();

    // (Re)connects the lobby connection and sends Sign in.
    void Login(const std::string& ID, const std::string& Hash);

    // ---- handlers of this part (client/Login.cpp): FT_LOGIN and FT_NOTICE,
    // the cursor on the sub-code.
    protocol::Outcome LoginPacketHandler(FPacket& p);
    protocol::Outcome NoticePacketHandler(FPacket& p);
    static const protocol::Table<GameManager>& LoginTable();
    static const protocol::Table<GameManager>& NoticeTable();
    // The lobby, room and shop messages.
    std::unique_ptr<LobbyPacketHandler> lobbyHandler;
    std::unique_ptr<RoomPacketHandler> roomHandler;
    std::unique_ptr<economy::ShopEffects> shopEffects;
    std::unique_ptr<economy::ShopPacketHandler> shopHandler;

    // ---- local play (local/): the pass-and-play match on the match screen.
    std::unique_ptr<LocalPlay> localPlay;
    // Gems bought through the store (the bank sells them).
    std::unique_ptr<economy::Purchaser> purchaser;
    // The rewarded-advertising wrapper (the match results and the wheels use it).
    std::unique_ptr<economy::AdsBuilder> adsBuilder;
    // The local reminders, scheduled after every sign-in.
    std::unique_ptr<LocalReminders> reminders;
    // Enters local play: the lobby connection closes and the match screen
    // opens for seating.
    void StartLocalGame();

  private:
    void HandleLostConnection();
    void GiveUpConnecting();
    void LogDrop(const char* which, const FTServerCore::FSocket* socket);
    void StartUp();
    void BuildMatch();
    void BuildLobby();
    void BuildStore();
    void AdoptScreen(ui::Panel& p);
    void AdoptPopUp(ui::Panel& p);
    void BuildScene();

    bool started_ = false;
    // The connection ids whose loss has been handled, so an old loss is not
    // logged again with the next.
    std::uint64_t lobbyDropHandled_ = 0;
    std::uint64_t gameDropHandled_ = 0;
    std::vector<ui::Node*> screens_;
    std::vector<ui::Node*> popUps_;
    std::vector<ui::Node*> sceneNodes_;
};
