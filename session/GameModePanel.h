#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Routines.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "net/FPacket.h"
#include "session/LobbyContext.h"

class VoiceSession;

// A horizontal list of options that settles on whole entries; activeNum is
// the entry it rests on. The two arrows step one entry either way.
class SnapOptionList : public ui::Node {
  public:
    SnapOptionList(std::string name, const std::vector<std::string>& entries);
    // Rests on entry i (clamped to the entries).
    void Select(int i);
    int activeNum = 0;
    ui::ScrollList* list = nullptr;
    ui::Button* btnPrev = nullptr;
    ui::Button* btnNext = nullptr;
};

// Where a signed-in player asks for a match: normal, ranked (from level 15),
// a custom room created or joined with its code, or a match on this phone.
// The room reply that follows is the RoomPacketHandler's.
class GameModePanel : public ui::Panel {
  public:
    // Coin stakes of the normal and ranked option lists, and the options of a
    // created room; the request carries only the index.
    static const std::vector<std::string> kNormalOptions;
    static const std::vector<std::string> kRankedOptions;
    static const std::vector<std::string> kCustomOptions;

    // `voice`: the voice chat a room request waits for.
    GameModePanel(const LobbyContext& lobby, VoiceSession& voice);
    void OnShow() override;
    void OnHide() override;

    // ---- option panels
    void NormalClick();
    void RankedClick();
    void CustomClick();
    void CreateCustomClick();
    void JoinCustomClick();
    void CloseFilter();
    // ---- requests
    void FindGame();
    void FindRankedGame();
    void CreateGame();
    void JoinGame(const std::string& text);
    // ---- the rest
    // Back to the main menu, the option overlay closed; the device's back key
    // does the same.
    void BackClick();
    void OpenLeaderBoard();
    // A match on this phone, passed around the table: startLocalGame.
    void LocalGame();
    // The kept matches (replayRows), newest first; a row watches its match.
    void ReplaysClick();
    void ChangeGameModeLanguage(int _lang);
    void CheckMicPermission();
    void NotReady();
    void NotAvailable();

    // After a refusal of a custom join: the code is emptied and may be sent again.
    void ResetJoin();
    // Places 1 to 3 of the ranking.
    void SetPodium(int place, const std::string& name, std::int32_t points);

    bool isVoiceChat() const { return isVoiceChat_; }
    // Also shows the choice on the voice-or-text buttons of every option panel.
    void SetVoiceChat(bool on);

    ui::Button* btnNormal = nullptr;
    ui::Button* btnRanked = nullptr;
    ui::Button* btnLobby = nullptr;
    ui::Button* btnFace = nullptr;
    ui::Button* btnReplays = nullptr;
    ui::Button* btnBack = nullptr;
    ui::Button* btnOpenLeaderBoard = nullptr;
    ui::Node* FilterPanel = nullptr;
    ui::Node* FilterNormal = nullptr;
    ui::Node* FilterRanked = nullptr;
    ui::Node* FilterCustom = nullptr;
    ui::Node* FilterCustomCreate = nullptr;
    ui::Node* FilterCustomJoin = nullptr;
    ui::Node* FilterReplays = nullptr;
    ui::ScrollList* replayList = nullptr;
    ui::Node* txtNoReplays = nullptr;
    // The voice-or-text choice of each option panel: btnVoice and btnText.
    ui::Node* FilterNormalVoice = nullptr;
    ui::Node* FilterRankedVoice = nullptr;
    ui::Node* FilterCustomVoice = nullptr;
    SnapOptionList* normalOptions = nullptr;
    SnapOptionList* rankedOptions = nullptr;
    SnapOptionList* customOptions = nullptr;
    ui::TextInput* inputRoomCode = nullptr;
    ui::Button* btnFindGame = nullptr;
    ui::Button* btnFindRankedGame = nullptr;
    ui::Button* btnCreateGame = nullptr;
    ui::Button* btnJoinGame = nullptr;
    ui::Text* txtFindGame = nullptr;
    ui::Dropdown* LanguageList = nullptr;
    ui::Text* txRankName1 = nullptr;
    ui::Text* txRankName2 = nullptr;
    ui::Text* txRankName3 = nullptr;
    ui::Text* txRankPoint1 = nullptr;
    ui::Text* txRankPoint2 = nullptr;
    ui::Text* txRankPoint3 = nullptr;
    ui::Node* popRequestMicPermission = nullptr;
    std::int32_t LastNum = 0;
    // The voice chat a request waits for; none: the one given at construction.
    VoiceSession* voiceSession = nullptr;
    // Leaves the lobby for local play; only the client can, so it sets this
    // when it registers the screen.
    std::function<void()> startLocalGame;
    // The kept matches as (name, label) and the way to watch one; the client
    // sets both, since the records live with local play.
    std::function<std::vector<std::pair<std::string, std::string>>()> replayRows;
    std::function<void(const std::string&)> watchReplay;

  private:
    ui::Node& BuildFilter(const char* name);
    void StakeCaption(ui::Node& panel);
    ui::Node& BuildVoiceChoice(ui::Node& parent, const char* name);
    ui::Button& BuildSend(ui::Node& parent, const char* name, const char* key);
    void ShowFilter(ui::Node* panel);
    // Sends once the voice service is signed out, polling every 0.2 s.
    void DelayedSend(const FTServerCore::FPacket& p);
    void ShowVoiceChoice();
    void Searching();

    LobbyContext lobby_;
    VoiceSession& voice_;
    bool isVoiceChat_ = false;
    std::vector<std::pair<ui::Button*, ui::Button*>> voiceChoices_;  // voice, text
    engine::Routines::Handle sendRoutine_ = 0;
};
