#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "local/RealTable.h"
#include "ui/Theme.h"

using namespace qvtest;

namespace {

bool NameColoured(const PlayerFrame& f) {
    return !(f.txtName->color == ui::Color{1, 1, 1, 1});
}

}  // namespace

// The Hand's follow and the Stalker's stalk show their target to the player
// holding the phone for 3 seconds; then the phone is passed on, so the
// target is hidden again before the next turn screen.
TEST(LocalReveal, FollowAndStalkShowTheTargetForThreeSecondsThenHideIt) {
    const struct {
        rules::Role role;
        const char* button;
        bool showsRole;
    } cases[] = {
        {rules::Role::Hand, "btnTwo/btnAction2", true},
        {rules::Role::Stalker, "btnAction0", false},
    };
    for (const auto& tc : cases) {
        RealTable t;
        t.Start(10, 5);
        ASSERT_TRUE(t.PlayUntil([&] {
            const auto& st = t.game->State();
            return st.tour == rules::Tour::DarkVoting && t.Acting() == tc.role && !st.stalkerUsed &&
                   !st.HandHoldsKill();
        })) << rules::RoleName(tc.role);
        const int viewer = t.game->TurnSeat();
        int target = -1;
        for (int s = 0; s < 10 && target < 0; ++s)
            if (t.c.ActiveInTree("gamePanel/players/" + std::to_string(s) + "/" + tc.button))
                target = s;
        ASSERT_GE(target, 0);
        const PlayerFrame& f = *t.panel->players[static_cast<size_t>(target)];
        const int role = static_cast<int>(t.game->State().RoleOf(target));
        ASSERT_TRUE(t.Tap("gamePanel/players/" + std::to_string(target) + "/" + tc.button));

        // Every button is gone at once; the target shows its camp (and for a
        // follow its role) on its turned card.
        EXPECT_TRUE(t.Offered().empty());
        t.Wait(0.5);
        EXPECT_TRUE(NameColoured(f));
        EXPECT_FALSE(f.isFront);
        const auto& tables = t.c.gm->tables;
        const std::string want = tc.showsRole
                                     ? tables.RoleCardAt(role)->RoleCardImage
                                     : (role > 3 ? tables.ImgRoleCosmos : tables.ImgRoleChaos);
        EXPECT_EQ(f.roleCard->sprite, want);
        t.Wait(2.3);
        EXPECT_TRUE(NameColoured(f));
        EXPECT_EQ(t.game->TurnSeat(), -1);  // nobody else has the phone yet

        t.Wait(0.4);
        EXPECT_FALSE(NameColoured(f));
        EXPECT_TRUE(f.isFront);
        EXPECT_EQ(f.roleCard->sprite, tables.RoleCardAt(0)->RoleCardImage);
        EXPECT_EQ(t.game->RevealedSeat(), -1);
        EXPECT_NE(t.game->TurnSeat(), viewer);
    }
}

// The Stalker learns the stalked seat's role for good once the night is
// resolved: its later private views show it, nobody else's do.
TEST(LocalReveal, WhatTheStalkerLearnedStaysInItsOwnViewOnly) {
    RealTable t;
    t.Start(10, 5);
    int target = -1;
    ASSERT_TRUE(t.PlayUntil([&] {
        return t.game->State().tour == rules::Tour::DarkVoting &&
               t.Acting() == rules::Role::Stalker;
    }));
    for (int s = 0; s < 10 && target < 0; ++s)
        if (t.c.ActiveInTree("gamePanel/players/" + std::to_string(s) + "/btnAction0")) target = s;
    ASSERT_TRUE(t.Tap("gamePanel/players/" + std::to_string(target) + "/btnAction0"));
    const bool blocked = t.game->State().hand == t.game->State().SeatOf(rules::Role::Stalker);
    ASSERT_TRUE(t.PlayUntil([&] { return t.game->State().tour == rules::Tour::BrightVoting; }));
    if (blocked) GTEST_SKIP() << "the Stalker was held captive";
    const PlayerFrame& f = *t.panel->players[static_cast<size_t>(target)];
    const int role = static_cast<int>(t.game->State().RoleOf(target));
    ASSERT_TRUE(t.PlayUntil([&] {
        const rules::Role r = t.Acting();
        if (r == rules::Role::Stalker) {
            EXPECT_TRUE(NameColoured(f));
            EXPECT_EQ(f.roleCard->sprite, t.c.gm->tables.RoleCardAt(role)->RoleCardImage);
            return true;
        }
        if (!rules::IsEvil(r) && t.game->TurnSeat() != target) {
            EXPECT_FALSE(NameColoured(f));
        }
        return false;
    }));
}

// Leaving the match screen ends local play: no turn screen, message or death
// of the abandoned match lands anywhere afterwards.
TEST(LocalLeave, LeavingMidMatchLeavesNothingRunning) {
    RealTable t;
    t.Start(10, 6);
    ASSERT_TRUE(t.PlayUntil([&] { return t.game->State().tour == rules::Tour::DarkVoting; }));
    t.Tap("gamePanel/btnSkip");
    t.panel->BackButton();
    EXPECT_FALSE(t.game->Table().StillLocal());
    const std::string notice = t.panel->midNotice->text;
    t.Wait(120);
    EXPECT_FALSE(t.game->isGameStarted);
    EXPECT_EQ(t.game->TurnSeat(), -1);
    EXPECT_FALSE(t.c.ActiveInTree("localPlayerTurn"));
    EXPECT_EQ(t.panel->midNotice->text, notice);
    for (const PlayerFrame* f : t.panel->players) EXPECT_EQ(f->playerID, -1);
    // A new local match starts clean.
    t.Start(4, 6);
    EXPECT_TRUE(t.game->isGameStarted);
    ASSERT_TRUE(t.PlayUntil([&] { return t.game->State().tour != rules::Tour::RoleAssigning; }));
}

