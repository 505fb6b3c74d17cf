#pragma once
#include "local/LocalTable.h"
#include "match/MatchInput.h"

namespace match {
class MatchHost;
}
class GamePanel;
class LocalGame;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui

// The shared match screen as the local engine's table: seats are the
// screen's PlayerFrames, messages its central message and countdown. It also
// gives the screen the local bottom bar's start and add-time buttons, and is
// the screen's input while a local match is on, routing its seat, skip and
// kill taps to the engine.
class GamePanelTable : public local::LocalTable, public match::MatchInput {
  public:
    explicit GamePanelTable(GamePanel& panel);
    // Routes the screen's local taps and buttons to `game`.
    void Connect(LocalGame& game);

    void PrepareRoomOffline() override;
    bool StillLocal() const override;
    void SetMatchState(bool started, int tour, bool night, bool leaderChooseTour) override;
    void SetTurn(int actingRole, bool killing) override;
    void SeatPlayer(int s, const std::string& nick, int mask) override;
    void ShowAddButton(int s, bool shown) override;
    void KillPlayer(int s, bool dead) override;
    void ShowLeader(int s, bool on) override;
    void ShowVote(int s, int voter) override;
    void HideVote(int s) override;
    void ShowLove(int s, bool on) override;
    void LocalShowSide(int s, bool shown, int role) override;
    void LocalShowRole(int s, int role) override;
    void FrontClick(int s) override;
    void SetActions(int s, const rules::SeatView& v) override;
    std::string GetName(int s, bool withColor) const override;
    void CloseActions() override;
    void ShowTurnOf(int s) override;
    void ShowSkip(bool shown) override;
    void ShowKill(bool shown) override;
    void ShowAddSecond(bool shown) override;
    void ShowStartButton(bool shown) override;
    void ChangeAllFlagColors() override;
    void ShowSkipVote(int voter) override;
    void HideSkipVote() override;
    void PlaySteps(const match::Steps& steps) override;
    void StopSound() override;
    void Play(local::Sound clip) override;
    void ChangeColorGray() override;
    void OpenMatch() override;

    // ---- the screen's taps
    void Vote(int vote1, int vote2) override;
    void LegendKill(int seat) override;
    void Skip() override;
    void Kill() override;
    void ActionsClosed() override;
    void Leave() override {}
    const char* LeaveQuestion() const override;

    ui::Button* LocalStartButton = nullptr;
    ui::Button* LocalAddSecondButton = nullptr;
    // Whose turn it is while a private view is open, over the bar's buttons.
    ui::Image* turnPlate = nullptr;
    ui::Text* turnLine = nullptr;

  private:
    match::MatchHost& host_;
    GamePanel& panel_;
    LocalGame* game_ = nullptr;
};
