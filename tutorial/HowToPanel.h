#pragma once
#include <array>
#include <functional>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

class TutorialGamePanel;
namespace services {
class LanguageManager;
}

// The head the tutorial's lobby screens share: the screen's ground, its
// title and the back button.
void BuildTutorialHead(ui::Node& screen, services::LanguageManager& lang, const char* titleKey,
                       std::function<void()> back);

// The how-to screen: one start button per part of the tutorial, each with a
// completion mark, and the how-to-play page. A part opens the tutorial table
// and starts there.
class HowToPanel : public ui::Panel {
  public:
    HowToPanel(const LobbyContext& lobby, TutorialGamePanel& tutorial);
    void OnShow() override;
    // 0: the three parts in a row; 1 roles, 2 tours, 3 buttons.
    void PlayTutorial(int tutorialNum);
    // Shows or hides the completion marks (nothing in the client asks: the
    // marks stay as the screen was made).
    void UpdateTutorial(bool c1, bool c2, bool c3);
    void BackClick();

    ui::Button* btnTutorialRoles = nullptr;
    ui::Button* btnTutorialTours = nullptr;
    ui::Button* btnTutorialButtons = nullptr;
    ui::Image* Complete1 = nullptr;
    ui::Image* Complete2 = nullptr;
    ui::Image* Complete3 = nullptr;
    ui::Button* btnHowToPlay = nullptr;

  private:
    LobbyContext lobby_;
    TutorialGamePanel& tutorial_;
};
