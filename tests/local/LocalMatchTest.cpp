#include <gtest/gtest.h>

#include <algorithm>

#include "local/LocalFixture.h"
#include "rules/Random.h"

using namespace qvtest;

namespace {

struct Press {
    enum Kind { Seat, Skip, Kill } kind;
    int seat = -1;
    int option = 0;
};

// Everything the acting player could press right now, read off the screen.
std::vector<Press> Offered(const FakeTable& t) {
    std::vector<Press> out;
    for (int option = 0; option < 3; ++option)
        for (int s : t.Offered(option)) out.push_back({Press::Seat, s, option});
    if (t.skip) out.push_back({Press::Skip});
    if (t.kill) out.push_back({Press::Kill});
    return out;
}

void Tap(LocalFixture& f, const Press& p) {
    switch (p.kind) {
        case Press::Seat:
            if (p.option == 0) f.game->Action0_Click(p.seat);
            if (p.option == 1) f.game->Action1_Click(p.seat);
            if (p.option == 2) f.game->Action2_Click(p.seat);
            break;
        case Press::Skip:
            f.game->ActionSkip_Click();
            break;
        case Press::Kill:
            f.game->ActionKill_Click();
            break;
    }
}

// What a turn must never show: buttons on the viewer's own seat, buttons for
// a dead viewer, camps that the viewer's role does not see.
void CheckPrivateView(const LocalFixture& f, int viewer) {
    const auto& st = f.game->State();
    const rules::Role me = st.RoleOf(viewer);
    EXPECT_TRUE(f.table->seats[static_cast<size_t>(viewer)].side);
    for (int o = 0; o < 3; ++o)
        EXPECT_FALSE(f.table->seats[static_cast<size_t>(viewer)].actions.HasAction(o));
    for (int s = 0; s < st.Count(); ++s) {
        if (s == viewer) continue;
        const auto& seat = f.table->seats[static_cast<size_t>(s)];
        const bool blind = me == rules::Role::Philosopher || me == rules::Role::Healer ||
                           me == rules::Role::Legend || me == rules::Role::Sorcerer ||
                           me == rules::Role::Eros;
        if (blind) {
            EXPECT_FALSE(seat.side) << "seat " << s << " shown to " << rules::RoleName(me);
        }
        if (rules::IsEvil(me)) {
            EXPECT_TRUE(seat.side);
        }
    }
}

struct Outcome {
    std::string message;
    int steps = 0;
};

// Plays a whole match through the screens: the turn screen's and the role
// page's buttons, random presses among those the private view offers, timed
// phases skipped, run out or lengthened.
Outcome PlayMatch(LocalFixture& f, int players, uint64_t seed) {
    f.game->StartLocalGame();
    f.game->seedOverride = seed;
    f.game->PrepareRoomOffline();
    for (int i = 0; i < players; ++i) f.SeatThroughScreen("P" + std::to_string(i));
    f.game->LocalGameStart();
    rules::Random rng(seed, 99);
    Outcome out;
    while (f.game->isGameStarted && out.steps < 5000) {
        ++out.steps;
        if (f.game->TimedPhaseRunning()) {
            const uint32_t r = rng.Below(10);
            if (r < 7) {
                f.game->ActionSkip_Click();
            } else if (r < 8) {
                f.game->LocalAddSecond();
                f.Step();
            } else {
                f.Step(1.0);
            }
            continue;
        }
        if (!f.UntilTurn()) break;
        const int seat = f.game->TurnSeat();
        EXPECT_TRUE(f.game->State().Alive(seat));
        f.TakePhone();
        while (f.game->ViewOpen()) {
            CheckPrivateView(f, seat);
            const auto options = Offered(*f.table);
            if (options.empty()) {
                ADD_FAILURE() << "a turn with nothing to press";
                return out;
            }
            Tap(f, options[rng.Below(static_cast<uint32_t>(options.size()))]);
        }
        // The private view is gone before the phone moves on.
        for (const auto& s : f.table->seats) {
            EXPECT_TRUE(s.actions.action[0].empty() && s.actions.action[1].empty() &&
                        s.actions.action[2].empty());
            EXPECT_FALSE(s.love);
        }
        EXPECT_FALSE(f.table->kill);
        // A skip may have ended the turn phase and begun timed talk at once.
        if (!f.game->TimedPhaseRunning()) {
            EXPECT_FALSE(f.table->skip);
        }
    }
    f.Wait(30);  // the last announcements play out
    out.message = f.table->message;
    return out;
}

}  // namespace

