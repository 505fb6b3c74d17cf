// The window draws a frame only when its picture changed: the digest of the
// tree catches every kind of change the renderer would show, and a client
// resting on any of its screens draws nothing at all.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/RedrawGate.h"
#include "engine/Engine.h"
#include "engine/ui/Digest.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/TestClient.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Frames of an engine through the gate, as the window runs them.
struct Gated {
    explicit Gated(engine::Engine& e) : engine(e) {}
    engine::Engine& engine;
    app::RedrawGate gate;

    std::uint64_t Frames(int n) {
        const std::uint64_t before = gate.draws();
        for (int i = 0; i < n; ++i) {
            engine.RunFrame(kFrame);
            gate.Due(ui::DrawnDigest(engine.canvas(), engine.clock().Time()));
        }
        return gate.draws() - before;
    }
};

TEST(Redraw, EachKindOfChangeDrawsOnceAndRestDrawsNothing) {
    engine::Engine e;
    auto& box = e.canvas().Add<ui::Node>("box");
    auto& label = box.Add<ui::Text>("label", "Ready");
    auto& icon = box.Add<ui::Image>("icon", "coin");
    auto& toggle = box.Add<ui::Toggle>("toggle");
    auto& list = e.canvas().Add<ui::ScrollList>("list");
    auto& other = e.canvas().Add<ui::Node>("other");
    Gated g{e};
    EXPECT_EQ(g.Frames(1), 1u);  // the first picture
    EXPECT_EQ(g.Frames(600), 0u);

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"moved", [&] { box.position.x += 1; }},
        {"resized", [&] { icon.size.y += 2; }},
        {"hidden", [&] { icon.SetActive(false); }},
        {"shown", [&] { icon.SetActive(true); }},
        {"recoloured", [&] { label.color.a = 0.5f; }},
        {"text", [&] { label.text = "Go"; }},
        {"font size", [&] { label.fontSize += 1; }},
        {"sprite", [&] { icon.sprite = "gem"; }},
        {"fill", [&] { icon.fillAmount = 0.25f; }},
        {"toggled", [&] { toggle.SetIsOnWithoutNotify(true); }},
        {"scrolled", [&] { list.scroll = 40; }},
        {"reordered", [&] { box.SetAsLastSibling(); }},
        {"added", [&] { other.Add<ui::Node>("child"); }},
        {"removed", [&] { other.DestroyChildren(); }},
    };
    for (const auto& c : changes) {
        c.make();
        EXPECT_EQ(g.Frames(1), 1u) << c.what;
        EXPECT_EQ(g.Frames(120), 0u) << c.what;
    }
    // A change made and undone within a frame shows nothing new.
    label.text = "Later";
    label.text = "Go";
    EXPECT_EQ(g.Frames(1), 0u);
    // A lost picture (an expose, a resize) is drawn again as it is.
    g.gate.Invalidate();
    EXPECT_EQ(g.Frames(60), 1u);
}

TEST(Redraw, MovingThingsDrawWhileTheyMoveAndNoLonger) {
    engine::Engine e;
    auto& mover = e.canvas().Add<ui::Node>("mover");
    auto& input = e.canvas().Add<ui::TextInput>("input");
    auto& timer = e.canvas().Add<ui::Text>("timer", "10");
    Gated g{e};
    g.Frames(1);

    // A tween: every frame of its second, then rest.
    e.tweens().MoveX(mover, 300, 1.0);
    EXPECT_GE(g.Frames(60), 59u);
    EXPECT_LE(g.Frames(60), 1u);
    EXPECT_EQ(g.Frames(60), 0u);

    // A focused input's caret blinks twice a second: four draws in two seconds.
    input.SetFocus(true);
    g.Frames(1);
    EXPECT_EQ(g.Frames(120), 4u);
    input.SetFocus(false);
    g.Frames(1);
    EXPECT_EQ(g.Frames(120), 0u);

    // A counting timer changes its text once a second.
    int left = 10;
    std::function<void()> tick = [&] {
        timer.text = std::to_string(--left);
        if (left > 0) e.routines().After(1.0, tick);
    };
    e.routines().After(1.0, tick);
    EXPECT_EQ(g.Frames(5 * 60), 5u);
}

// Every screen and pop-up of the client, shown alone and left alone, stops
// drawing once its opening animations are over: a window resting on it costs
// its frame loop only. Three show motion for as long as they are up, by
// design: the loading screen's spinner, the match wheel turning until the
// server names where it stops, and the reward wheel's idle turn and lights.
// The quest pop-up shows a clock, which changes once a second.
TEST(Redraw, EveryScreenAtRestDrawsNothing) {
    qvtest::TestClient c;
    c.Frame();
    std::vector<ui::Panel*> panels;
    for (const auto& child : c.engine->canvas().children())
        if (auto* p = dynamic_cast<ui::Panel*>(child.get())) panels.push_back(p);
    ASSERT_GE(panels.size(), 6u);
    for (ui::Panel* p : panels) p->SetActive(false);
    const std::set<std::string> moving = {"LoadingScreen", "wheelPanel", "wheelAds"};
    const std::set<std::string> clocks = {"popUpQuest"};
    Gated g{*c.engine};
    for (ui::Panel* p : panels) {
        p->SetActive(true);
        g.Frames(5 * 60);  // past every fade-in and slide
        if (moving.count(p->name()) != 0) {
            EXPECT_GT(g.Frames(60), 30u) << p->name() << " was thought to move";
        } else if (clocks.count(p->name()) != 0) {
            const auto draws = g.Frames(10 * 60);
            EXPECT_GE(draws, 9u) << p->name() << " was thought to show a clock";
            EXPECT_LE(draws, 11u) << p->name() << " draws more than its clock asks";
        } else {
            EXPECT_EQ(g.Frames(10 * 60), 0u) << p->name() << " keeps drawing at rest";
        }
        p->SetActive(false);
    }
}

}  // namespace
