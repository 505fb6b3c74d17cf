#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/Engine.h"
#include "engine/ui/Node.h"
#include "engine/ui/Widgets.h"
#include "match/MatchView.h"
#include "ui/Theme.h"

namespace economy {
class ContentTables;
}
class GamePanel;

// One seat at the match table: a two-sided card showing one player. The front
// shows the mask (or the tomb when dead), the frame and background, the name
// in the seat colour and the small markers (leader, votes, lovers, last gift,
// speaking); the back shows a role card. The online match, the local match
// and the tutorial all use it; `isOffline` marks a seat of the local match.
//
// The named parts are direct children of the seat node, so a seat is
// addressed as players/N/txtName, players/N/btnAction0 and so on. The two
// sides are drawn as FrontSide and BackSide; while the back shows, BackSide
// lies over the front parts.
//
// Catalogue numbers (mask, tomb, frame, gift, emote, role) outside their
// tables are not shown: the element keeps its previous picture.
class PlayerFrame : public ui::Node {
  public:
    static constexpr int kVoteSlots = 10;
    // The seat's size and its vote marks, in the seat's own units: the marks
    // run in one column beside the card, on the side facing the table's
    // middle (right of an even seat, left of an odd one).
    static constexpr ui::Vec2 kSeatSize{250, 330};
    static constexpr float kVoteMark = 31;
    static constexpr float kVoteStep = 32;
    static constexpr float kVoteTop = 144;
    static constexpr float kVoteColumnX = kSeatSize.x / 2 + 4 + kVoteMark / 2;
    // The name keeps to one line of its plate: it shrinks from kNameFont down
    // to kNameFloor, and what is still too long is cut with an ellipsis.
    static constexpr float kNameFont = 30;
    static constexpr float kNameFloor = 22;
    static constexpr float kRoleFont = 28;

    PlayerFrame(std::string name, engine::Engine& engine, const economy::ContentTables& tables,
                GamePanel* owner, int seat);
    ~PlayerFrame() override;

    // ---- widgets, in the order the seat declares them
    ui::Image* FrontSide = nullptr;
    ui::Image* BackSide = nullptr;
    ui::Image* Empty = nullptr;
    ui::Button* EmptyAdd = nullptr;  // local mode: Action_NewPlayer
    ui::Image* FrameDCDie = nullptr;
    ui::Image* imgDC = nullptr;
    ui::Node* EmptyMid = nullptr;
    ui::Text* txtName = nullptr;
    ui::Image* namePlate = nullptr;  // behind the name
    ui::Image* seatBadge = nullptr;  // the seat's number on its colour
    ui::Text* txtSeat = nullptr;
    ui::Node* leaderMark = nullptr;  // the leader's ring and the plate under MidFlag
    ui::Image* MidFlag = nullptr;
    ui::Image* LeftFlag = nullptr;
    ui::Image* RightFlag = nullptr;
    ui::Image* imgPlayerColor = nullptr;
    ui::Button* btnAction0 = nullptr;
    ui::Button* btnAction1 = nullptr;
    ui::Button* btnAction2 = nullptr;
    ui::Node* btnTwo = nullptr;
    ui::Text* txtAction0 = nullptr;
    ui::Text* txtAction1 = nullptr;
    ui::Text* txtAction2 = nullptr;
    // Each mark holds the voter's number as its child text txtVoter.
    std::array<ui::Image*, kVoteSlots> Votes{};
    ui::Image* emptyMark = nullptr;  // the hourglass of an empty seat, on the Empty overlay
    ui::Image* MaskArea3D = nullptr;
    ui::Image* EmoteArea = nullptr;
    ui::Image* roleCard = nullptr;
    ui::Image* backShade = nullptr;  // over a dead player's card
    ui::Image* rolePlate = nullptr;  // the role's name under its card, on the back
    ui::Text* txtRole = nullptr;
    ui::Image* frameBG = nullptr;
    ui::Image* frameOut = nullptr;
    ui::Image* speaker = nullptr;
    ui::Button* btnFront = nullptr;    // FrontClick(true)
    ui::Button* btnBack = nullptr;     // BackClick(true)
    ui::Button* btnProfile = nullptr;  // ProfileClick
    std::string imgVoteTick = "imgVoteTick";
    std::string imgLeaderVoteTick = "imgLeaderVoteTick";
    std::string imgLeader = "imgLeader";
    // The seat's voice participant; none until the voice layer binds one.
    void* participant = nullptr;

