#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "match/MatchInput.h"
#include "match/MatchView.h"
#include "match/OnlineMatch.h"
#include "match/PlayerFrame.h"
#include "net/FPacket.h"

namespace match {
class MatchHost;
}
class RolePanel;
class PopUpGameSettingsPanel;
class PopUpReportPanel;
class PopUpGameEndPanel;
namespace services {
class LanguageLabel;
}
namespace economy {
class ContentTables;
class AdsBuilder;
}  // namespace economy

// Background colour schemes of the match screen.
enum class BGColor : int { Purple = 0, Green = 1, Black = 2, Gray = 3, Aqua = 4, Pink = 5 };

// One emote slot of the in-match emote bar: pack and emote, -1 -1 when empty.
struct EmoteSlot {
    int32_t pack = -1;
    int32_t emote = -1;
};

// An emote button of the bottom bar. A tap sends the emote and starts a
// 5-second cool-down; an empty slot (index -1) does nothing.
class EmoteItemInGame : public ui::Button {
  public:
    EmoteItemInGame(std::string name, GamePanel& game);
    void Build(const std::string& sprite, int i, int i2);
    // An empty slot: no picture, a tap does nothing.
    void Clear();
    void Process();
    ui::Image* image = nullptr;
    ui::Image* buttonimage = nullptr;  // cool-down overlay, filled 1 to 0
    int index = -1;
    int index2 = -1;

  private:
    GamePanel& game_;
};

// A gift button: a tap chooses the gift (sent with the next seat tap) and
// starts the same 5-second cool-down.
class GiftItemInGame : public ui::Button {
  public:
    GiftItemInGame(std::string name, GamePanel& game);
    void Build(const std::string& sprite, const std::string& text, int i);
    void Process();
    ui::Image* image = nullptr;
    ui::Image* buttonimage = nullptr;
    ui::Text* text = nullptr;
    int index = -1;

  private:
    GamePanel& game_;
};

// The match screen. In an online match the game server decides everything:
// GamePacketHandler follows its FT_GAME messages, seats the players, runs the
// phase table, shows deaths, revivals and reveals, builds the local player's
// action buttons and shows the result. The same screen draws the local
// pass-and-play match: the message and countdown routines, the seats and the
// state fields are public and do not touch the network, buttons arrive as a
// rules::View and taps leave through a match::MatchInput, so the screen does
// not know which kind of match it draws.
//
// The handler, the actions, the central message and countdown, and the chat
// live in separate source files (GamePacketHandler.cpp, GameActions.cpp,
// GameMessages.cpp, GameChat.cpp).
class GamePanel : public ui::Panel {
  public:
    using FPacket = FTServerCore::FPacket;
    static constexpr int kSeats = 10;

    GamePanel(std::unique_ptr<match::MatchHost> host, const economy::ContentTables& tables);
    ~GamePanel() override;

    // What the match reaches of the rest of the client.
    match::MatchHost& host() const { return host_; }
    const economy::ContentTables& tables() const { return tables_; }

    // ---- seats
    std::array<PlayerFrame*, kSeats> players{};
    // The seat, or none for a number outside the table.
    PlayerFrame* Seat(int seat) const;
    // Draws the seats' values of the model (only what changed).
    void DrawSeat(int seat);
    void DrawSeats();
    // The own role's line from the model: hidden before the deal and in
    // local play.
    void DrawSelfLine();

    // ---- match state: the model the online match and local play write
    match::OnlineMatch model;
    bool isMuted = true;
    bool isForceMuted = false;
    int32_t selectedGift = -1;
    std::vector<ui::Image*> changeColorItems;
    int32_t lastColor = 0;
    // Chat layout state (the on-screen keyboard).
    bool lastChatStatusOpen = false;
    float lastChatFullHeight = -1;

