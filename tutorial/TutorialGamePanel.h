#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "match/GamePanel.h"
#include "session/LobbyContext.h"

class PlayerFrame;
class PopUpGameTutorial;

// The tutorial: a fake table with scripted players on which the three parts
// run as fixed scripts of numbered steps (roles, tours, buttons). Nothing here
// follows the match rules: every reaction of the table is written out in the
// scripts (TutorialScripts.cpp). The overlay explains each step and points at
// the one control the script waits for; a tap on anything else finds the
// script not waiting for it and changes nothing.
//
// Leaving in the middle (the back key, the exit button) cancels every
// announcement, animation and wait of both the table and the overlay and
// goes back to the how-to screen.
class TutorialGamePanel : public ui::Panel {
  public:
    static constexpr int kSeats = 10;
    static constexpr int kLearnerCard = 10;  // tutPlayers' entry inside the overlay

    // `gamePanel`: the match screen, whose sound clips the table plays (none:
    // the table keeps its own names of them).
    TutorialGamePanel(const LobbyContext& lobby, GamePanel* gamePanel);
    void OnShow() override;
    void OnHide() override;

    // 0: the three parts in a row; 1 roles, 2 tours, 3 buttons; else nothing.
    void PlayTutorial(int tutNum);
    void Skip();
    void SelectMask(bool isMan);
    void SelectMask();
    void ClickFrame1();
    // A seat's demonstration button (`btnOne[seat]`) or the skip button (-1).
    void ActionRoleOne(int seat);
    void ActionTourOne(int seat);
    void ActionRoleTwoFirst();
    void ActionRoleTwoSecond();
    void ActionRoleKill();
    // The buttons tutorial's pointed-at controls; `control` says which one was
    // pressed, and only the one the current step shows continues.
    enum class Control { Mute, Chat, Role, Emote, Gift, GiftSend, GiftCard, ProfileCard, Close };
    void Pressed(Control control);
    void SkipButtons();
    // The gift demonstration's flight has reached the card.
    void GiftLanded();
    void TutorialDone();
    void CreatePlayer(int num, int mask);
    void ChangeBackColor(BGColor color);
    // The learner leaves: nothing of the part keeps running.
    void Leave();

    // What the script waits for now.
    enum class Await {
        None,
        Continue,  // the continue hint (Skip)
        Mask,
        Card,          // roles step 2: the large card
        Ghost,         // seat 1
        Hand,          // seat 2's pair
        LegendKill,    // the kill button
        LegendTarget,  // seat 2
        Stalk,         // seat 3
        Revive,        // seat 1
        Love,          // seat 1, then seat 3
        Heal,          // seat 1
        Vote,          // seat 1 (tours)
        DefenceSkip,   // the skip button (tours)
        Control,       // the buttons tutorial's control of the step
        Busy,          // an announcement or a demonstration plays
    };
    Await awaiting() const { return await_; }

    PopUpGameTutorial* popUpGameTutorial = nullptr;
    std::array<PlayerFrame*, kSeats + 1> tutPlayers{};
    std::array<std::string, kSeats + 1> playerNames{"Quorvixer", "Player1", "Player2",  "Player3",
                                                    "Player4",   "Player5", "Player6",  "Player7",
                                                    "Player8",   "Player9", "Quorvixer"};
    std::array<int, 16> roleStep{0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 10};
    std::array<int, 6> tourStep{0, 0, 0, 0, 0, 0};
    int curStep = 0;
    std::uint8_t tutorialType = 0;
    bool isPlayAll = false;
    bool tutErosFirstDone = false;
    GamePanel* gamePanel = nullptr;
    ui::Text* midNotice = nullptr;
    ui::Image* midArea = nullptr;
    ui::Image* botArea = nullptr;
    ui::Image* btn1 = nullptr;
    ui::Image* btn2 = nullptr;
    ui::Image* btn3 = nullptr;
    ui::Image* btnM = nullptr;
    ui::Image* btnS = nullptr;
    ui::Button* btnE = nullptr;

    // ---- sounds (clip ids; taken from the match screen when it is there)
    std::string audioTourDark = "audioTourDark", audioTourBright = "audioTourBright";
    std::string audioTombKill = "audioTombKill", audioTombHang = "audioTombHang";
    std::string audioCaptive = "audioCaptive", audioLegend = "audioLegend";
    std::string audioSorcerer = "audioSorcerer", audioEros = "audioEros";
    std::string audioHealer = "audioHealer", audioLeader = "audioLeader";
    std::string audioTourLeader = "audioTourLeader", audioTourVote = "audioTourVote";
    std::string audioTourDefend = "audioTourDefend";
    void PlaySound(const std::string& clip, bool loop);
    void StopSound();

    // The language's text of a key, with the values for its {0}, {1}.
    std::string Text(const std::string& key, const std::vector<std::string>& par = {}) const;
    // "TUTORIAL_ROLES_" and the step in (at least) two digits.
    static std::string StepKey(const char* prefix, int step);

  private:
    void Build();
    void PrepareGameRoom();
    void TakeSounds();
    // The central message: it shrinks away, takes the text and grows back.
    void ShowMid(const std::string& message);
    // The scripted announcements (the overlay hidden meanwhile).
    void Announce(BGColor color, const std::string& message, std::function<void()> func);
    void Announce2(BGColor color, const std::string& message, const std::string& message2,
                   std::function<void()> func);
    void Announce2Func(BGColor color, const std::string& message, const std::string& message2,
                       std::function<void()> messagefunc, std::function<void()> func);
    // A step of a part: curStep, the overlay's text, picture and cards.
    void ShowRoleStep(int n, bool hideButtons);
    void ShowTourStep(int n);
    void StartRoles();
    void StartTours();
    void StartButtons();
    void SkipRoles();
    void SkipTours();
    // The buttons tutorial's step `curStep` after its text is up.
    void ShowButtonsStep();
    // A seat's vote marks, from the voters first..last.
    void VotesOn(int seat, int first, int last);
    void HideAllVotes();
    // The night's opening and the day's answer of a role's demonstration.
    void Night(int seat, const char* roleKey, std::function<void()> showButtons);
    void Day(const std::string& message2, std::function<void()> effect, int nextStep,
             std::function<void()> after = {});
    // Waits for `what`; `control` is the buttons tutorial's control of the step.
    void AwaitFor(Await what);

    LobbyContext lobby_;
    // The table's own backdrop, which the colour scheme tints: the lobby's
    // scene stays behind every lobby screen, this one included.
    ui::Image* background_ = nullptr;
    Await await_ = Await::None;
    Control control_ = Control::Mute;
};
