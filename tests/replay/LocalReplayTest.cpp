#include <gtest/gtest.h>

#include "client/GameManager.h"
#include "engine/Log.h"
#include "local/GamePanelTable.h"
#include "local/LocalFixture.h"
#include "local/LocalPlay.h"
#include "local/LocalReplay.h"
#include "match/ChatLog.h"
#include "match/GamePanel.h"
#include "net/Define.h"
#include "replay/Rerun.h"
#include "rules/Random.h"
#include "session/GameModePanel.h"
#include "tests/replay/ReplayFixture.h"

using namespace qvtest;

namespace {

// Plays a local match to its end through the game's own entry points, with
// random presses among those the rules offer the player holding the phone
// (refused taps now and then, the Legend's kill, timed phases skipped or run
// out), stepping the engine as the table waits.
void PlayLocal(LocalGame& g, engine::Engine& e, uint64_t seed) {
    rules::Random rng(seed, 5);
    for (int i = 0; i < 200000 && g.isGameStarted; ++i) {
        if (g.TimedPhaseRunning()) {
            if (rng.Below(4) == 0)
                e.RunFrame(1.0);
            else
                g.ActionSkip_Click();
            continue;
        }
        const int seat = g.TurnSeat();
        if (seat < 0) {
            e.RunFrame(0.05);
            continue;
        }
        if (!g.ViewOpen()) {
            g.Ready();
            if (g.TurnSeat() == seat && !g.ViewOpen()) g.LocalPrepareAction();
            continue;
        }
        if (rng.Below(5) == 0) g.Action0_Click(seat);  // never offered: refused, not recorded
        const rules::View v = g.Match().ViewFor(seat, g.isKilling);
        if (v.killButton && !g.isKilling && rng.Below(3) == 0) {
            g.ActionKill_Click();
            continue;
        }
        std::vector<std::pair<int, int>> offered = replay::test::Offered(v);
        if (v.skip && !g.isKilling) offered.push_back({-1, 0});
        if (offered.empty()) {
            if (g.isKilling) g.ActionKill_Click();
            continue;
        }
        const auto [s, o] = offered[rng.Below(static_cast<uint32_t>(offered.size()))];
        if (s < 0)
            g.ActionSkip_Click();
        else if (o == 0)
            g.Action0_Click(s);
        else if (o == 1)
            g.Action1_Click(s);
        else
            g.Action2_Click(s);
    }
}

}  // namespace

// Every local match is kept when it ends, and its record plays out to the
// very position the table reached.
TEST(LocalRecord, EveryFinishedLocalMatchIsKeptAndPlaysBackToTheSameEnd) {
    for (int players = rules::kMinPlayers; players <= rules::kMaxSeats; ++players) {
        for (uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << players << " players, seed " << seed);
            LocalFixture f;
            replay::Shelf shelf;
            f.game->shelf = &shelf;
            f.StartWith(players, seed);
            PlayLocal(*f.game, *f.c.engine, seed);
            ASSERT_FALSE(f.game->isGameStarted);
            ASSERT_EQ(shelf.List().size(), 1u);
            EXPECT_EQ(f.game->LastRecord(), shelf.List().front());
            const auto rec = shelf.Load(shelf.List().front());
            ASSERT_TRUE(rec);
            EXPECT_EQ(rec->nicks.size(), static_cast<size_t>(players));
            EXPECT_EQ(rec->masks[2], 2);
            const auto frames = replay::Rerun(*rec);
            ASSERT_TRUE(frames);
            EXPECT_EQ(frames->back().step.kind, rules::StepKind::Ended);
            EXPECT_TRUE(replay::test::Same(frames->back().after, f.game->State()));
        }
    }
}

TEST(LocalRecord, AnAbandonedMatchIsNotKept) {
    LocalFixture f;
    replay::Shelf shelf;
    f.game->shelf = &shelf;
    f.StartWith(5, 3);
    f.Wait(10);
    f.game->PrepareRoomOffline();
    EXPECT_TRUE(shelf.List().empty());
    EXPECT_TRUE(f.game->LastRecord().empty());
}

namespace {

struct ReplayClient {
    TestClient c{1};
    LocalReplay& replays() { return *c.gm->localPlay->replays(); }
    GamePanel& panel() { return *dynamic_cast<GamePanel*>(c.gm->navigator.Panel<GamePanel>()); }
    std::string Keep(int players, uint64_t seed) {
        return c.gm->localPlay->shelf().Save(replay::test::Play(players, seed).record);
    }
    ReplayClient() { c.Frame(); }
};

}  // namespace