    // ---- screen elements
    ui::Text* midNotice = nullptr;
    ui::Text* midCounter = nullptr;
    ui::Text* midClass = nullptr;
    // The countdown's bar under the figures: it empties with the time left.
    ui::Image* timerTrack = nullptr;
    ui::Image* timerBar = nullptr;
    // The player's own role, camp and goal (online only: at a passed phone
    // it would tell every role to the table).
    ui::Image* selfPlate = nullptr;
    ui::Text* selfLine = nullptr;
    ui::Button* exitButton = nullptr;  // node btnE: BackButton2
    ui::Button* btnCode = nullptr;
    ui::Text* txtCode = nullptr;
    ui::Button* btnInvite = nullptr;
    ui::Button* btnRoles = nullptr;
    ui::Button* btnGameSettings = nullptr;
    ui::Image* barCoin = nullptr;
    ui::Text* txtCoin = nullptr;  // the child text of barCoin
    ui::Button* btnSkip = nullptr;
    ui::Button* btnKill = nullptr;
    ui::Node* skipPanel = nullptr;
    std::array<ui::Image*, kSeats> skipVotes{};
    ui::Node* ExitPanel = nullptr;
    services::LanguageLabel* exitQuestion =
        nullptr;  // txtExit: the match's or local play's question
    ui::Image* MicDisable = nullptr;
    ui::Button* micButton = nullptr;     // node btnM2: MuteButton
    ui::Button* btnEmotePage = nullptr;  // OpenEmotePage
    ui::Button* btnGiftPage = nullptr;   // OpenGiftPage
    ui::Node* BottomFrameOnline = nullptr;
    ui::Node* BottomFrameLocal = nullptr;
    ui::Node* BottomLeft = nullptr;
    ui::Node* BottomRight = nullptr;
    ui::Image* bottomFrameImage = nullptr;
    ui::Node* ChatView = nullptr;
    ui::ScrollList* EmoteView = nullptr;
    ui::ScrollList* GiftView = nullptr;
    ui::ScrollList* chatScroll = nullptr;
    ui::Text* chatLog = nullptr;  // node testBottomPanel: the chat lines
    ui::TextInput* chatInput = nullptr;
    ui::Node* EmoteGroupView = nullptr;
    ui::Node* GiftGroupView = nullptr;
    std::vector<EmoteItemInGame*> Emotes;
    std::vector<GiftItemInGame*> Gifts;

    // Side panels and pop-ups of the match screen (children of it).
    RolePanel* RolesPanel = nullptr;
    PopUpGameSettingsPanel* popUpGameSettingsPanel = nullptr;
    PopUpReportPanel* popUpReportPanel = nullptr;
    PopUpGameEndPanel* popUpGameEndPanel = nullptr;
    PopUpGameEndPanel* popUpGameEndRankPanel = nullptr;
    // Pop-ups other parts of the client bring (profile, friend request).
    ui::Panel* popUpProfilePanel = nullptr;
    ui::Panel* popUpFriendReqPanel = nullptr;

    // Running animations of the central message and the countdown.
    engine::TweenPtr tweenMid;
    engine::TweenPtr tweenTimer;
    engine::TweenPtr tweenChatOpacity;
    engine::TweenPtr tweenCoin;

    // ---- sounds (clip ids)
    std::string audioConnect = "audioConnect", audioDisconnect = "audioDisconnect";
    std::string audioTombKill = "audioTombKill", audioTombHang = "audioTombHang";
    std::string audioGhost = "audioGhost", audioEros = "audioEros", audioLegend = "audioLegend";
    std::string audioHealer = "audioHealer", audioSorcerer = "audioSorcerer";
    std::string audioCaptive = "audioCaptive", audioLeader = "audioLeader";
    std::string audioTourLeader = "audioTourLeader", audioTourVote = "audioTourVote";
    std::string audioTourDark = "audioTourDark", audioTourInDark = "audioTourInDark";
    std::string audioTourBright = "audioTourBright", audioTourDefend = "audioTourDefend";
    std::string audioWinGood = "audioWinGood", audioWinEvil = "audioWinEvil";
    std::string audioWinPolitican = "audioWinPolitican";
    std::string audioLastThreeSec = "audioLastThreeSec";
    std::string audioEmote = "audioEmote", audioGift = "audioGift";
    std::string audioMicOn = "audioMicOn", audioMicOff = "audioMicOff";
    std::string audioBtnMain = "audioBtnMain", audioBtnGame = "audioBtnGame";

