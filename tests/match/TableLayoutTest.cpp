// The match table read as a player reads it: nothing the player must see is
// covered by something drawn over it.
#include <cmath>

#include "MatchFixture.h"

using namespace qvtest;

namespace {

// Strict comparisons let neighbours share an edge: 0 to 10 and 10 to 20 do not overlap. Whether a
// node is shown plays no part, so hidden nodes are measured like visible ones.
bool Overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

ui::Vec2 Centre(const ui::Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// Relative luminance as the web contrast guidelines define it, from sRGB channels of 0 to 255.
// Each channel is first made linear, then weighted; the weights add up to 1, so black gives 0 and
// white 1. A grey of 128 comes out near 0.216, not 0.5, which is why the raw values cannot be
// averaged.
double Luminance(int r, int g, int b) {
    auto lin = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

}  // namespace

using TableLayout = MatchFixture;

TEST_F(TableLayout, NoActionButtonCoversItsSeatsNameCardOrMask) {
    for (int i = 0; i < GamePanel::kSeats; ++i) {
        SCOPED_TRACE(i);
        PlayerFrame& s = S(i);
        // Each part is paired with a word for the failure message, which then reads like
        // "btnAction0 covers the mask", with the seat index added by the trace.
        const std::vector<std::pair<const char*, ui::Node*>> kept = {
            {"name", s.txtName},         {"plate", s.namePlate}, {"number", s.seatBadge},
            {"mask", s.MaskArea3D},      {"card", s.roleCard},   {"leader", s.MidFlag},
            {"colour", s.imgPlayerColor}};
        for (ui::Node* button :
             std::initializer_list<ui::Node*>{s.btnAction0, s.btnAction1, s.btnAction2}) {
            for (const auto& [what, part] : kept)
                EXPECT_FALSE(Overlap(button->WorldRect(), part->WorldRect()))
                    << button->name() << " covers the " << what;
        }
        // The role card on the back leaves the name plate free.
        EXPECT_FALSE(Overlap(s.roleCard->WorldRect(), s.namePlate->WorldRect()));
    }
}

TEST_F(TableLayout, VoteMarksAreLargeNumberedAndBesideTheCard) {
    Seat(0, 9);
    // All ten players vote for seat 5, so every slot is filled and voter v stands in slot v. The
    // votes go straight into the model, so DrawSeats has to be called before the marks can be
    // read.
    for (int voter = 0; voter < 10; ++voter) g->model.AddVote(5, voter);
    g->DrawSeats();
    PlayerFrame& s = S(5);
    ASSERT_EQ(s.LastVote, 10);
    const ui::Rect card = s.WorldRect();
    for (int v = 0; v < PlayerFrame::kVoteSlots; ++v) {
        SCOPED_TRACE(v);
        ui::Image* mark = s.Votes[static_cast<size_t>(v)];
        const ui::Rect r = mark->WorldRect();
        EXPECT_GE(r.w, 24.0f);
        EXPECT_GE(r.h, 24.0f);
        EXPECT_FALSE(Overlap(r, s.MaskArea3D->WorldRect()));
        EXPECT_FALSE(Overlap(r, s.txtName->WorldRect()));
        EXPECT_FALSE(Overlap(r, s.btnAction0->WorldRect()));
        // Odd seats form the right-hand column, so a mark must end at or before the card's left
        // edge to face the middle of the table.
        EXPECT_LE(r.x + r.w, card.x) << "an odd seat's marks face the middle, left of it";
        auto* number = dynamic_cast<ui::Text*>(mark->Find("txtVoter"));
        ASSERT_NE(number, nullptr);
        // Voters count from 0 but players see numbers from 1: the mark of voter 0 reads "1" and
        // that of voter 9 reads "10".
        EXPECT_EQ(number->text, std::to_string(v + 1));
    }
    // The skip marks are as large and numbered too.
    for (ui::Image* m : g->skipVotes) EXPECT_GE(m->WorldRect().w, 24.0f);
}

TEST_F(TableLayout, TheCentreHoldsTheMessageAndTheCountdownClearOfEverySeat) {
    Seat(0, 9);
    g->ChangePanelTimer(20, 0);
    c.Frames(3);
    ASSERT_TRUE(g->timerTrack->ActiveInTree());
    // Only a few frames of the twenty seconds have passed, so the bar must still be nearly full. A
    // bar that filled up instead of running down would fail here.
    EXPECT_GT(g->timerBar->fillAmount, 0.9f);
    // Between the two columns of seats (their vote marks included) and
    // between the top and bottom rows.
    float left = -1e9f, right = 1e9f;
    // The free space starts unbounded and each seat narrows it. Even seats push the left limit
    // right and odd seats push the right limit left, so the widest seat decides: right edges at
    // 150 and 170 give a left limit of 170.
    for (int i = 0; i < GamePanel::kSeats; ++i) {
        const ui::Rect seat = S(i).WorldRect();
        const ui::Rect marks = S(i).Votes[0]->parent()->WorldRect();
        if (i % 2 == 0)
            left = std::max(left, std::max(seat.x + seat.w, marks.x + marks.w));
        else
            right = std::min(right, std::min(seat.x, marks.x));
    }
    // Seat 0 stands for the top row and seat 8 for the bottom row when the vertical limits are
    // taken.
    const ui::Rect top = S(0).WorldRect(), bottom = S(8).WorldRect();
    for (ui::Node* n : std::initializer_list<ui::Node*>{g->midNotice, g->midCounter, g->timerTrack,
                                                        g->midClass}) {
        SCOPED_TRACE(n->name());
        const ui::Rect r = n->WorldRect();
        EXPECT_GE(r.x, left);
        EXPECT_LE(r.x + r.w, right);
        // Sideways the whole rectangle has to fit, but up and down only its centre is checked.
        // With y growing upwards, top.y is the lower edge of the top row and bottom.y plus its
        // height is the upper edge of the bottom row.
        const ui::Vec2 m = Centre(r);
        EXPECT_LT(m.y, top.y);
        EXPECT_GT(m.y, bottom.y + bottom.h);
    }
    // One second more than the countdown, so it has surely run out.
    c.Wait(21);
    EXPECT_FALSE(g->timerTrack->ActiveInTree()) << "the bar goes with the countdown";
}

TEST_F(TableLayout, TheCoinBarCoversNoLineOfTheChat) {
    EXPECT_FALSE(Overlap(g->barCoin->WorldRect(), g->chatScroll->WorldRect()));
    EXPECT_FALSE(Overlap(g->barCoin->WorldRect(), g->chatInput->WorldRect()));
    // Raising the keyboard switches the chat to its full form. A few frames pass before measuring,
    // so that the new layout is in place.
    c.platform->keyboardVisible = true;
    c.Frames(3);
    // The full chat: the log fills the frame above the input.
    EXPECT_GT(g->chatScroll->size.y, 500.0f);
    EXPECT_FALSE(Overlap(g->barCoin->WorldRect(), g->chatScroll->WorldRect()));
    c.platform->keyboardVisible = false;
    c.Frames(3);
    EXPECT_FALSE(Overlap(g->barCoin->WorldRect(), g->chatInput->WorldRect()));
}

TEST_F(TableLayout, EverySeatColourReadsOnTheChatAndReadableOnesStayAsTheyAre) {
    const auto* p = match::ChatLog::kPanel;
    const double panel = Luminance(p[0], p[1], p[2]);
    for (int seat = 0; seat < 10; ++seat) {
        SCOPED_TRACE(seat);
        const std::string hex = D::ColorHexFromColor(*D::SeatColor(seat));
        const std::string shown = match::ChatLog::ReadableOnPanel(hex);
        // Nine characters are the hash, three colour pairs and an alpha pair. In "#FF073AFF" the
        // pairs at 1, 3 and 5 give 255, 7 and 58; the alpha is not used for the contrast.
        ASSERT_EQ(shown.size(), 9u);
        const int r = std::stoi(shown.substr(1, 2), nullptr, 16);
        const int gr = std::stoi(shown.substr(3, 2), nullptr, 16);
        const int b = std::stoi(shown.substr(5, 2), nullptr, 16);
        // This is the contrast ratio of the web guidelines, where 4.5 is the minimum for normal
        // text. White on black gives 1.05 / 0.05 = 21. The text's luminance is always on top, so a
        // seat colour darker than the panel gives less than 1 and fails: it has to be made
        // lighter.
        EXPECT_GE((Luminance(r, gr, b) + 0.05) / (panel + 0.05), 4.5);
    }
    // A colour that is already bright enough must come back unchanged, or players would lose the
    // seat colours they know.
    EXPECT_EQ(match::ChatLog::ReadableOnPanel("#FBFFFFFF"), "#FBFFFFFF");
    EXPECT_EQ(match::ChatLog::ReadableOnPanel("red"), "red") << "a name is left to the renderer";
    // One digit short of a six-digit colour: input that cannot be read as a full colour is
    // returned as it came, without an error.
    EXPECT_EQ(match::ChatLog::ReadableOnPanel("#3A3A3"), "#3A3A3");
}

TEST_F(TableLayout, TheOwnRoleShowsWithItsCampOnlineOnly) {
    // This has to be read before Seat is called, because Seat deals the role that brings the line
    // up.
    EXPECT_FALSE(g->selfLine->ActiveInTree()) << "before the deal";
    Seat(0, 5, D::ROLE_HEALER);
    ASSERT_TRUE(g->selfLine->ActiveInTree());
    EXPECT_EQ(g->selfLine->text, c.gm->GetText("IDS_SELFCOSMOS", {"Healer"}));
    g->PrepareRoomOnline(false);
    EXPECT_FALSE(g->selfLine->ActiveInTree()) << "a new room forgets the role";
}
