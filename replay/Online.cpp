/*
 * Brings a player's online records from a server onto the local shelf over asynchronous HTTP. A
 * fetch first asks for the list, parses it, drops the entries the shelf already holds, then
 * requests the remaining records one by one, decoding and saving what arrives. One shared run
 * object travels through the callbacks of a fetch and counts the answers still due, so the
 * caller's callback fires once, after the last of them.
 */
#include "replay/Online.h"

#include <charconv>
#include <set>
#include <utility>

#include "engine/Log.h"
#include "engine/Services.h"

namespace replay {

namespace {

// Eighteen digits at most keep the value below the int64_t limit of about 9.2e18. The whole field
// must be digits: "12x" stops from_chars early and fails the end test.
bool Number(std::string_view s, int64_t& out) {
    if (s.empty() || s.size() > 18 || s.front() == '-' || s.front() == '+') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

// The online records the shelf holds, by when they were played and how
// many sat: what the server's list tells of each.
std::set<std::pair<int64_t, int>> OnShelf(const Shelf& shelf) {
    std::set<std::pair<int64_t, int>> out;
    for (const std::string& name : shelf.List()) {
        const std::optional<Record> r = shelf.Load(name);
        if (r && r->online) out.insert({r->playedAt, static_cast<int>(r->nicks.size())});
    }
    return out;
}

}  // namespace

std::vector<Listed> ParseList(std::string_view body) {
    std::vector<Listed> out;
    // The cap counts accepted lines, so malformed ones do not use up places.
    while (!body.empty() && out.size() < kKept) {
        const size_t eol = body.find('\n');
        std::string_view line = body.substr(0, eol);
        body = eol == std::string_view::npos ? std::string_view() : body.substr(eol + 1);
        int64_t f[4] = {};
        int n = 0;
        bool ok = true;
        while (ok && !line.empty()) {
            const size_t sp = line.find(' ');
            // The n < 4 test runs before f[n++], so a fifth field fails the line instead of
            // writing past the array. "7 1000 2 5" gives id 7, playedAt 1000 and 5 players; the
            // third number must parse but is not kept.
            ok = n < 4 && Number(line.substr(0, sp), f[n++]);
            line = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
        }
        if (ok && n == 4 && f[0] > 0 && f[3] >= rules::kMinPlayers && f[3] <= rules::kMaxSeats)
            out.push_back({f[0], f[1], static_cast<int>(f[3])});
    }
    return out;
}

struct OnlineRecords::Run {
    std::string address;
    engine::HttpHeaders headers;
    std::function<void(int)> done;
    int waiting = 0;
    int added = 0;
};

OnlineRecords::OnlineRecords(engine::Http& http, Shelf& shelf) : http_(http), shelf_(shelf) {}

// Callbacks hold their own copy of the shared flag, so a late answer can still read it after this
// object is gone and return before touching any member. In that case `done` is not called.
OnlineRecords::~OnlineRecords() {
    *alive_ = false;
}

void OnlineRecords::Fetch(const std::string& address, const std::string& account,
                          const std::string& hash, std::function<void(int)> done) {
    // With nothing to ask, `done` runs at once, before Fetch returns.
    if (address.empty() || account.empty()) {
        if (done) done(0);
        return;
    }
    auto run = std::make_shared<Run>();
    run->address = address;
    run->headers = {{"X-Account-Id", account}, {"X-Account-Hash", hash}};
    run->done = std::move(done);
    // The list request itself counts as one awaited answer.
    run->waiting = 1;
    http_.GetWithHeaders(address + "/replays", run->headers,
                         [this, run, alive = alive_](engine::HttpResponse r) {
                             if (!*alive) return;
                             if (r.status != 200) {
                                 engine::Log("replay: the server refused the list of records ({})",
                                             r.status == 0 ? r.error : std::to_string(r.status));
                             } else {
                                 // Got adds its requests to the count before Finished takes the
                                 // list's own one off, so the count cannot reach zero while
                                 // records are still to be requested.
                                 Got(run, r.body);
                             }
                             Finished(run);
                         });
}

void OnlineRecords::Got(const std::shared_ptr<Run>& run, const std::string& body) {
    const std::set<std::pair<int64_t, int>> held = OnShelf(shelf_);
    for (const Listed& l : ParseList(body)) {
        // The shelf is matched by time and table size because a stored record does not carry the
        // server's id.
        if (held.count({l.playedAt, l.players}) != 0) continue;
        ++run->waiting;
        const std::string source = "online record " + std::to_string(l.id);
        http_.GetWithHeaders(
            run->address + "/replays/" + std::to_string(l.id), run->headers,
            [this, run, source, alive = alive_](engine::HttpResponse r) {
                if (!*alive) return;
                if (r.status != 200) {
                    engine::Log("replay: the server refused {} ({})", source,
                                r.status == 0 ? r.error : std::to_string(r.status));
                } else if (std::optional<Record> rec = Decode(r.body, source); rec) {
                    if (!rec->online) {
                        engine::Log("replay: refused {}: not the record of an online match",
                                    source);
                    } else if (!shelf_.Save(*rec).empty()) {
                        ++run->added;
                    }
                }
                Finished(run);
            });
    }
}

void OnlineRecords::Finished(const std::shared_ptr<Run>& run) {
    // With two records to fetch, waiting goes 1, 3, then 2 after the list and 0 after both
    // records. Failed answers must come through here too, or `done` would never run.
    if (--run->waiting == 0 && run->done) run->done(run->added);
}

}  // namespace replay
