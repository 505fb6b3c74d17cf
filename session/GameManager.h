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
#include "session/ClientOptions.h"
#include "session/EmoteBar.h"
#include "session/LobbyViews.h"
#include "session/PlayerProfile.h"
#include "social/Friend.h"
#include "voice/VoiceChatManager.h"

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
namespace voice {
class VoiceService;
}
class LocalPlay;
namespace economy {
class AdsBuilder;
class ShopPacketHandler;
class ShopEffects;
}  // namespace economy

// The one long-lived object of the client: owns every screen and pop-up, both
// server connections and the receive queue, switches screens and runs the
// per-frame main loop. Reachable as GameManager::gm while it exists; every
// piece of state the rest of the client shares lives in this instance, so a
// fresh GameManager is a fresh client.
class GameManager {
  public:
    using FPacket = FTServerCore::FPacket;
    using Handler = std::function<void(FPacket&)>;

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

    // ---- screens (full-screen panels, switched by OpenPanel). Screens that
    // later parts of the client bring are plugged in with AddScreen.
    RegisterPanel* registerPanel = nullptr;
    MainPanel* mainPanel = nullptr;
    GameModePanel* gameModePanel = nullptr;
    ui::Panel* profilePanel = nullptr;
    ui::Panel* settingsPanel = nullptr;
    ui::Panel* gamePanel = nullptr;
    ui::Panel* tutorialGamePanel = nullptr;
    LeaderPanel* leaderPanel = nullptr;
    ui::Panel* localCustomizePlayerPanel = nullptr;
    ui::Panel* localPlayerTurn = nullptr;
    ui::Panel* localPlayerAction = nullptr;
    ui::Panel* passPanel = nullptr;
    ui::Panel* wheelPanel = nullptr;
    ui::Panel* shopPanel = nullptr;
    ui::Panel* bankPanel = nullptr;
    ui::Panel* howToPanel = nullptr;
    ui::Panel* infoPanel = nullptr;
    ui::Panel* privacyPanel = nullptr;
    ui::Panel* termsPanel = nullptr;

    // ---- pop-ups (shown and hidden in place, drawn above the screens)
    PopUpConPanel* popUpConPanel = nullptr;
    PopUpNoticePanel* popUpNoticePanel = nullptr;
    PopUpConnectionLostPanel* popUpConnectionLostPanel = nullptr;
    LoadingScreenPanel* LoadingScreen = nullptr;
    PopUpContinuePanel* popUpContinuePanel = nullptr;
    PopUpRateUs* popUpRateUs = nullptr;
    ui::Panel* popUpFriendsPanel = nullptr;
    ui::Panel* popUpInviteGamePanel = nullptr;
    PopUpLevelUpPanel* popUpLevelUpPanel = nullptr;
    PopUpCultLevelUpPanel* popUpCultLevelUpPanel = nullptr;
    ui::Panel* popUpDailyGameRewards = nullptr;
    ui::Panel* wheelAds = nullptr;
    ui::Panel* popUpProfilePanel = nullptr;

    // ---- scene objects
    ui::Image* BackGround = nullptr;
    ui::Image* ImgBackGround = nullptr;
    ui::Node* maskInScene = nullptr;
    ui::Node* directionalLight = nullptr;

    // ---- sounds. audioSource is the manager's own (music) source;
    // interfaceAudio plays the interface's one-shots; gameAudio is the
    // game-sound source the match screen plays through.
    std::string audioBtnClick = "btnClick";
    std::string audioWheelOpen = "wheelOpen";
    std::string audioWheelClose = "wheelClose";
    engine::AudioSource audioSource;
    engine::AudioSource interfaceAudio;
    engine::AudioSource gameAudio;

    // ---- panel state
    ui::Panel* curPanel = nullptr;
    engine::TweenPtr PanelTween;   // the slide-out of the old screen
    engine::TweenPtr PanelTween2;  // the slide-in of the new one

    // ---- connection. The queue and the flag are declared before the sockets:
    // the receive threads write into them until the sockets are gone.
    std::string ServerIP;
    int ServerPort;
    FTServerCore::PacketQueue PacketQueue;
    std::atomic<bool> disconnected{false};
    std::string dcerrorcode;
    double lastAliveCheck = 0;  // frame time (seconds) of the last keep-alive
    std::unique_ptr<FTServerCore::FSocket> ServerLobby;
    std::unique_ptr<FTServerCore::FSocket> ServerGame;

    // ---- account state
    PlayerProfile profile;
    std::vector<Friend> Friends;
    // Linked social accounts: SocialProvider value -> what the server shows for it.
    std::map<uint8_t, std::string> linkedAccounts;
    EmoteBar emotesInGame{};
    int16_t LastSelectedCoin = 0;  // option of the last normal or ranked request
    std::string temppw;            // code of the custom room being entered
    // What the lobby told the screens that later parts of the client build.
    LobbyViews lobbyViews;

    // ---- catalogues: the content tables (read at start, fixed afterwards)
    // and the item stores the shop messages fill.
    economy::ContentTables tables;
    economy::Items Items;
    economy::ItemGroupTable ItemGroupTable;
    economy::OwnedItems OwnedItems;