    // ---- what the voice layer and the rest of the client provide. Every
    // entry is optional: an empty one is skipped, so the match runs without
    // voice and without the pop-ups other parts bring.
    struct VoiceLinks {
        // GAME_MYINFO: channel id, display name (nick + seat), unique name
        // (nick + "-" + nick queue).
        std::function<void(const std::string&, const std::string&, const std::string&)>
            loginToVoiceService;
        // Leaving a match: log out and restart the voice client.
        std::function<void()> logoutAndRestart;
        // The room's voice flag from GAME_LOGIN.
        std::function<void(bool)> setVoiceChat;
        // Role 1 to 3 at role assignment: join the night channel now, or
        // mark it pending until the login completes.
        std::function<void()> joinNightChannel;
        // Mutes (true) or unmutes the microphone input.
        std::function<void(bool)> muteInput;
        // Transmit into the night channel (true) or the match channel.
        std::function<void(bool)> transmitNight;
        // Sends chat text into the speaking channel; false when it was not
        // sent because no text channel is connected (the voice layer then
        // shows the not-connected line itself).
        std::function<bool(const std::string&)> sendText;
    } voice;
    struct Links {
        // The custom room's password (the room reply keeps it).
        std::function<std::string()> roomPassword;
        // The local player's emote bar.
        std::function<std::vector<EmoteSlot>()> emoteSlots;
        // A seat's profile pop-up in place of the host's.
        std::function<void(PlayerFrame&)> openProfile;
    } links;
    // The host's profile pop-up for a seated player with an online profile.
    void OpenSeatProfile(int seat);
    // Where the taps go: the online match until another input takes over
    // (local play sets itself here when it prepares the table; the reset for
    // an online room takes the online match back).
    void SetInput(match::MatchInput* input);
    const match::MatchInput* Input() const { return input_; }
    // The online match's own steps behind its input: the Legend's kill
    // choice opens or closes; leaving drops the game socket and the voice.
    void ToggleKillChoice();
    void LeaveOnline();
    // The advertising wrapper (owned by the game manager).
    economy::AdsBuilder* adsBuilder = nullptr;

    // ---- protocol (GamePacketHandler.cpp)
    // Handles one FT_GAME message, the cursor after the category byte. A
    // truncated message or a seat, role or catalogue number outside its
    // table abandons the message there with one log line; what was applied
    // before stays.
    void GamePacketHandler(FPacket& p);

    // ---- room, leaving, colours (GamePanel.cpp)
    void PrepareRoomOnline(bool isRanked);
    void BackButton();
    void BackButton2();
    void ExitConfirm() { BackButton(); }
    void ExitCancel();
    void ChangeColorGame(BGColor color);
    void ChangeColorGame(int color);
    void ChangeBackColor(BGColor color) { ChangeColorGame(color); }
    void ChangeColorPurple() { ChangeColorGame(BGColor::Purple); }
    void ChangeColorGreen() { ChangeColorGame(BGColor::Green); }
    void ChangeColorBlack() { ChangeColorGame(BGColor::Black); }
    void ChangeColorGray() { ChangeColorGame(BGColor::Gray); }
    void ChangeColorAqua() { ChangeColorGame(BGColor::Aqua); }
    void ChangeAllFlagColors();
    void CopyCodeClipboard();
    void ShowInviteFriends();
    void OpenRoles();
    void OpenGameSettings();
    void PlaySound(const std::string& clip, bool loop);
    void StopSound();
    // The voice mute rules: the player's own toggle and the phase's force.
    void MuteButton();
    void MuteForce(bool mute);
    // Cancels every pending message, countdown and delayed action.
    void CancelMatchRoutines();