TEST(LocalMatch, WholeMatchesThroughTheScreensReachAWinnerWithEveryRoleShown) {
    int politicianWins = 0;
    for (int players : {4, 5, 10}) {
        for (uint64_t seed : {1u, 2u, 3u, 4u}) {
            LocalFixture f;
            const Outcome o = PlayMatch(f, players, seed);
            ASSERT_FALSE(f.game->isGameStarted) << players << " players, seed " << seed;
            const std::vector<std::string> winners = {
                f.T("IDS_WINNERGOODS"), f.T("IDS_WINNEREVILS"), f.T("IDS_WINNERPOLITICIAN")};
            EXPECT_NE(std::find(winners.begin(), winners.end(), o.message), winners.end())
                << o.message;
            politicianWins += o.message == winners[2] ? 1 : 0;
            for (int s = 0; s < players; ++s) {
                const auto& seat = f.table->seats[static_cast<size_t>(s)];
                EXPECT_TRUE(seat.side && seat.rolePicture && seat.back) << "seat " << s;
            }
            int living = 0;
            for (int s = 0; s < players; ++s)
                living += f.table->seats[static_cast<size_t>(s)].dead ? 0 : 1;
            EXPECT_EQ(living, f.game->State().AliveCount());
            EXPECT_EQ(living, f.game->LocalAliveCount);
            const auto& sounds = f.table->sounds;
            const local::Sound last = o.message == winners[0]   ? local::Sound::WinGood
                                      : o.message == winners[1] ? local::Sound::WinEvil
                                                                : local::Sound::WinPolitician;
            EXPECT_NE(std::find(sounds.begin(), sounds.end(), last), sounds.end());
            // Nothing runs on after the end: no turn screen comes back.
            f.Wait(120);
            EXPECT_EQ(f.game->TurnSeat(), -1);
        }
    }
    (void)politicianWins;
}

TEST(LocalMatch, SameSeedSameMatch) {
    std::vector<std::string> a, b;
    for (auto* out : {&a, &b}) {
        LocalFixture f;
        PlayMatch(f, 10, 42);
        for (const auto& m : f.table->messages) out->push_back(m.second);
    }
    EXPECT_EQ(a, b);
}

TEST(LocalMatch, RolePhaseShowsEachPlayerTheirCardOnceInSeatOrder) {
    LocalFixture f;
    f.StartWith(5, 3);
    for (int seat = 0; seat < 5; ++seat) {
        ASSERT_TRUE(f.UntilTurn());
        EXPECT_EQ(f.game->TurnSeat(), seat);
        EXPECT_EQ(f.turn->txtNickName->text, "P" + std::to_string(seat));
        // The seat's number beside the name, as the table shows it.
        auto* number = f.turn->seatBadge->FindAs<ui::Text>("txtSeat");
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->text, std::to_string(seat + 1));
        f.turn->btnReady->Click();
        ASSERT_TRUE(f.page->active());
        EXPECT_EQ(f.page->txtTitle->text, f.T("IDS_LOCALYOURROLE", {"P" + std::to_string(seat)}));
        const auto* card =
            f.game->Tables().RoleCardAt(static_cast<int>(f.game->State().RoleOf(seat)));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(f.page->roleCard->sprite, card->RoleCardImage);
        EXPECT_EQ(f.page->txtFrame->text, f.T(card->RoleInfoKey()));
        f.page->btnAction->Click();
    }
    // Five living and no leader: an election, timed talk first.
    EXPECT_TRUE(f.game->TimedPhaseRunning());
    EXPECT_EQ(f.table->message, f.T("IDS_WHOISLEADER"));
    f.game->ActionSkip_Click();
    ASSERT_TRUE(f.UntilTurn());
    f.turn->btnReady->Click();
    EXPECT_FALSE(f.page->active() &&
                 f.c.gm->navigator.curPanel == f.page);  // never again this match
    EXPECT_TRUE(f.game->ViewOpen());
    EXPECT_TRUE(f.table->skip);
    EXPECT_EQ(f.table->Offered().size(), 4u);
    // The table names whose view is open, and only while it is.
    const int holder = f.game->TurnSeat();
    EXPECT_EQ(f.table->turnOf, holder);
    f.game->ActionSkip_Click();
    EXPECT_FALSE(f.game->ViewOpen());
    EXPECT_EQ(f.table->turnOf, -1);
}