// The list on the game-mode screen opens a kept match on the match screen,
// every role face up.
TEST(ReplayScreen, TheListOpensAMatchOnTheTableWithEveryRoleFaceUp) {
    ReplayClient r;
    auto& mode = *r.c.gm->gameModePanel;
    r.c.gm->navigator.OpenPanel(&mode, false);
    r.c.Wait(0.5);
    mode.btnReplays->Click();
    EXPECT_TRUE(mode.txtNoReplays->active());
    mode.CloseFilter();
    r.Keep(6, 1);
    const std::string newest = r.Keep(8, 2);
    mode.btnReplays->Click();
    ASSERT_TRUE(mode.FilterReplays->active());
    EXPECT_FALSE(mode.txtNoReplays->active());
    ASSERT_EQ(mode.replayList->CellCount(), 2);
    auto* first = dynamic_cast<ui::Button*>(mode.replayList->content().Child("0"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->FindAs<ui::Text>("label")->text.find("8"), std::string::npos);
    first->Click();
    r.c.Wait(0.5);
    ASSERT_TRUE(r.replays().Watching());
    EXPECT_EQ(r.c.gm->navigator.curPanel, &r.panel());
    EXPECT_TRUE(r.replays().replayBar->active());
    const rules::MatchState& st = r.replays().Player()->Current().after;
    for (int s = 0; s < 8; ++s) {
        const match::SeatValue& v = r.panel().model.seats[static_cast<size_t>(s)];
        EXPECT_TRUE(v.taken);
        EXPECT_EQ(v.localReveal.role, static_cast<int>(st.RoleOf(s)));
        EXPECT_TRUE(v.localReveal.camp && v.localReveal.picture);
    }
    EXPECT_FALSE(r.c.gm->localPlay->table()->LocalStartButton->active());
}

TEST(ReplayScreen, PauseStepAndSpeedMoveThePlay) {
    ReplayClient r;
    const std::string name = r.Keep(10, 3);
    ASSERT_TRUE(r.replays().Watch(name));
    LocalReplay& rp = r.replays();
    const replay::Player& p = *rp.Player();
    EXPECT_EQ(p.Index(), 0u);
    EXPECT_EQ(p.Speed(), 1);

    // The deal lasts its seconds at x1, then the next step shows.
    r.c.Wait(p.Seconds(0) + 0.1);
    EXPECT_EQ(p.Index(), 1u);

    rp.btnReplayPause->Click();
    EXPECT_TRUE(p.Paused());
    const size_t held = p.Index();
    r.c.Wait(30);
    EXPECT_EQ(p.Index(), held);

    // By phase: forward lands where the tour changes, back returns to it.
    const rules::Tour before = p.Current().step.tour;
    rp.btnReplayForward->Click();
    const size_t next = p.Index();
    EXPECT_NE(p.Current().step.tour, before);
    EXPECT_EQ(p.Frames()[next - 1].step.tour, before);
    rp.btnReplayForward->Click();
    rp.btnReplayBack->Click();
    EXPECT_EQ(p.Index(), next);
    rp.btnReplayBack->Click();
    EXPECT_LT(p.Index(), next);
    EXPECT_EQ(p.Current().step.tour, before);

    // x4 covers four times the match in the same time; x16 sixteen; then x1 again.
    rp.btnReplaySpeed->Click();
    EXPECT_EQ(p.Speed(), 4);
    EXPECT_EQ(rp.btnReplaySpeed->FindAs<ui::Text>("label")->text, "x4");
    rp.btnReplaySpeed->Click();
    EXPECT_EQ(p.Speed(), 16);
    rp.btnReplaySpeed->Click();
    EXPECT_EQ(p.Speed(), 1);
    rp.btnReplaySpeed->Click();
    rp.btnReplayPause->Click();
    EXPECT_FALSE(p.Paused());
    const size_t from = p.Index();
    double need = 0;
    for (size_t i = from; i < from + 3; ++i) need += p.Seconds(i);
    r.c.Wait(need / 4 - p.Elapsed() / 4 + 0.1);
    EXPECT_GE(p.Index(), from + 3);

    // Played to the end the table shows the winner's message and stays.
    rp.btnReplaySpeed->Click();
    r.c.Wait(3000);
    EXPECT_TRUE(p.AtEnd());
    EXPECT_EQ(p.Current().step.kind, rules::StepKind::Ended);
    // Every pick is told by name under the message while its step is on show.
    ASSERT_TRUE(rp.Watch(name));
    const replay::Player& again = *rp.Player();
    rp.btnReplayPause->Click();
    int told = 0;
    for (size_t i = 0; i < again.Frames().size(); ++i) {
        rp.btnReplayPause->Click();
        r.c.Wait(again.Seconds(again.Index()) + 0.05);
        rp.btnReplayPause->Click();
        for (const replay::Press& q : again.Current().presses) {
            if (q.kind != replay::PressKind::Pick) continue;
            const std::string line = r.c.gm->GetText(
                "IDS_REPLAYPICK", {r.c.gm->localPlay->table()->GetName(q.seat, true),
                                   r.c.gm->localPlay->table()->GetName(q.target, true)});
            EXPECT_NE(r.panel().midClass->text.find(line), std::string::npos) << line;
            ++told;
        }
        if (again.AtEnd()) break;
    }
    EXPECT_GT(told, 10);
}

TEST(ReplayScreen, ADamagedRecordGivesANoticeAndLeavesTheScreenAlone) {
    ReplayClient r;
    const std::string name = r.Keep(5, 1);
    // Without a preferences file the shelf is in memory: a record of other
    // rules stands for a damaged one (the bytes' own damage is the shelf's test).
    replay::Record other = replay::test::Play(5, 2).record;
    other.rulesVersion = replay::kRulesVersion + 1;
    const std::string bad = r.c.gm->localPlay->shelf().Save(other);
    const ui::Panel* before = r.c.gm->navigator.curPanel;
    engine::LogCapture log;
    EXPECT_FALSE(r.replays().Watch(bad));
    EXPECT_FALSE(r.replays().Watching());
    EXPECT_EQ(r.c.gm->navigator.curPanel, before);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(r.c.gm->navigator.Panel<PopUpNoticePanel>()->active());
    // The list leaves it out.
    const auto rows = r.replays().Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, name);
}

