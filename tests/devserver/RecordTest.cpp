// The records the server keeps of its matches: they replay step for step
// through the rules, and they are served to the players who sat in them and
// to nobody else.
#include <map>

#include "VirtualClock.h"
#include "replay/Record.h"
#include "replay/Rerun.h"

namespace devtest {
namespace {

class DevServerRecords : public VirtualClockFixture {
  protected:
    std::string Get(const std::string& path, const Creds& who) {
        return HttpGet(S().NewsPort(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                           "X-Account-Id: " + who.id +
                                           "\r\nx-account-hash: " + who.hash + "\r\n\r\n");
    }
    static int Status(const std::string& reply) {
        return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(reply.substr(9, 3)) : 0;
    }
    static std::string Body(const std::string& reply) {
        const auto at = reply.find("\r\n\r\n");
        return at == std::string::npos ? "" : reply.substr(at + 4);
    }
};

struct Human {
    Creds creds;
    DevClient game;
    int seat = -1;
    std::vector<Bytes> seen;
    std::optional<Bytes> done;
};

// Matches of several sizes, each with two real players who vote whenever a
// phase lets them and one of whom spent a chalice on the Ghost, the rest
// bots: the record of each, re-run through the rules, takes exactly the
// steps the server took (every step and table folded into one digest), and
// ends with the roles and the winner the players were told.
TEST_F(DevServerRecords, AnOnlineMatchReplaysStepForStep) {
    for (const int bots : {2, 5, 8}) {
        SCOPED_TRACE(bots);
        auto o = Virtual();
        o.bots = bots;
        o.seed = 40 + static_cast<std::uint64_t>(bots);
        o.botWaitSeconds = 100;  // both players sit down before the bots do
        StartVirtual(o);
        Human h[2];
        for (int i = 0; i < 2; ++i) {
            h[i].creds = Register("rec" + std::to_string(bots) + std::to_string(i));
            Change(h[i].creds.id, [](devserver::Account& a) { a.chalices = 1; });
            h[i].seat =
                SitDown(h[i].game, AskRoom(h[i].creds, protocol::Encode(room::NormalRequest{})),
                        h[i].creds);
            ASSERT_GE(h[i].seat, 0);
        }
        for (int step = 0; step < 40000 && !(h[0].done && h[1].done); ++step) {
            *now_ += 1;
            for (Human& p : h) {
                protocol::report::Report own{.seat = static_cast<std::uint8_t>(p.seat)};
                own.causes.fill(true);
                p.game.Send(own);
                ASSERT_TRUE(p.game.Expect(D::FT_NOTICE, D::NOTICE_REPORTFAIL));
                for (Bytes& m : p.game.skipped) {
                    if (m.size() >= 3 && m[0] == D::FT_GAME && m[1] == D::GAME_ROUND) {
                        const int tour = m[2];
                        if (tour == 1 && &p == &h[0])
                            p.game.Send(game::ChaliceRequest{.chalice = 1});
                        // A vote on the first seat not their own, in every phase that takes one.
                        if (tour == 5 || tour == 8 || tour == 15 || tour == 19) {
                            p.game.Send(game::VoteRequest{
                                .target = static_cast<std::uint8_t>(p.seat == 0 ? 1 : 0)});
                        }
                    }
                    if (m.size() >= 2 && m[0] == D::FT_GAME && m[1] == D::GAME_DONE) p.done = m;
                    p.seen.push_back(std::move(m));
                }
                p.game.skipped.clear();
            }
        }
        ASSERT_TRUE(h[0].done && h[1].done) << "the match did not end";

        // The record both players were seated in.
        std::vector<devserver::RecordEntry> lists[2];
        std::optional<std::string> bytes;
        S().WithStore([&](devserver::Store& s) {
            for (int i = 0; i < 2; ++i) lists[i] = s.RecordsOf(h[i].creds.id);
            if (!lists[0].empty()) bytes = s.RecordFor(h[0].creds.id, lists[0][0].id);
        });
        ASSERT_EQ(lists[0].size(), 1u);
        ASSERT_EQ(lists[1].size(), 1u);
        EXPECT_EQ(lists[0][0].id, lists[1][0].id);
        ASSERT_TRUE(bytes);
        const auto rec = replay::Decode(*bytes, "the stored record");
        ASSERT_TRUE(rec);
        EXPECT_TRUE(rec->online);
        EXPECT_EQ(lists[0][0].players, static_cast<int>(rec->nicks.size()));
        ASSERT_EQ(rec->wishes.size(), rec->nicks.size());
        EXPECT_EQ(rec->wishes[static_cast<std::size_t>(h[0].seat)], 1);

        const auto frames = replay::Rerun(*rec);
        ASSERT_TRUE(frames);
        std::int64_t id = 0;
        std::uint64_t digest = 0;
        bool logged = false;
        {
            std::lock_guard lock(logMu_);
            for (const auto& l : logs_) {
                const auto r = l.find(", record " + std::to_string(lists[0][0].id) + ", digest ");
                if (r == std::string::npos) continue;
                id = lists[0][0].id;
                digest = std::stoull(l.substr(l.find(", digest ") + 9));
                logged = true;
            }
        }
        ASSERT_TRUE(logged);
        EXPECT_EQ(id, lists[0][0].id);
        EXPECT_EQ(replay::Digest(*frames), digest) << "the re-run left the server's path";

        // What the players were told at the end is what the re-run ends with.
        const rules::MatchState& end = frames->back().after;
        auto d = Read(*h[1].done);
        EXPECT_EQ(d.ReadByte(), static_cast<int>(rec->winner));
        EXPECT_EQ(frames->back().step.winner, rec->winner);
        d.ReadByte();
        ASSERT_EQ(d.ReadByte(), end.Count());
        for (int i = 0; i < end.Count(); ++i)
            EXPECT_EQ(d.ReadByte(), static_cast<int>(end.RoleOf(i)));
        EXPECT_EQ(end.RoleOf(h[0].seat), rules::Role::Ghost) << "the chalice was granted";
        // Deaths told on the wire are the re-run's dead.
        std::map<int, bool> toldDead;
        for (const Bytes& m : h[1].seen) {
            if (m[1] == D::GAME_DEAD && m.size() >= 4 && m[2] >= 1 && m[2] <= 4) {
                toldDead[m[3]] = true;
                if (m[2] == 3 && m.size() >= 7 && m[5] == 2) toldDead[m[6]] = true;
            }
            if (m[1] == D::GAME_ALIVE && m.size() >= 3) toldDead[m[2]] = false;
        }
        for (int i = 0; i < end.Count(); ++i) EXPECT_EQ(toldDead[i], !end.Alive(i)) << "seat " << i;
    }
}

// A stored record as the HTTP port serves it: to the accounts seated in it,
// with their own hash, and nothing to anyone else.
TEST_F(DevServerRecords, RecordsAreServedOnlyToTheirOwnPlayers) {
    const Creds ann = Register("ann1"), bob = Register("bob1"), cid = Register("cid1");
    std::int64_t shared = 0, annOnly = 0;
    S().WithStore([&](devserver::Store& s) {
        ASSERT_TRUE(s.AddRecord({ann.id, bob.id}, {0, 1700000000, 1, 7}, "shared-bytes", &shared));
        ASSERT_TRUE(s.AddRecord({ann.id}, {0, 1700000100, 2, 4}, std::string("a\0b", 3), &annOnly));
    });
    EXPECT_EQ(Body(Get("/replays", ann)), std::to_string(annOnly) + " 1700000100 2 4\n" +
                                              std::to_string(shared) + " 1700000000 1 7\n");
    EXPECT_EQ(Body(Get("/replays", bob)), std::to_string(shared) + " 1700000000 1 7\n");
    EXPECT_EQ(Body(Get("/replays", cid)), "");
    const std::string one = Get("/replays/" + std::to_string(annOnly), ann);
    EXPECT_EQ(Status(one), 200);
    EXPECT_EQ(Body(one), std::string("a\0b", 3));

    const std::string sid = std::to_string(shared), aid = std::to_string(annOnly);
    const Creds wrongHash{ann.id, bob.hash}, noHash{ann.id, ""}, nobody{"no-such-id", ann.hash};
    const struct {
        std::string path;
        Creds who;
        int status;
    } cases[] = {
        {"/replays", wrongHash, 401},  {"/replays/" + sid, wrongHash, 401},
        {"/replays", noHash, 401},     {"/replays", nobody, 401},
        {"/replays/" + aid, bob, 404},  // another's record looks like none at all
        {"/replays/" + aid, cid, 404}, {"/replays/999999", ann, 404},
        {"/replays/0", ann, 400},      {"/replays/-1", ann, 400},
        {"/replays/+1", ann, 400},     {"/replays/1x", ann, 400},
        {"/replays/", ann, 400},       {"/replays/1234567890123456789", ann, 400},
        {"/replays/" + sid, bob, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string reply = Get(c.path, c.who);
        EXPECT_EQ(Status(reply), c.status);
        // The secret never comes back, in the answer or the log.
        EXPECT_EQ(reply.find(ann.hash), std::string::npos);
    }
    EXPECT_FALSE(LogHas(ann.hash));
    EXPECT_FALSE(LogHas(bob.hash));
    // Without headers at all.
    EXPECT_EQ(Status(HttpGet(S().NewsPort(), "GET /replays HTTP/1.1\r\n\r\n")), 401);
}

// Each account keeps its newest twenty; a record nobody keeps is gone.
TEST_F(DevServerRecords, EachAccountKeepsItsNewestTwenty) {
    const Creds ann = Register("ann2"), bob = Register("bob2");
    std::vector<std::int64_t> ids;
    S().WithStore([&](devserver::Store& s) {
        for (int i = 0; i < 23; ++i) {
            std::int64_t id = 0;
            std::vector<std::string> seated{ann.id};
            if (i == 0) seated.push_back(bob.id);
            ASSERT_TRUE(s.AddRecord(seated, {0, i, 1, 4}, "r" + std::to_string(i), &id));
            ids.push_back(id);
        }
        const auto list = s.RecordsOf(ann.id);
        ASSERT_EQ(list.size(), 20u);
        EXPECT_EQ(list.front().id, ids.back());
        EXPECT_EQ(list.back().id, ids[3]);
        // Bob still holds the first one; ann's second and third are gone for good.
        EXPECT_EQ(s.RecordFor(bob.id, ids[0]), "r0");
        EXPECT_FALSE(s.RecordFor(ann.id, ids[0]));
        EXPECT_FALSE(s.RecordFor(ann.id, ids[1]));
    });
}

}  // namespace
}  // namespace devtest
