/*
 * Lays out a menu of tutorial parts and hands the chosen one to the tutorial table. The widgets
 * are made once in the constructor, and showing the screen only replays the slide-in of the three
 * part buttons. Each start button ends in PlayTutorial, which opens the table and then starts the
 * part there. BuildTutorialHead also serves the information screen.
 */
#include "tutorial/HowToPanel.h"

#include <string>
#include <utility>

#include "engine/Engine.h"
#include "services/LanguageLabel.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "tutorial/PopUpHowToPlay.h"
#include "tutorial/TutorialGamePanel.h"
#include "ui/Factories.h"
#include "ui/Theme.h"

void BuildTutorialHead(ui::Node& screen, services::LanguageManager& lang, const char* titleKey,
                       std::function<void()> back) {
    ui::BuildScreenTop(screen, lang, titleKey, 700, std::move(back));
}

namespace {
constexpr float kSlide = 1080;
constexpr double kSlideSeconds = 0.25;
}  // namespace

HowToPanel::HowToPanel(const LobbyContext& lobby, TutorialGamePanel& tutorial)
    : ui::Panel("howToPanel", lobby.engine), lobby_(lobby), tutorial_(tutorial) {
    const auto& t = ui::theme();
    auto& lang = lobby.language;
    BuildTutorialHead(*this, lang, "IDS_HOWTOPLAY", [this] { BackClick(); });
    auto& intro = ui::MakeLabel(*this, "txtIntro", lang, "IDS_TUTORIAL_INTRO", t.font.caption,
                                {900, 200}, {0, 560});
    intro.color = t.color.textOnDark;

    // Each start button is a row of its own, its mark on its right.
    auto start = [&](const char* name, const char* key, float y, int part,
                     ui::Image*& mark) -> ui::Button* {
        auto& b = ui::MakeButton(*this, name, lang, key, {0, y}, {760, 170});
        // The part number is captured by value because the press comes long after this lambda has
        // returned.
        b.AddListener([this, part] { PlayTutorial(part); });
        // mark refers to the member pointer passed in, so this line is what fills Complete1 to
        // Complete3.
        mark = &b.Add<ui::Image>("Complete" + std::to_string(part), "imgVoteTic");
        mark->size = {90, 90};
        mark->position = {300, 0};
        mark->preserveAspect = true;
        mark->SetActive(false);
        return &b;
    };
    btnTutorialRoles = start("btnTutorialRoles", "IDS_TUTORIALROLES", 260, 1, Complete1);
    btnTutorialTours = start("btnTutorialTours", "IDS_TUTORIALTOURS", 40, 2, Complete2);
    btnTutorialButtons = start("btnTutorialButtons", "IDS_TUTORIALBUTTONS", -180, 3, Complete3);
    // The three in a row, as a new player is offered them.
    ui::MakeButton(*this, "btnTutorialAll", lang, "IDS_TUTORIALALL", {0, -420}, {760, 130},
                   t.buttonSmall)
        .AddListener([this] { PlayTutorial(0); });
    btnHowToPlay = &ui::MakeButton(*this, "btnHowToPlay", lang, "IDS_HOWTOPLAY", {0, -640},
                                   {600, 130}, t.buttonSmall);
    btnHowToPlay->AddListener([this] { lobby_.navigator.ShowPopUp<PopUpHowToPlay>(); });
    lobby.navigator.SetBackKey(*this, [this] { BackClick(); });
}

void HowToPanel::OnShow() {
    auto& tw = engine().tweens();
    double delay = 0.1;
    for (ui::Button* b : {btnTutorialRoles, btnTutorialTours, btnTutorialButtons}) {
        // Reopening during a slide would otherwise leave two tweens moving the same x.
        tw.KillTarget(*b);
        b->position.x = kSlide;
        // Delays of 0.1, 0.2 and 0.3 s stagger the rows, so the last one settles at 0.55 s.
        Own(tw.MoveX(*b, 0, kSlideSeconds))->SetDelay(delay);
        delay += 0.1;
    }
}

void HowToPanel::PlayTutorial(int tutorialNum) {
    // The table panel is opened before the part starts, so the part begins on a panel already on
    // screen.
    lobby_.navigator.OpenPanel(&tutorial_, false);
    tutorial_.PlayTutorial(tutorialNum);
}

void HowToPanel::UpdateTutorial(bool c1, bool c2, bool c3) {
    Complete1->SetActive(c1);
    Complete2->SetActive(c2);
    Complete3->SetActive(c3);
}

void HowToPanel::BackClick() {
    lobby_.navigator.Back<MainPanel>();
}