// A local match played on the real table offers its replay when it ends.
TEST(ReplayScreen, AFinishedLocalMatchOffersItsReplay) {
    ReplayClient r;
    LocalGame& g = *r.c.gm->localPlay->game();
    g.StartLocalGame();
    g.seedOverride = 4;
    g.PrepareRoomOffline();
    for (int i = 0; i < 6; ++i) g.AddLocalPlayer("P" + std::to_string(i), i);
    g.LocalGameStart();
    LocalReplay& rp = r.replays();
    EXPECT_FALSE(rp.btnWatchReplay->active());
    PlayLocal(g, *r.c.engine, 4);
    ASSERT_FALSE(g.isGameStarted);
    ASSERT_TRUE(rp.btnWatchReplay->active());
    const rules::MatchState end = g.State();
    rp.btnWatchReplay->Click();
    ASSERT_TRUE(rp.Watching());
    EXPECT_FALSE(rp.btnWatchReplay->active());
    EXPECT_TRUE(replay::test::Same(rp.Player()->Frames().back().after, end));
    // Leaving the table ends the replay.
    r.panel().BackButton();
    r.c.Frame();
    EXPECT_FALSE(rp.Watching());
    EXPECT_FALSE(rp.replayBar->active());
}

// A record of an online match brought from the server stands in the list
// marked online, beside the local ones, and plays on the same table.
TEST(ReplayScreen, AnOnlineRecordIsListedMarkedOnlineAndPlays) {
    ReplayClient r;
    auto* http = dynamic_cast<engine::FakeHttp*>(&r.c.engine->http());
    ASSERT_NE(http, nullptr);
    replay::Record online = replay::test::Play(7, 5).record;
    online.online = true;
    http->responses["http://rec:1/replays"] = {200, "3 1700000000 1 7\n", ""};
    http->responses["http://rec:1/replays/3"] = {200, replay::Encode(online), ""};
    r.Keep(5, 1);
    r.replays().FetchOnline("http://rec:1", "acct", "hash");
    auto& mode = *r.c.gm->gameModePanel;
    r.c.gm->navigator.OpenPanel(&mode, false);
    r.c.Wait(0.5);
    mode.btnReplays->Click();
    ASSERT_EQ(mode.replayList->CellCount(), 2);
    auto* first = dynamic_cast<ui::Button*>(mode.replayList->content().Child("0"));
    auto* second = dynamic_cast<ui::Button*>(mode.replayList->content().Child("1"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->FindAs<ui::Text>("label")->text.find("online"), std::string::npos);
    EXPECT_EQ(second->FindAs<ui::Text>("label")->text.find("online"), std::string::npos);
    first->Click();
    r.c.Wait(0.5);
    ASSERT_TRUE(r.replays().Watching());
    EXPECT_EQ(r.replays().Player()->Current().after.Count(), 7);
}

// An online record's chat comes into the match screen's chat log as the play
// reaches each line: with the first step that starts at or after its time, in
// its seat's colour and its markup shown as typed; going back rebuilds the log.
TEST(ReplayScreen, AnOnlineRecordsChatComesInAtItsTimesAndGoesBackWithThePlay) {
    ReplayClient r;
    replay::Record rec = replay::test::Play(6, 7).record;
    rec.online = true;
    const replay::Player timing(*replay::Rerun(rec));
    std::vector<double> starts{0};
    for (size_t i = 0; i + 1 < timing.Frames().size(); ++i)
        starts.push_back(starts.back() + timing.Seconds(i));
    ASSERT_GT(starts.size(), 8u);
    const auto ms = [](double s) { return static_cast<uint32_t>(s * 1000); };
    // Said at the very start, exactly as step 3 starts, and during step 5.
    rec.chat = {{0, 0, "<b>bold</b> & <color=red>red</color>"},
                {ms(starts[3]), 2, "at three"},
                {ms(starts[5] + 0.5), 1, "shown with six"}};
    const std::vector<size_t> shownWith{0, 3, 6};
    ASSERT_TRUE(r.replays().Watch(r.c.gm->localPlay->shelf().Save(rec)));
    LocalReplay& rp = r.replays();
    const replay::Player& p = *rp.Player();
    const auto said = [&] {
        std::vector<std::string> t;
        for (const match::ChatLine& l : r.panel().model.chat.Lines())
            if (l.kind == match::ChatLine::Kind::Said) t.push_back(l.text);
        return t;
    };
    const auto expected = [&](size_t index) {
        std::vector<std::string> t;
        for (size_t i = 0; i < rec.chat.size(); ++i)
            if (shownWith[i] <= index) t.push_back(rec.chat[i].text);
        return t;
    };

    // The first line, as live chat shows it: the seat's name in its colour
    // and the text literally.
    ASSERT_EQ(said(), expected(0));
    match::ChatLine first;
    first.kind = match::ChatLine::Kind::Said;
    first.sender = rec.nicks[0];
    first.colour = FTServerCore::Define::ColorHexFromColor(*FTServerCore::Define::SeatColor(0));
    first.text = rec.chat[0].text;
    EXPECT_NE(r.panel().chatLog->text.find(first.Rich()), std::string::npos)
        << r.panel().chatLog->text;
    // The match screen's own log sits in the online frame, which local play
    // hides: the replay shows the same lines in a box of its own.
    ASSERT_TRUE(rp.replayChat->ActiveInTree());
    EXPECT_EQ(rp.replayChatLog->text, r.panel().chatLog->text);

    // At x1 every step holds exactly the lines said before it starts; then x4.
    for (size_t guard = 0; guard < 20000 && p.Index() < 7; ++guard) {
        const size_t at = p.Index();
        r.c.Wait(0.05);
        if (p.Index() != at) {
            ASSERT_EQ(said(), expected(p.Index())) << "step " << p.Index();
        }
    }
    ASSERT_EQ(p.Index(), 7u);
    rp.btnReplaySpeed->Click();
    r.c.Wait(starts[9] / 4);
    EXPECT_GE(p.Index(), 9u);
    EXPECT_EQ(said(), expected(p.Index()));

    // Back by phase to the start: the log holds the first line alone again.
    rp.btnReplayPause->Click();
    for (int i = 0; i < 50 && p.Index() > 0; ++i) rp.btnReplayBack->Click();
    ASSERT_EQ(p.Index(), 0u);
    EXPECT_EQ(said(), expected(0));
    for (int i = 0; i < 50 && p.Index() < 6; ++i) {
        rp.btnReplayForward->Click();
        EXPECT_EQ(said(), expected(p.Index())) << "step " << p.Index();
    }
    EXPECT_EQ(rp.replayChatLog->text, r.panel().chatLog->text);

    // A record without chat keeps the table's view clear.
    replay::Record quiet = replay::test::Play(6, 8).record;
    ASSERT_TRUE(rp.Watch(r.c.gm->localPlay->shelf().Save(quiet)));
    EXPECT_FALSE(rp.replayChat->ActiveInTree());
}
