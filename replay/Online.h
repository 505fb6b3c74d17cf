#pragma once

// The records of the player's own online matches, brought from the
// development server's HTTP port onto the shelf so that they can be watched
// offline like local ones. The account proves itself with its id and hash
// in request headers; the hash is never logged and never part of an address.
// Everything comes back through the platform's HTTP layer, so the frame loop
// never waits for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "replay/Shelf.h"

namespace engine {
class Http;
}

namespace replay {

// One line of the server's list: "id playedAt winner players".
struct Listed {
    int64_t id = 0;
    int64_t playedAt = 0;
    int players = 0;
};

// The list's lines that read as records (at most kKept); the others are
// left out.
std::vector<Listed> ParseList(std::string_view body);

class OnlineRecords {
  public:
    OnlineRecords(engine::Http& http, Shelf& shelf);
    ~OnlineRecords();
    OnlineRecords(const OnlineRecords&) = delete;
    OnlineRecords& operator=(const OnlineRecords&) = delete;

    // Asks `address` ("http://HOST:PORT"; empty: nothing happens) for the
    // account's records and puts on the shelf each one it does not hold yet.
    // A refused answer, or a record that is damaged, of other rules or not
    // an online one, is left out with one log line. `done` hears how many
    // were added, once every answer is in.
    void Fetch(const std::string& address, const std::string& account, const std::string& hash,
               std::function<void(int added)> done = {});

  private:
    struct Run;
    void Got(const std::shared_ptr<Run>& run, const std::string& body);
    void Finished(const std::shared_ptr<Run>& run);

    engine::Http& http_;
    Shelf& shelf_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace replay