    // ---- actions and votes (GameActions.cpp)
    // What the online buttons depend on, from the state fields and the seats.
    match::OnlineTurn CurrentTurn() const;
    // Draws the buttons of a view: every seat's actions, the skip and kill
    // buttons. Local play and the online match both hand their views here.
    void ShowButtons(const rules::View& view);
    void ShowSeatButtons(int seat, const rules::SeatView& v);
    void PrepareActions();
    void CloseActions();
    void ActionSkip_Click();
    void ActionKill_Click();
    void SeatAction0(int seat);
    void SeatAction1(int seat);
    void SeatAction2(int seat);
    void SeatActionSkip(int seat);
    void ShowSkipVote(int voter);
    void HideSkipVote();
    // The messages the match sends on the game socket.
    void Vote(int vote1, int vote2);
    void Skip();
    void LegendKill(int playerID);
    void SendEmote(int index, int index2);
    void SendGift(int playerID, int gift);
    void SendReportPlayer(int playerID, const std::array<bool, 6>& causes);
    void SendChalice(int chalice);

    // ---- central message and countdown (GameMessages.cpp)
    void PanelDoubleMessage(const std::string& message1, const std::string& message2,
                            std::function<void()> action, float totalTime, float delay);
    void ChangePanelMessage(const std::string& message, float delay);
    void ChangePanelTimer(int32_t time, float delay);
    void DoActionWithDelay(std::function<void()> action, float delay);
    // The central message's steps without the wait.
    void ShowPanelMessageNow(const std::string& message);
    // The scheme the central message applies for the current state.
    BGColor SchemeForState() const;
    // Plays the model's steps: the messages and countdowns with the routines
    // above, a seat's fall or rise through the model when its time comes.
    void Play(const match::Steps& steps);
    // The clip of a match sound; none for None.
    const std::string* ClipOf(match::PhaseSound s) const;

    // ---- chat, emotes, gifts (GameChat.cpp)
    void SendChatMessage(const std::string& ignored);
    void SendChatMessage();
    // A line of the client's own (rich text) at the end of the chat.
    void AddChatPanel(const std::string& message);
    // Puts the model's chat lines not drawn yet into chatLog, after emptying
    // it when the chat was cleared.
    void DrawChat();
    // A received channel message as a chat line: the sender's display name
    // (nick + seat digit) in its seat colour when it matches that seat, then
    // the text exactly as typed.
    std::string ChatLine(const std::string& displayName, const std::string& text) const;
    void AddReceivedChat(const std::string& displayName, const std::string& text);
    // The seat whose shown name and number match a voice display name, or -1.
    int SeatOfDisplayName(const std::string& displayName) const;
    // `text` shown literally inside rich text, whatever tags it holds.
    static std::string NoParse(const std::string& text);
    void LoadGifts();
    void LoadEmotes();
    void OpenGiftPage();
    void OpenEmotePage();
    void CloseBottomPage();
    void SwitchToFullChat();
    void SwitchToMiniChat();
    // The coin bar's number.
    int32_t ShownCoins() const;
    void SetCoins(int32_t coins);
    void CountCoinsTo(int32_t coins);

    // ---- results (PopUpGameEndPanel.cpp)
    void ShowEndGamePanel(bool isWin, int32_t coin, int32_t exp, int32_t oldLevel, int32_t oldExp,
                          int32_t oldLevelExp, int32_t newLevel, int32_t newExp,
                          int32_t newLevelExp);
    void ShowEndGameRankPanel(bool isWin, int32_t coin, int32_t exp, int32_t oldLevel,
                              int32_t oldExp, int32_t oldLevelExp, int32_t newLevel, int32_t newExp,
                              int32_t newLevelExp, int32_t eloold, int32_t elonew, uint8_t rank);
    void DoubleReward();

    void FixedUpdate() override;

  private:
    friend class PlayerFrame;
    void Build();
    void BuildBottom();
    void BuildPopUps();
    void OpenSelf();
    // The handlers of the game messages, one per message (GamePacketHandler.cpp).
    struct Messages;
    void ForceMuteForTour();

    std::unique_ptr<match::MatchHost> ownHost_;
    match::MatchHost& host_;
    const economy::ContentTables& tables_;
    // How much of the model's chat chatLog shows: its lines and its clears.
    size_t chatDrawn_ = 0;
    uint32_t chatClears_ = 0;
    engine::Routines::Handle exitLock_ = 0;
    std::unique_ptr<match::MatchInput> online_;
    match::MatchInput* input_ = nullptr;
};
