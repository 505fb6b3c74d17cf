#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

class PlayerFrame;
class TutorialGamePanel;
namespace services {
class LanguageManager;
}
namespace economy {
class ContentTables;
}

// The overlay of the tutorial table: the unrolling scroll with the step's
// text, the picture of the role being taught, the page of role cards, the
// mask choice, the learner's large card, copies of the match screen's action
// buttons and bottom controls, and the pointer on what to press next.
//
// The overlay only shows; every tap goes to its table (TutorialGamePanel),
// which alone knows whether the script waits for that tap. Its own face
// (btnContinue) answers only while the continue hint is shown.
//
// Positions of its parts are local to the overlay, which fills the canvas
// with its origin at the centre, and every part is anchored at its parent's
// centre: the pointer finds a target by adding local positions.
class PopUpGameTutorial : public ui::Panel {
  public:
    static constexpr int kSeats = 10;
    // The scroll's width closed and open; it keeps its height.
    static constexpr ui::Vec2 kScrollClosed{240, 380};
    static constexpr ui::Vec2 kScrollOpen{1000, 380};

    PopUpGameTutorial(engine::Engine& engine, services::LanguageManager& lang,
                      const economy::ContentTables& tables, TutorialGamePanel& table);
    void OnShow() override;
    void FixedUpdate() override;

    // ---- steps
    void Show(const std::string& message, int role, bool skippable, bool card);
    void HideAll();
    void HideButtons();
    void ShowPapirus(const std::string& message, bool skippable);
    void ChangePapirus(const std::string& message, bool skippable);
    void HidePapirus();
    void Skippable();
    void ShowRoleImg(int role);
    void HideRoleImg();
    void ChangeRoleImg(int role);
    void ShowCards();
    void HideCards();
    void ShowMaskPage();
    void HideMaskPage();
    void ShowFrame1();
    // The large card shows the Philosopher, turns back and closes; then `func`.
    void ClickFrame1(std::function<void()> func);
    // Slides the pointer from the overlay's centre to just below and right of
    // `target` (at the end of the frame, so a part placed this frame counts).
    void ClickAnimationAt(ui::Node& target);

    // ---- demonstration buttons
    void ShowGhostButtons();
    void ShowHandsButtons();
    void ShowLegendButton();
    void ShowLegendButtons();
    void ShowStalkerButtons();
    void ShowSorcererButtons();
    void ShowErosButtons();
    void ShowHealerButtons();
    void ShowVoteButtons(bool onlySecond);
    void ShowSkipButton();

    // ---- the buttons tutorial's controls
    void ShowBottom(ui::Node& control);
    void ShowChatDemo();
    void ShowGiftPage();
    void GiftButtonSend();
    void GiftFrameClick();
    void SendChat(const std::string& message);
    void ShowProfilePage();
    void SwitchToFullChat();
    void SwitchToMiniChat();

    // Ends whatever the overlay still animates or waits for and hides it.
    void Stop();

    // ---- parts
    ui::Button* btnContinue = nullptr;  // the overlay's own face
    ui::Image* Papirus = nullptr;
    ui::Text* PapirusText = nullptr;
    ui::Image* imgRole = nullptr;
    std::vector<std::string> imgRoles;
    ui::Node* cardsPage = nullptr;
    ui::Node* maskPage = nullptr;
    std::array<ui::Button*, 2> maskChoices{};
    ui::Node* frame1 = nullptr;
    ui::Button* frame1Button = nullptr;  // over the whole card, so the card's own parts take no tap
    ui::Node* profilePage = nullptr;
    ui::Text* profileName = nullptr;
    ui::Node* rolePage = nullptr;
    ui::Text* txtSkip = nullptr;
    ui::Image* clickAnim = nullptr;
    std::array<ui::Button*, kSeats> btnOne{};
    std::array<ui::Node*, kSeats> btnTwo{};
    ui::Button* btnKill = nullptr;
    ui::Button* btnSkip = nullptr;
    ui::Image* BottomChat = nullptr;
    ui::Text* txtMidFrame = nullptr;
    ui::TextInput* chatInput = nullptr;
    ui::Image* BottomGift = nullptr;
    ui::Button* giftButton = nullptr;  // the gift page's one gift
    ui::Button* BottomBtnRole = nullptr;
    ui::Button* BottomBtnGift = nullptr;
    ui::Button* BottomBtnEmote = nullptr;
    ui::Button* BottomBtnMute = nullptr;
    bool lastChatStatusOpen = false;
    engine::TweenPtr tweenChatOpacity;
    float lastChatFullHeight = -1;

    // What the pointer marks now; none while it is hidden.
    ui::Node* ClickTarget() const;
    // The seat widget on the large card (the table's entry 10).
    PlayerFrame* frame1Seat = nullptr;

  private:
    void Build();
    void BuildSeatButtons();
    void BuildBottom();
    void BuildPages();
    // Closes the scroll and the picture, then names `buttons` with the text
    // of `key`, shows them and points at the first.
    void ShowSeatButtons(const std::vector<int>& seats, const char* key,
                         const std::vector<int>& usable);
    void SizeScroll(ui::Vec2 to, std::function<void()> done);
    void OpenScroll(const std::string& message, bool skippable);
    // A node's position as the pointer adds it up: local positions up to the
    // overlay.
    ui::Vec2 SumToOverlay(const ui::Node& n) const;

    services::LanguageManager& lang_;
    const economy::ContentTables& tables_;
    TutorialGamePanel& table_;
    ui::Node* clickTarget_ = nullptr;
    ui::Image* giftFlight_ = nullptr;
    engine::TweenPtr scrollTween_, roleTween_, cardsTween_, maskTween_, pointerTween_;
    engine::Routines::Handle skipWait_ = 0;
};
