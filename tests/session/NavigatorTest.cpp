#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Panel.h"
#include "services/LanguageManager.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "session/Sounds.h"
#include "ui/PopUpNoticePanel.h"

// Complete and registered only in NavigatorFarScreen.cpp.
class FarScreen;
ui::Panel& BuildFarScreen(engine::Engine& engine, Navigator& navigator);
// Nobody builds one.
class NobodysScreen;
class NobodysPopUp;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class TestPopUp : public ui::Panel {
  public:
    explicit TestPopUp(engine::Engine& e) : ui::Panel("testPopUp", e) {}
};

// A navigator on its own: an engine with fakes, the sounds, the notice
// pop-up, and screens that are bare panels.
struct Nav : ::testing::Test {
    engine::Engine engine{engine::EngineConfig{}, engine::Backends{}};
    services::LanguageManager lang{engine};
    Sounds sounds{engine.audio()};
    Navigator nav{engine, sounds};
    PopUpNoticePanel* notice = nullptr;

    void SetUp() override {
        notice = &engine.canvas().Add<PopUpNoticePanel>(engine, lang);
        notice->SetActive(false);
        nav.SetNotice(*notice);
    }
    ui::Panel& Screen(const std::string& name) {
        auto& p = engine.canvas().Add<ui::Panel>(name, engine);
        p.SetActive(false);
        return p;
    }
    // Opens `p` and lets its slide end.
    void Show(ui::Panel& p) {
        nav.OpenPanel(&p, false);
        Wait(0.3);
    }
    void Wait(double seconds) {
        for (double t = 0; t < seconds; t += kFrame) engine.RunFrame(kFrame);
    }
    void PressBack() {
        engine.PressBack();
        engine.RunFrame(kFrame);
    }
};

TEST_F(Nav, OpensAScreenRegisteredElsewhereByItsForwardDeclaration) {
    ui::Panel& far = BuildFarScreen(engine, nav);
    ASSERT_EQ(nav.Panel<FarScreen>(), &far);
    nav.Open<FarScreen>();
    EXPECT_TRUE(far.active());
    EXPECT_EQ(nav.curPanel, &far);
    EXPECT_TRUE(nav.IsShowing<FarScreen>());
    EXPECT_FALSE(notice->active());

    // Back<T> is the same screen with the backward slide.
    ui::Panel& other = Screen("other");
    Show(other);
    nav.Back<FarScreen>();
    EXPECT_FLOAT_EQ(far.position.x, -1080.0f);
    Wait(0.3);
    EXPECT_EQ(nav.curPanel, &far);
}

TEST_F(Nav, ATypeNobodyRegisteredGivesTheOneNoticeAndChangesNoScreen) {
    ui::Panel& shown = Screen("shown");
    Show(shown);
    TestPopUp& pop = engine.canvas().Add<TestPopUp>(engine);
    pop.SetActive(false);
    nav.Register(pop);

    auto opens = std::vector<std::function<void()>>{
        [&] { nav.Open<NobodysScreen>(); }, [&] { nav.Back<NobodysScreen>(); },
        [&] { nav.ShowPopUp<NobodysPopUp>(); },
        [&] { nav.Open<ProfilePanel>(); },  // named for the lobby, not built
    };
    const engine::TweenPtr slideOut = nav.PanelTween, slideIn = nav.PanelTweenIn;
    for (auto& open : opens) {
        notice->Close();
        open();
        EXPECT_TRUE(notice->active());
        EXPECT_EQ(notice->NoticeText->text, "Not Ready Yet");
        EXPECT_FALSE(notice->btnAciton);  // closing it does nothing more
        EXPECT_EQ(nav.curPanel, &shown);
        EXPECT_TRUE(shown.active());
        EXPECT_FLOAT_EQ(shown.position.x, 0.0f);
        EXPECT_EQ(nav.PanelTween, slideOut);  // no slide started or cut short
        EXPECT_EQ(nav.PanelTweenIn, slideIn);
        EXPECT_FALSE(pop.active());
    }
    EXPECT_EQ(nav.Find<NobodysScreen>(), nullptr);
}

TEST_F(Nav, PopUpsShowByTypeInPlaceOverTheScreen) {
    ui::Panel& shown = Screen("shown");
    Show(shown);
    TestPopUp& pop = engine.canvas().Add<TestPopUp>(engine);
    pop.SetActive(false);
    nav.Register(pop);
    ASSERT_EQ(nav.Find<TestPopUp>(), &pop);

    nav.ShowPopUp<TestPopUp>();
    EXPECT_TRUE(pop.active());
    EXPECT_TRUE(nav.IsShowing<TestPopUp>());
    // No slide, no screen change, no notice.
    EXPECT_EQ(nav.curPanel, &shown);
    EXPECT_TRUE(shown.active());
    EXPECT_FLOAT_EQ(shown.position.x, 0.0f);
    EXPECT_FALSE(notice->active());
}

