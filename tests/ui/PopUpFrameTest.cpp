// A pop-up's words sit on a face of their own. The backdrop only dims the
// screen, so a text with nothing of the pop-up's under it reads over whatever
// the screen behind shows (a match's countdown, the mask, a button).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Widgets.h"
#include "session/TestClient.h"

namespace {

bool Holds(const ui::Rect& outer, const ui::Rect& inner) {
    constexpr float kSlack = 2;
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.w <= outer.x + outer.w + kSlack &&
           inner.y + inner.h <= outer.y + outer.h + kSlack;
}

bool Drawn(const ui::Node& n) {
    switch (n.kind()) {
        case ui::Kind::Image:
        case ui::Kind::Button:
        case ui::Kind::ScrollList:
        case ui::Kind::TextInput:
            return n.WorldAlpha() > 0.5f;
        default:
            return false;
    }
}

}  // namespace

TEST(PopUpFrame, EveryTextOfAPopUpLiesOnItsFace) {
    qvtest::TestClient c;
    c.Frame();
    // Every pop-up made with a backdrop, wherever it hangs.
    std::vector<ui::Node*> popUps;
    // One whose backdrop all but hides the screen (the loading screen) is a
    // screen of its own and may write on it.
    c.engine->canvas().Visit([&](ui::Node& n) {
        auto* b = dynamic_cast<ui::Image*>(n.Find("backdrop"));
        if (b != nullptr && b->parent() == &n && b->color.a < 0.8f) popUps.push_back(&n);
    });
    ASSERT_GE(popUps.size(), 10u);
    for (ui::Node* p : popUps) {
        SCOPED_TRACE(p->Path());
        std::vector<ui::Node*> opened;
        for (ui::Node* a = p; a != nullptr; a = a->parent()) {
            if (!a->active()) {
                a->SetActive(true);
                opened.push_back(a);
            }
        }
        c.Wait(0.6);  // past the fade-ins
        std::vector<const ui::Node*> faces;
        p->VisitActive([&](ui::Node& n) {
            if (&n != p && n.name() != "backdrop" && Drawn(n)) faces.push_back(&n);
        });
        p->VisitActive([&](ui::Node& n) {
            auto* t = dynamic_cast<ui::Text*>(&n);
            if (t == nullptr || t->text.empty()) return;
            const ui::Rect r = t->WorldRect();
            bool held = false;
            for (const ui::Node* f : faces) held = held || (f != t && Holds(f->WorldRect(), r));
            EXPECT_TRUE(held) << t->Path() << " \"" << t->text << "\" lies on no face";
        });
        for (ui::Node* a : opened) a->SetActive(false);
    }
}
