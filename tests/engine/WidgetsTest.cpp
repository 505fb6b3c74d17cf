/*
 * Drives the UI widgets without a window: each test builds a small node tree or a single widget on
 * the stack, makes the calls that input would make, and compares the reports it collected with the
 * state left behind. Callbacks write into locals, so the expectations cover how often and in what
 * order a widget reports as well as its final value. The scroll list tests share a fixture that
 * adds numbered rows and lays them out, so sizes and spacing are set before the rows go in, and a
 * later change needs another layout pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Widgets.h"

namespace {

TEST(WidgetsButton, ClicksOnlyWhenInteractableAndActiveInTree) {
    ui::Node root("root");
    auto& holder = root.Add<ui::Node>("holder");
    auto& b = holder.Add<ui::Button>("btnJoin");
    std::string order;
    b.AddListener([&] { order += "1"; });
    b.AddListener([&] { order += "2"; });
    EXPECT_TRUE(b.Click());
    EXPECT_EQ(order, "12");

    b.interactable = false;
    EXPECT_FALSE(b.Click());
    b.interactable = true;
    // The button stays active itself; turning off its parent is enough to make Click refuse.
    holder.SetActive(false);
    EXPECT_FALSE(b.Click());
    EXPECT_EQ(order, "12");
}

TEST(WidgetsButton, AListenerMayDestroyItsOwnRow) {
    ui::Node list("content");
    auto& row = list.Add<ui::Node>("0");
    auto& b = row.Add<ui::Button>("btnAction");
    int later = 0;
    // This frees the button while its own Click is still going through the listeners. Click must
    // therefore not touch the button or its listener list afterwards, yet it still returns true.
    b.AddListener([&] { list.DestroyChildren(); });  // rebuild from the row's own click
    b.AddListener([&] { ++later; });
    EXPECT_TRUE(b.Click());
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(list.children().empty());
}

TEST(WidgetsTextInput, LimitAndBackspaceCountCharactersNotBytes) {
    ui::TextInput in("nick");
    std::vector<std::string> changes;
    in.onValueChanged = [&](const std::string& t) { changes.push_back(t); };
    in.characterLimit = 4;

    in.TypeText("Gö");
    in.TypeText("ğ€x");  // two, three and one byte characters: 'x' is the fifth
    EXPECT_EQ(in.text(), "Göğ€");
    in.TypeText("y");  // full: nothing changes, nothing is reported
    EXPECT_EQ(changes, (std::vector<std::string>{"Gö", "Göğ€"}));

    // The last character takes three bytes, so removing a single byte would leave broken UTF-8
    // behind.
    in.Backspace();
    EXPECT_EQ(in.text(), "Göğ");
    in.Backspace();
    in.Backspace();
    EXPECT_EQ(in.text(), "G");
    in.Backspace();
    in.Backspace();
    EXPECT_EQ(in.text(), "");
    // Two accepted inputs and four backspaces that removed something make six; the fifth backspace
    // met an empty text and reported nothing.
    EXPECT_EQ(changes.size(), 6u);

    in.SetText("abcdef");
    EXPECT_EQ(in.text(), "abcd");
    // The silent setter applies the same limit: five four-byte characters are cut to four, and the
    // last report stays "abcd".
    in.SetTextWithoutNotify("😀😀😀😀😀");
    EXPECT_EQ(in.text(), "😀😀😀😀");
    EXPECT_EQ(changes.back(), "abcd");

    in.interactable = false;
    in.TypeText("z");
    in.Backspace();
    EXPECT_EQ(in.text(), "😀😀😀😀");
}

TEST(WidgetsTextInput, SubmitAndFocusNotify) {
    ui::TextInput in("chat");
    std::string submitted;
    std::vector<bool> focus;
    in.onSubmit = [&](const std::string& t) { submitted = t; };
    in.onFocusChanged = [&](bool f) { focus.push_back(f); };
    in.SetText("hello");
    in.Submit();
    EXPECT_EQ(submitted, "hello");
    in.SetFocus(true);
    // Focus is already held, so this repeat reports nothing.
    in.SetFocus(true);
    in.SetFocus(false);
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
    EXPECT_FALSE(in.focused);
}

TEST(WidgetsDropdown, SetValueClampsAndNotifiesOnlyOnChange) {
    ui::Dropdown d("language");
    d.options = {{"English", ""}, {"Türkçe", ""}, {"Deutsch", ""}};
    std::vector<int> seen;
    d.onValueChanged = [&](int v) { seen.push_back(v); };
    d.SetValue(2);
    d.SetValue(2);
    // 99 is clamped to 2, which is already selected, so nothing is reported; -3 is clamped to 0
    // and is.
    d.SetValue(99);
    d.SetValue(-3);
    EXPECT_EQ(seen, (std::vector<int>{2, 0}));
    EXPECT_EQ(d.CaptionText(), "English");
    d.SetValueWithoutNotify(1);
    EXPECT_EQ(d.CaptionText(), "Türkçe");
    EXPECT_EQ(seen.size(), 2u);
    // The value is still 1 here, so the caption has to cope with an index that no longer has an
    // option.
    d.options.clear();
    EXPECT_EQ(d.CaptionText(), "");
}

TEST(WidgetsToggle, ClickFlipsAndNotifies) {
    ui::Toggle t("isSoundOpen");
    std::vector<bool> seen;
    t.onValueChanged = [&](bool v) { seen.push_back(v); };
    EXPECT_TRUE(t.Click());
    t.SetIsOn(true);
    t.SetIsOnWithoutNotify(false);
    t.interactable = false;
    EXPECT_FALSE(t.Click());
    EXPECT_EQ(seen, (std::vector<bool>{true}));
    EXPECT_FALSE(t.isOn());
}

struct ScrollFixture : ::testing::Test {
    ui::ScrollList list{"list"};
    // Set the list's geometry before calling this, because it lays the rows out with whatever
    // sizes are current.
    void Rows(int n) {
        for (int i = 0; i < n; ++i) list.content().Add<ui::Node>(std::to_string(i));
        list.LayoutRows();
    }
    // Inactive children count too, and the index must be below the number of children.
    ui::Vec2 Pos(int i) { return list.content().children()[size_t(i)]->position; }
};
using WidgetsScrollList = ScrollFixture;

TEST_F(WidgetsScrollList, VerticalListRunsDownFromTheTopAndScrollIsClamped) {
    list.size = {1000, 500};
    list.cellSize = {1000, 150};
    list.spacing = 10;
    Rows(5);
    list.content().children()[4]->SetActive(false);  // takes no place
    list.LayoutRows();
    EXPECT_EQ(list.content().name(), "content");
    EXPECT_EQ(Pos(0), (ui::Vec2{0, 0}));
    // Each row takes 150 plus 10 spacing, so row 3 starts 480 down, and down is negative.
    EXPECT_EQ(Pos(3), (ui::Vec2{0, -480}));
    EXPECT_FLOAT_EQ(list.ContentLength(), 4 * 150 + 3 * 10);

    list.ScrollBy(100);
    EXPECT_FLOAT_EQ(list.scroll, 100);
    EXPECT_FLOAT_EQ(list.content().position.y, 100);
    list.ScrollBy(1000);
    // The content is 630 long in a view of 500, so scrolling stops at 130.
    EXPECT_FLOAT_EQ(list.scroll, 630 - 500);
    list.ScrollBy(-5000);
    EXPECT_FLOAT_EQ(list.scroll, 0);
}

TEST_F(WidgetsScrollList, GridFillsRowsAsWideAsTheListAllows) {
    list.layout = ui::ScrollList::Layout::Grid;
    list.size = {1000, 400};
    list.cellSize = {300, 200};
    list.spacing = 20;
    Rows(7);
    // Three cells need 3 * 300 + 2 * 20 = 940 of the 1000; a fourth would need 1260.
    EXPECT_EQ(list.Columns(), 3);
    EXPECT_EQ(Pos(2), (ui::Vec2{640, 0}));
    // With three columns, index 4 is the second cell of the second row.
    EXPECT_EQ(Pos(4), (ui::Vec2{320, -220}));
    EXPECT_FLOAT_EQ(list.ContentLength(), 3 * 200 + 2 * 20);
}

TEST_F(WidgetsScrollList, HorizontalSnappingSettlesOnTheNearestCell) {
    list.layout = ui::ScrollList::Layout::Horizontal;
    list.snap = true;
    list.size = {400, 400};
    list.cellSize = {400, 400};
    list.spacing = 0;
    Rows(4);
    std::vector<int> snapped;
    list.onSnapped = [&](int i) { snapped.push_back(i); };
    EXPECT_EQ(Pos(1), (ui::Vec2{400, 0}));

    // Cells are 400 apart: 590 is 1.475 cells and rounds to 1, while 610 is 1.525 and rounds to 2.
    list.ScrollBy(590);
    EXPECT_EQ(list.NearestCell(), 1);
    list.ScrollBy(20);
    EXPECT_EQ(list.NearestCell(), 2);
    list.EndDrag();
    EXPECT_FLOAT_EQ(list.scroll, 800);
    EXPECT_FLOAT_EQ(list.content().position.x, -800);
    // Index 10 is clamped to the last cell, 3, and the report carries the clamped index.
    list.ScrollToCell(10);
    EXPECT_FLOAT_EQ(list.scroll, 1200);
    EXPECT_EQ(snapped, (std::vector<int>{2, 3}));
}

}  // namespace
