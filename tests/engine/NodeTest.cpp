/*
 * Exercises the UI node tree with small trees built in place. The parent creates and owns each
 * child through Add, which hands back a reference, so tests keep references while the root on the
 * stack keeps the nodes alive. Path lookup, removal and sibling order come first, then activity
 * changes seen through a shared log of callbacks, then world rectangles, colour and visiting. The
 * hit testing part places widgets at absolute rectangles on a stretched canvas and asks which node
 * a point reaches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/HitTest.h"
#include "engine/ui/Node.h"
#include "engine/ui/Widgets.h"

namespace {

using ui::Node;
using ui::Rect;
using ui::Vec2;

// Writes "+name" on enable and "-name" on disable into a shared log.
class Recorder : public Node {
  public:
    // The log is held by reference, so it has to outlive the node. Tests declare the log before
    // the root, which makes the root and its nodes go first.
    Recorder(std::string name, std::vector<std::string>& log) : Node(std::move(name)), log_(log) {}
    void OnEnable() override { log_.push_back("+" + name()); }
    void OnDisable() override { log_.push_back("-" + name()); }

  private:
    std::vector<std::string>& log_;
};

TEST(NodeTree, FindByPathAndPathBack) {
    Node root("canvas");
    Node& a = root.Add<Node>("a");
    Node& b = a.Add<Node>("b");
    Node& c = b.Add<ui::Button>("c");
    a.Add<Node>("b2");

    // An empty path names the node the search starts from, which matches Path() being empty for
    // the root.
    EXPECT_EQ(root.Find(""), &root);
    EXPECT_EQ(root.Find("a/b/c"), &c);
    EXPECT_EQ(a.Find("b/c"), &c);
    EXPECT_NE(root.FindAs<ui::Button>("a/b/c"), nullptr);
    EXPECT_EQ(root.FindAs<ui::Text>("a/b/c"), nullptr);
    // Each segment must name a direct child of the node reached so far. Empty segments fail
    // instead of being skipped ("a//b", "/a", "a/"), and "b" fails because the search does not
    // descend on its own.
    for (const char* bad : {"x", "a/x", "a/b/c/d", "a//b", "/a", "a/", "b"}) {
        EXPECT_EQ(root.Find(bad), nullptr) << bad;
    }
    // The root's own name is left out, so the result can be passed straight back to root.Find.
    EXPECT_EQ(c.Path(), "a/b/c");
    EXPECT_EQ(root.Path(), "");
    EXPECT_EQ(&b, root.Find(b.Path()));
}

TEST(NodeTree, RemovingAndDestroyingExpireLifetimes) {
    Node root("root");
    Node& a = root.Add<Node>("a");
    Node& deep = a.Add<Node>("deep");
    Node& b = root.Add<Node>("b");
    // After removal the references a, deep and b dangle and must not be used. These tokens can
    // still be asked whether the node exists, because holding them does not keep it alive.
    auto aLife = a.Lifetime(), deepLife = deep.Lifetime(), bLife = b.Lifetime();

    root.RemoveChild(&deep);  // not a child of root: ignored
    EXPECT_FALSE(deepLife.expired());
    // Destroying a takes its subtree with it, so the token of deep expires without deep being
    // removed by name.
    root.RemoveChild(&a);
    EXPECT_TRUE(aLife.expired());
    EXPECT_TRUE(deepLife.expired());
    EXPECT_EQ(root.children().size(), 1u);

    root.Add<Node>("c");
    root.DestroyChildren();
    EXPECT_TRUE(bLife.expired());
    EXPECT_TRUE(root.children().empty());
}

TEST(NodeTree, SetAsLastSiblingMovesToTheEnd) {
    Node root("root");
    Node& a = root.Add<Node>("a");
    root.Add<Node>("b");
    root.Add<Node>("c");
    a.SetAsLastSibling();
    std::string order;
    for (auto& c : root.children()) order += c->name();
    EXPECT_EQ(order, "bca");
}

TEST(NodeActivity, EnableAndDisableReachEveryNodeWhoseActivityChanges) {
    std::vector<std::string> log;
    Node root("root");
    auto& a = root.Add<Recorder>("a", log);
    auto& b = a.Add<Recorder>("b", log);
    auto& c = b.Add<Recorder>("c", log);
    auto& off = a.Add<Recorder>("off", log);
    off.Add<Recorder>("under", log);
    // Switched off first and then cleared from the log, so "off" and "under" are already inactive
    // when a changes below.
    off.SetActive(false);
    log.clear();

    a.SetActive(false);
    // Parents come before their children. "off" and "under" are missing because their activity in
    // the tree did not change.
    EXPECT_EQ(log, (std::vector<std::string>{"-a", "-b", "-c"}));
    EXPECT_FALSE(c.ActiveInTree());
    // active() is the node's own flag, which a parent's change leaves alone. ActiveInTree() also
    // needs every ancestor to be active.
    EXPECT_TRUE(c.active());
    log.clear();

    // Inside an inactive parent only the own flag changes.
    b.SetActive(false);
    b.SetActive(true);
    off.SetActive(true);
    EXPECT_TRUE(log.empty());

    a.SetActive(true);
    // The flag of "off" was set while a was inactive, so it takes effect here, and "under" follows
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "+c", "+off", "+under"}));
    log.clear();
    a.SetActive(true);
    EXPECT_TRUE(log.empty());
}

TEST(NodeActivity, ACallbackThatDestroysLaterNodesIsSafe) {
    std::vector<std::string> log;
    // Its callback destroys the node it is running on as well as the later sibling. SetActive
    // therefore has to survive the child list being emptied while it is walking it.
    struct Clearer : Node {
        using Node::Node;
        void OnEnable() override { parent()->DestroyChildren(); }
    };
    Node root("root");
    Node& holder = root.Add<Node>("holder");
    holder.Add<Clearer>("first");
    holder.Add<Recorder>("second", log);
    holder.SetActive(false);
    log.clear();
    holder.SetActive(true);
    // "second" was destroyed before its turn, so it must not report an enable.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(holder.children().empty());
}

TEST(NodeLayout, WorldRectFollowsAnchorPivotPositionSizeAndScale) {
    Node canvas("canvas");
    // A stretched node without a parent fills the design size of 1080 by 1920.
    canvas.stretch = true;
    EXPECT_EQ(canvas.WorldRect().w, 1080);
    EXPECT_EQ(canvas.WorldRect().h, 1920);

    Node& panel = canvas.Add<Node>("panel");
    panel.anchor = {0, 1};  // top-left corner
    panel.pivot = {0, 1};
    panel.position = {100, -200};
    panel.size = {400, 300};
    Rect r = panel.WorldRect();
    EXPECT_FLOAT_EQ(r.x, 100);
    // Y grows upwards. The anchor is at the top edge, 1920, the position moves the pivot down to
    // 1720, and with the pivot on the panel's own top edge its lower edge is 300 further down, at
    // 1420.
    EXPECT_FLOAT_EQ(r.y, 1920 - 200 - 300);
    EXPECT_FLOAT_EQ(r.w, 400);

    panel.scale = {2, 2};
    Node& child = panel.Add<Node>("child");  // centred in the panel
    child.size = {10, 10};
    child.position = {5, 0};
    Rect pr = panel.WorldRect();
    Rect cr = child.WorldRect();
    EXPECT_FLOAT_EQ(pr.w, 800);
    EXPECT_FLOAT_EQ(cr.w, 20);
    // The child's centre starts at the panel's centre. Its offset of 5 is doubled by the panel's
    // scale to 10, and half of its scaled width of 20 is taken off: 100 + 400 + 10 - 10 = 500.
    EXPECT_FLOAT_EQ(cr.x, pr.x + pr.w / 2 + 10 - 10);
    EXPECT_EQ(child.WorldScale(), (Vec2{2, 2}));

    Node& fill = panel.Add<Node>("fill");
    fill.stretch = true;
    fill.position = {50, 0};  // a stretched screen still slides by its position
    Rect fr = fill.WorldRect();
    EXPECT_FLOAT_EQ(fr.w, pr.w);
    EXPECT_FLOAT_EQ(fr.h, pr.h);
    // The slide is measured in the parent's scaled units, so 50 becomes 100.
    EXPECT_FLOAT_EQ(fr.x, pr.x + 100);
}

TEST(NodeLook, WorldAlphaMultipliesAndColoursParse) {
    Node root("root");
    root.color.a = 0.5f;
    Node& c = root.Add<Node>("c");
    c.color.a = 0.5f;
    EXPECT_FLOAT_EQ(c.WorldAlpha(), 0.25f);

    ui::Color col;
    // Alpha is the last pair, 0x40 = 64. The leading # is optional, and six digits without alpha
    // mean fully opaque, 255.
    ASSERT_TRUE(ui::Color::FromHex("#FF800040", col));
    EXPECT_EQ(col, ui::Color::FromBytes(255, 128, 0, 64));
    ASSERT_TRUE(ui::Color::FromHex("00ff00", col));
    EXPECT_EQ(col, ui::Color::FromBytes(0, 255, 0, 255));
    // Six or eight digits are accepted, so five, seven and nine fail, as does a digit outside the
    // hexadecimal range.
    for (const char* bad : {"", "#", "#12345", "#1234567", "#GG0000", "#123456789"}) {
        EXPECT_FALSE(ui::Color::FromHex(bad, col)) << bad;
    }
    EXPECT_STREQ(ui::KindName(ui::Kind::TextInput), "TextInput");
    EXPECT_STREQ(ui::KindName(ui::Button("b").kind()), "Button");
}

TEST(NodeVisit, VisitActiveSkipsInactiveSubtrees) {
    Node root("root");
    Node& a = root.Add<Node>("a");
    a.Add<Node>("a1");
    Node& b = root.Add<Node>("b");
    b.Add<Node>("b1");
    b.SetActive(false);
    std::string all, active;
    root.Visit([&](Node& n) { all += n.name() + " "; });
    root.VisitActive([&](Node& n) { active += n.name() + " "; });
    EXPECT_EQ(all, "root a a1 b b1 ");
    EXPECT_EQ(active, "root a a1 ");
    std::string under;
    // The start node is active by its own flag, but its parent b is not, so even a visit that
    // begins below the inactive node yields nothing.
    b.children()[0]->VisitActive([&](Node& n) { under += n.name(); });
    EXPECT_EQ(under, "");
}

// ---- hit testing

struct HitTestFixture : ::testing::Test {
    Node canvas{"canvas"};
    HitTestFixture() { canvas.stretch = true; }
    // Zero anchor and pivot put the node's lower left corner at r.x, r.y from the parent's lower
    // left corner, so r can be read directly in the parent's coordinates.
    template <typename T>
    T& Place(Node& parent, const char* name, Rect r) {
        T& n = parent.Add<T>(name);
        n.anchor = {0, 0};
        n.pivot = {0, 0};
        n.position = {r.x, r.y};
        n.size = {r.w, r.h};
        return n;
    }
};
using HitTestTest = HitTestFixture;

TEST_F(HitTestTest, TopmostTargetWinsAndPanelsBlockWhatLiesBelow) {
    auto& under = Place<ui::Button>(canvas, "under", {100, 100, 200, 200});
    auto& label = Place<ui::Text>(canvas, "label", {100, 100, 200, 200});  // not a target
    // The label was added later and lies on top, but since it is not a target the point falls
    // through to the button.
    EXPECT_EQ(ui::HitTest(canvas, {150, 150}), &under);
    EXPECT_EQ(ui::HitTest(canvas, {50, 50}), nullptr);
    label.raycastTarget = true;
    EXPECT_EQ(ui::HitTest(canvas, {150, 150}), &label);
    label.raycastTarget = false;

    auto& panel = Place<Node>(canvas, "panel", {0, 0, 1080, 1920});
    panel.raycastTarget = true;
    EXPECT_EQ(ui::HitTest(canvas, {150, 150}), &panel);
    auto& onPanel = Place<ui::Toggle>(panel, "toggle", {120, 120, 10, 10});
    // A child lies above its parent, so the toggle wins although the panel covers the same point
    // and is a target too.
    EXPECT_EQ(ui::HitTest(canvas, {125, 125}), &onPanel);

    panel.SetActive(false);
    EXPECT_EQ(ui::HitTest(canvas, {125, 125}), &under);
    // interactable does not affect hit testing. A disabled button still shields what lies below
    // it.
    under.interactable = false;  // still catches the tap
    EXPECT_EQ(ui::HitTest(canvas, {125, 125}), &under);
    under.SetActive(false);
    EXPECT_EQ(ui::HitTest(canvas, {125, 125}), nullptr);
}

TEST_F(HitTestTest, RowsScrolledOutOfAListAreNotHit) {
    auto& list = Place<ui::ScrollList>(canvas, "list", {0, 1000, 500, 300});
    list.cellSize = {500, 100};
    list.spacing = 0;
    for (int i = 0; i < 6; ++i) list.content().Add<ui::Button>(std::to_string(i));
    // Rows are stacked from the top of the list, which spans y 1000 to 1300: row 0 covers 1200 to
    // 1300, row 2 covers 1000 to 1100, and row 3 would start below the edge.
    list.LayoutRows();
    EXPECT_EQ(ui::HitTest(canvas, {10, 1290}), list.content().Find("0"));
    EXPECT_EQ(ui::HitTest(canvas, {10, 1010}), list.content().Find("2"));
    // Row 3 lies just below the list: the tap there hits nothing of it.
    EXPECT_EQ(ui::HitTest(canvas, {10, 950}), nullptr);
    list.ScrollBy(100);
    // Scrolling by one row height moves the content up by 100, which brings row 3 to 1000 to 1100.
    // No second LayoutRows call is needed.
    EXPECT_EQ(ui::HitTest(canvas, {10, 1010}), list.content().Find("3"));
}

}  // namespace