    // ---- state
    int32_t playerID = -1;
    ui::Color playerColor = ui::theme().color.seatStrip;
    bool isDead = true;
    bool isFront = true;
    bool isLeader = false;
    uint8_t LastMask = 0, LastFrame = 0, LastBG = 0, LastTomb = 0;
    int32_t BackClass = -1;
    int32_t Level = 0, CurExp = 0, LevelExp = 0;
    uint8_t Rank = 0, BestRole = 0;
    int16_t WinRatio = 0;
    uint8_t LastVote = 0;
    bool isOffline = false;
    bool isShowedLocalActionPage = false;
    bool isConnected = false;
    std::string audioTurnCard = "audioTurnCard";
    int32_t nickQueue = 0;
    uint8_t ShowRank = 0;
    std::string About;
    ui::Vec2 vec1, vec2;

    int seat() const { return seat_; }
    // Black or white, whichever reads on `back` (a number on a seat colour).
    static ui::Color InkOn(ui::Color back);

    // ---- filling and state
    // Draws the seat's value: only what changed since the last drawing, so a
    // redraw of an unchanged seat does nothing and animations run once.
    void Draw(const match::SeatValue& v);
    void ResetState(bool offline);
    // Seats the player the card describes and opens the frame.
    void ShowCard(const match::SeatCard& card);
    void ChangeName(const std::string& name, int32_t nickqueue, bool isModerator);
    void ChangeColor(int color);
    void ChangeLevel(int32_t level) { Level = level; }
    void ChangeExperience(int32_t exp, int32_t lvexp) {
        CurExp = exp;
        LevelExp = lvexp;
    }
    void ChangeRank(uint8_t rank) { Rank = rank; }
    void ChangeBestRole(uint8_t role) { BestRole = role; }
    void ChangeWinRatio(int16_t ratio) { WinRatio = ratio; }
    void OpenFrame(bool open);
    void ShowColor(bool state);
    void KillPlayer(bool state);
    void Disconnected(bool v);
    void ShowLeader(bool state);
    void ShowVote(bool state);
    // One more marker, in the voter's seat colour.
    void ShowVote(int voter);
    void HideVote();
    void ShowLove(bool state);
    void ShowDemon(bool state);
    void ShowRole(int role);
    void ShowSide(int role);
    void HideRole();
    void HideSide();
    void ShowMask3D(int num);
    void ShowTomb();
    void ShowFrame(int frameNum, int bgNum);
    void HideMask();
    void HideFrame() { ShowFrame(0, 0); }
    void HideGift();
    void ShowGift(int num);
    // The gift flies from the sender's seat to this one.
    void ShowGift(int num, PlayerFrame& sender);
    void ShowEmote(int pack, int index);
    void ShowMask(int) {}
    void Speaking(bool state);
    // The name without the moderator marks; coloured in the seat colour when
    // asked (empty for an empty seat).
    std::string GetName(bool withColor) const;

    // ---- taps
    void FrontClick(bool playSound);
    void BackClick(bool playSound);
    void ForceFrontClick();
    void ForceBackClick();
    void ProfileClick();
    void Action0_Click();
    void Action1_Click();
    void Action2_Click();
    void ActionSkip_Click();
    void Action_NewPlayer();

    // Hides the four action buttons.
    void HideActions();
    // The label of action button 0, 1 or 2, on one line of its button.
    void SetActionLabel(int button, const std::string& text);

    // The seat's centre on the canvas.
    ui::Vec2 WorldCentre() const;

  private:
    // Local play's reveals, drawn from the seat's value.
    void LocalShowSide(bool state);
    void LocalShowRole();
    void TurnTo(bool front, bool playSound);
    // The back's card picture and the name written under it (empty: none).
    void ShowCardFace(const std::string& sprite, const std::string& name);
    // The side card of a camp (good: Cosmos) with the camp's name.
    void ShowCampCard(bool good);
    // The name's colour, on the light plate where that colour needs it.
    void ShowNameInk(ui::Color ink, bool lightPlate);
    // The middle flag: the leader's mark, with a tick once the seat voted.
    void ShowMidFlag(bool leader, bool voted);
    void FadeSpeaker(float to);

    engine::Engine& engine_;
    const economy::ContentTables& tables_;
    GamePanel* owner_;
    int seat_;
    std::string plainName_;
    match::SeatValue shown_;  // the value last drawn
    engine::TweenPtr turnTween_;
};
