#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Services.h"
#include "replay/Online.h"
#include "tests/replay/ReplayFixture.h"

using namespace replay;

namespace {

constexpr const char* kServer = "http://127.0.0.1:11880";

Record Online(int players, uint64_t seed, int64_t playedAt) {
    Record r = test::Play(players, seed).record;
    r.online = true;
    r.playedAt = playedAt;
    return r;
}

}  // namespace

// A list of four: a good record, one damaged on the way, one of other rules
// and one the server then refuses. Only the good one reaches the shelf, each
// other with its own log line; the account's hash goes only into headers.
TEST(OnlineRecords, PutsTheGoodRecordsOnTheShelfAndRefusesTheRest) {
    engine::FakeHttp http;
    Shelf shelf;
    OnlineRecords online(http, shelf);
    const std::string good = Encode(Online(6, 1, 1700000000));
    std::string damaged = Encode(Online(7, 2, 1700000100));
    damaged[damaged.size() / 2] ^= 0x20;
    Record other = Online(5, 3, 1700000200);
    other.rulesVersion = kRulesVersion + 1;
    http.responses[std::string(kServer) + "/replays"] = {
        200,
        "11 1700000000 1 6\n12 1700000100 1 7\n13 1700000200 2 5\n14 1700000300 0 4\n"
        "not a line\n15 1 1 11\n",
        ""};
    http.responses[std::string(kServer) + "/replays/11"] = {200, good, ""};
    http.responses[std::string(kServer) + "/replays/12"] = {200, damaged, ""};
    http.responses[std::string(kServer) + "/replays/13"] = {200, Encode(other), ""};
    http.responses[std::string(kServer) + "/replays/14"] = {404, "not found\n", ""};

    engine::LogCapture log;
    int added = -1;
    online.Fetch(kServer, "acct-1", "secret-hash", [&](int n) { added = n; });
    EXPECT_EQ(added, 1);
    ASSERT_EQ(shelf.List().size(), 1u);
    const auto kept = shelf.Load(shelf.List().front());
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->online);
    EXPECT_EQ(Encode(*kept), good);
    EXPECT_TRUE(log.Contains("online record 12"));
    EXPECT_TRUE(log.Contains("online record 13"));
    EXPECT_TRUE(log.Contains("online record 14"));
    // The unreadable lines and the table of eleven were never asked for.
    EXPECT_EQ(http.requested.size(), 5u);
    for (size_t i = 0; i < http.requested.size(); ++i) {
        EXPECT_EQ(http.requested[i].find("secret-hash"), std::string::npos);
        const engine::HttpHeaders want{{"X-Account-Id", "acct-1"},
                                       {"X-Account-Hash", "secret-hash"}};
        EXPECT_EQ(http.requestedHeaders[i], want);
    }
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find("secret-hash"), std::string::npos);

    // Asked again, the record already kept is not fetched a second time.
    http.requested.clear();
    online.Fetch(kServer, "acct-1", "secret-hash", [&](int n) { added = n; });
    EXPECT_EQ(added, 0);
    EXPECT_EQ(std::count(http.requested.begin(), http.requested.end(),
                         std::string(kServer) + "/replays/11"),
              0);
    EXPECT_EQ(shelf.List().size(), 1u);
}

TEST(OnlineRecords, ARefusedListAddsNothing) {
    for (const int status : {401, 0, 500}) {
        SCOPED_TRACE(status);
        engine::FakeHttp http;
        Shelf shelf;
        OnlineRecords online(http, shelf);
        if (status != 0) http.responses[std::string(kServer) + "/replays"] = {status, "no\n", ""};
        engine::LogCapture log;
        int added = -1;
        online.Fetch(kServer, "acct-1", "secret-hash", [&](int n) { added = n; });
        EXPECT_EQ(added, 0);
        EXPECT_TRUE(shelf.List().empty());
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

// An answer that comes after the fetcher is gone is dropped, not used.
TEST(OnlineRecords, AnAnswerAfterTheFetcherIsGoneIsDropped) {
    engine::FakeHttp http;
    http.immediate = false;
    Shelf shelf;
    http.responses[std::string(kServer) + "/replays"] = {200, "1 1700000000 1 4\n", ""};
    {
        OnlineRecords online(http, shelf);
        online.Fetch(kServer, "acct-1", "h");
    }
    http.Flush();
    EXPECT_EQ(http.PendingCount(), 0u);
    EXPECT_TRUE(shelf.List().empty());
}