    // ---- voice chat (voice/GameManagerVoice.cpp). The lobby sees the
    // wrapper as a VoiceSession; there is no sign-in until a match makes one.
    std::unique_ptr<VoiceChatManager> voiceChatManager;
    bool IsVoiceChat = false;    // the room carries voice; otherwise its channel is text only
    std::string VoiceChannelID;  // the match channel, empty when none
    // Participants seen in this match's channels; seats point at them.
    std::vector<voice::ParticipantPtr> ParticipantList;
    bool Join_2 = false;  // join the night channel as soon as the login completes
    std::string lastMsgU, lastMsg;
    enum class MatchStatus { Open = 0, Closed = 1, Seeking = 2 };
    void LoginToVoiceService(const std::string& ChannelID, const std::string& nickAndNum,
                             const std::string& nickAndQueue);
    void LogoutOfVoiceService();
    void LoginToVoice(const std::string& nickAndNum, const std::string& nickAndQueue);
    void OnUserLoggedIn();
    void OnUserLoggedOut();
    void JoinLobbyChannel();
    // Role 1 to 3 at role assignment: the night channel now, or once logged in.
    void JoinNightChannel();
    void SendLobbyUpdate(MatchStatus status);
    void OnVoiceParticipantAdded(const std::string& username, const voice::ChannelId& channel,
                                 const voice::ParticipantPtr& participant);
    void OnTextMessageLogReceivedEvent(const std::string& sender,
                                       const voice::TextMessage& channelTextMessage);
    // The seat whose shown name matches a voice display name, or -1.
    int VoiceSeat(const std::string& displayName) const;
    // Gives the match screen its voice links (login, mute, transmission, text).
    void ConnectVoice(GamePanel& game);
    std::unique_ptr<services::LanguageManager> languageManager;
    std::unique_ptr<SocialLogins> socialLogins;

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

    // ---- screen switching
    // Switches the full screen to `panel` (none: no screen) with a 0.25 s slide
    // over 1080 units, right-to-left, or left-to-right when `back`.
    void OpenPanel(ui::Panel* panel, bool back);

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
    // Gives every button of the subtree the interface click sound (for rows
    // and controls built after the screens were).
    void AttachClickSound(ui::Node& subtree);

    // ---- main loop and dispatch
    // Installs the handler of a message category (the first byte of a
    // message); an empty function removes it. Messages of a category without
    // a handler are taken off the queue and ignored.
    void SetHandler(uint8_t category, Handler handler);
    bool HasHandler(uint8_t category) const { return static_cast<bool>(handlers_[category]); }
    // One pass of the main loop (the engine's first Update hook runs it).
    void Update();

    // ---- sounds, connection, quitting
    // Plays `ac` once on the interface source unless the game sound is off.
    static void PlayOneShot(const std::string& ac);
    void ReConnect();
    void ExitGame();
    // Closes the lobby connection, then the game connection.
    void Quit();
    // Sends on the lobby connection when it exists (a connection that is
    // down drops the message).
    void SendLobby(const FPacket& p);
    void SendGame(const FPacket& p);

    // ---- account
    // (Re)connects the lobby connection and sends Sign in.
    void Login(const std::string& ID, const std::string& Hash);
    void SaveID(const std::string& ID, const std::string& Hash);
    void LoadID(std::string& ID, std::string& Hash) const;
    // Creates the lobby connection object when there is none yet.
    FTServerCore::FSocket& Lobby();

    // ---- handlers of this part
    void LoginPacketHandler(FPacket& p);
    void NoticePacketHandler(FPacket& p);
    // The lobby, room and shop messages.
    std::unique_ptr<LobbyPacketHandler> lobbyHandler;
    std::unique_ptr<RoomPacketHandler> roomHandler;
    std::unique_ptr<economy::ShopEffects> shopEffects;
    std::unique_ptr<economy::ShopPacketHandler> shopHandler;
    // The answer to the offer to return to a running match.
    void ContinueRoom(bool val);

    // ---- local play (local/): the pass-and-play match on the match screen.
    std::unique_ptr<LocalPlay> localPlay;
    // The rewarded-advertising wrapper (the match results and the wheels use it).
    std::unique_ptr<economy::AdsBuilder> adsBuilder;
    // Enters local play: the lobby connection closes and the match screen
    // opens for seating.
    void StartLocalGame();

  private:
    void StartUp();
    void StartVoice();
    void BuildMatch();
    void StopVoice();
    voice::ChannelSessionPtr ActiveVoiceChannel(const std::string& name) const;
    void TransmitInto(const std::string& channelName);
    void ForgetVoiceParticipants();
    std::unique_ptr<voice::VoiceService> voiceService_;
    uint64_t voiceLoggedIn_ = 0, voiceLoggedOut_ = 0, voiceText_ = 0, voiceParticipantAdded_ = 0;
    std::vector<std::pair<std::weak_ptr<voice::Participant>, uint64_t>> participantWatches_;
    void AdoptScreen(ui::Panel& p);
    void AdoptPopUp(ui::Panel& p);
    void BuildScene();
    void Dispatch();

    engine::Engine& engine_;
    ClientOptions options_;
    bool started_ = false;
    std::array<Handler, 256> handlers_{};
    std::vector<ui::Node*> screens_;
    std::vector<ui::Node*> popUps_;
    std::vector<ui::Node*> sceneNodes_;
};