struct BackKey : Nav {
    ui::Panel* menu = nullptr;
    ui::Panel* a = nullptr;
    ui::Panel* b = nullptr;
    std::vector<std::string> backs;
    void SetUp() override {
        Nav::SetUp();
        nav.StartBackKey();
        menu = &Screen("menu");
        nav.PanelSlot<MainPanel>() = menu;
        a = &Screen("a");
        b = &Screen("b");
        nav.SetBackKey(*a, [this] { backs.push_back("a"); });
        nav.SetBackKey(*b, [this] { backs.push_back("b"); });
    }
};

TEST_F(BackKey, RunsTheShownScreensBackOnlyInTheFrameTheKeyIsDown) {
    Show(*a);
    engine.RunFrame(kFrame);
    EXPECT_TRUE(backs.empty());
    PressBack();
    EXPECT_EQ(backs, std::vector<std::string>{"a"});  // b is not on show
    engine.RunFrame(kFrame);
    EXPECT_EQ(backs.size(), 1u);

    // A notice over the screen closes first; the next press reaches the screen.
    notice->Notice("over a");
    PressBack();
    EXPECT_EQ(backs.size(), 1u);
    EXPECT_FALSE(notice->active());
    PressBack();
    EXPECT_EQ(backs, (std::vector<std::string>{"a", "a"}));

    // A pop-up that gave the key no layer takes no part.
    auto& plain = engine.canvas().Add<ui::Panel>("plainPopUp", engine);
    PressBack();
    EXPECT_EQ(backs.size(), 3u);
    EXPECT_TRUE(plain.active());
}

TEST_F(BackKey, DoesNothingWhileTheMainMenuIsOnShow) {
    Show(*menu);
    PressBack();
    EXPECT_TRUE(backs.empty());
    EXPECT_EQ(nav.curPanel, menu);
    EXPECT_FALSE(notice->active());

    // Sliding from a screen to the menu, both are on show: the menu wins.
    Show(*a);
    nav.OpenPanel(menu, true);
    PressBack();
    EXPECT_TRUE(backs.empty());
}

TEST_F(BackKey, AnEarlierBackThatOpensTheMenuOrAScreenEndsThisPress) {
    // a's back goes to the main menu: b, on show as well during the slide,
    // is not asked any more.
    nav.SetBackKey(*a, [this] {
        backs.push_back("a");
        nav.OpenPanel(menu, true);
    });
    Show(*b);
    nav.OpenPanel(a, false);
    PressBack();
    EXPECT_EQ(backs, std::vector<std::string>{"a"});

    // b's back opens a: a waits for the next press.
    Wait(0.3);
    backs.clear();
    nav.SetBackKey(*b, [this] {
        backs.push_back("b");
        nav.OpenPanel(a, true);
    });
    Show(*b);
    PressBack();
    EXPECT_EQ(backs, std::vector<std::string>{"b"});
    Wait(0.3);
    PressBack();
    EXPECT_EQ(backs, (std::vector<std::string>{"b", "a"}));
}

TEST_F(BackKey, AScreenThatIsGoneIsSkipped) {
    Show(*a);
    engine.canvas().RemoveChild(a);
    nav.curPanel = nullptr;
    Show(*b);
    PressBack();
    EXPECT_EQ(backs, std::vector<std::string>{"b"});
}

TEST_F(BackKey, ClosesTheTopLayerFirstWhereverItIsAndOnlyIt) {
    // A panel inside the screen, and two pop-ups over it, the later one on top.
    Show(*a);
    auto& inner = a->Add<ui::Node>("inner");
    auto& low = engine.canvas().Add<ui::Panel>("low", engine);
    auto& high = engine.canvas().Add<ui::Panel>("high", engine);
    std::vector<std::string> closed;
    for (ui::Node* n : {static_cast<ui::Node*>(&high), static_cast<ui::Node*>(&low), &inner})
        engine.SetBackLayer(*n, [n, &closed] {
            closed.push_back(n->name());
            n->SetActive(false);
        });
    PressBack();
    EXPECT_EQ(closed, std::vector<std::string>{"high"});
    PressBack();
    PressBack();
    EXPECT_EQ(closed, (std::vector<std::string>{"high", "low", "inner"}));
    EXPECT_TRUE(backs.empty());  // each press did one thing
    PressBack();
    EXPECT_EQ(backs, std::vector<std::string>{"a"});

    // Over the main menu a layer still closes; a layer that is gone is skipped.
    Show(*menu);
    low.SetActive(true);
    high.SetActive(true);
    engine.canvas().RemoveChild(&high);
    PressBack();
    EXPECT_FALSE(low.active());
    EXPECT_EQ(backs.size(), 1u);
}

}  // namespace