namespace {

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

// An evil player's night view shows the other evil seats in their camp's
// colour: each such name reads on its plate, and the table names only the
// player holding the phone.
TEST(LocalReveal, CampNamesReadOnTheirPlateAndTheTableNamesTheHolder) {
    RealTable t;
    t.Start(10, 5);
    ASSERT_TRUE(t.PlayUntil([&] {
        return t.game->State().tour == rules::Tour::DarkVoting && rules::IsEvil(t.Acting());
    }));
    const int holder = t.game->TurnSeat();
    EXPECT_TRUE(t.c.ActiveInTree("gamePanel/BottomFrameLocal/turnPlate"));
    EXPECT_EQ(t.c.Find<ui::Text>("gamePanel/BottomFrameLocal/turnPlate/turnLine")->text,
              t.c.gm->GetText("IDS_LOCALTURNOF", {"N" + std::to_string(holder)}));
    int coloured = 0;
    for (const PlayerFrame* f : t.panel->players) {
        if (!NameColoured(*f)) continue;
        ++coloured;
        EXPECT_GE(ui::Contrast(f->txtName->color, f->namePlate->color), 4.5)
            << "seat " << f->seat();
    }
    EXPECT_GE(coloured, 1);
    // Both camps' colours, whatever this deal showed.
    for (int role : {1, 5}) {
        t.panel->model.ShowLocalSide(holder, true, role);
        t.panel->DrawSeat(holder);
        const PlayerFrame& f = *t.panel->players[static_cast<size_t>(holder)];
        EXPECT_GE(ui::Contrast(f.txtName->color, f.namePlate->color), 4.5) << "role " << role;
    }
}

// The leader's seat carries a gold ring and the crown on its own plate, on
// no other seat, covering neither the mask nor the name.
TEST(LocalReveal, TheLeaderSeatIsMarkedByRingAndCrownPlate) {
    RealTable t;
    t.Start(6, 3);
    ASSERT_TRUE(t.PlayUntil([&] { return t.game->State().leader >= 0; }));
    const int leader = t.game->State().leader;
    for (const PlayerFrame* f : t.panel->players) {
        SCOPED_TRACE(f->seat());
        EXPECT_EQ(f->leaderMark->active(), f->seat() == leader);
        if (f->seat() != leader) continue;
        EXPECT_TRUE(f->MidFlag->active());
        EXPECT_EQ(f->MidFlag->sprite, f->imgLeader);
        const ui::Rect seat = f->WorldRect();
        for (const auto& part : f->leaderMark->children()) {
            const ui::Rect r = part->WorldRect();
            EXPECT_TRUE(r.x >= seat.x - 0.01f && r.x + r.w <= seat.x + seat.w + 0.01f &&
                        r.y >= seat.y - 0.01f && r.y + r.h <= seat.y + seat.h + 0.01f)
                << part->name() << " leaves the seat";
        }
        const ui::Rect tab = f->leaderMark->Find("tabRim")->WorldRect();
        EXPECT_FALSE(Overlap(tab, f->MaskArea3D->WorldRect()));
        EXPECT_FALSE(Overlap(tab, f->namePlate->WorldRect()));
    }
}

// The end of a match turns every card: each seat shows its player's name and
// role together, the role written under its card and neither covering the
// name, a dead player's card shaded; and the last vote's marks are gone.
TEST(LocalReveal, TheEndShowsEveryNameWithItsRoleAndNoVoteMarks) {
    RealTable t;
    t.Start(6, 4);
    t.PlayOut(4);
    ASSERT_FALSE(t.game->isGameStarted);
    t.Wait(1);
    EXPECT_FALSE(t.panel->skipPanel->active());
    const auto& st = t.game->State();
    for (int s = 0; s < st.Count(); ++s) {
        SCOPED_TRACE(s);
        const PlayerFrame& f = *t.panel->players[static_cast<size_t>(s)];
        EXPECT_FALSE(f.isFront);
        EXPECT_TRUE(f.txtName->ActiveInTree());
        EXPECT_EQ(f.txtName->text, "N" + std::to_string(s));
        ASSERT_TRUE(f.txtRole->ActiveInTree());
        const economy::RoleCard* card = t.c.gm->tables.RoleCardAt(f.BackClass);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(f.roleCard->sprite, card->RoleCardImage);
        EXPECT_FALSE(f.txtRole->text.empty());
        for (const ui::Node* n : std::initializer_list<const ui::Node*>{f.rolePlate, f.roleCard})
            EXPECT_FALSE(Overlap(n->WorldRect(), f.namePlate->WorldRect())) << n->name();
        EXPECT_EQ(f.backShade->ActiveInTree(), !st.Alive(s)) << "the dead are told apart";
        EXPECT_EQ(f.LastVote, 0);
        for (const ui::Image* v : f.Votes) EXPECT_FALSE(v->active());
    }
    EXPECT_LT(st.AliveCount(), st.Count()) << "a deal where someone died";
}
