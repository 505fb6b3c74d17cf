#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace devserver {

// One account as the lobby keeps it. The secret the client holds is never
// here: only its salted hash, which stays inside Store.
struct Account {
    std::string id;  // GUID text, lower case
    std::string nick;
    int nickQueue = 0;
    std::string device;
    int coins = 0;
    int gems = 0;
    int chalices = 0;
    int level = 1;
    int exp = 0;
    int rating = 1000;
    int matches = 0;
    int wins = 0;
    int mostPlayed = 0;
    int mask = 0, frame = 0, background = 0, tomb = 0;  // GameIDs of the equipped items
    bool cultPass = false;
    int cultLevel = 0;
    int cultExp = 0;
    bool showRank = false;
    std::string about;
    bool moderator = false;
    bool tutorialDone = false;
    int dailySuccess = 0;
    int dailyFailure = 0;
    int dailyDoubled = 0;
    int wheelMultiplier = 0;
};

struct Quest {
    int slot = 0;
    int type = 0;
    int current = 0;
    int target = 0;
    int role = 0;
    bool collected = false;
};

// Day numbers (days since 1970 on the UTC+3 clock) at which the daily row and
// the quests were last brought up to date, and when the main menu's
// advertisement was last credited (wall-clock milliseconds).
struct RewardDays {
    std::int64_t dailyDay = 0;  // 0: the row has not started
    bool dailyPlayed = false;   // a match finished on dailyDay
    std::int64_t questDay = 0;
    std::int64_t questWeek = 0;
    std::int64_t menuAdAt = 0;
};

// What a finished match paid, kept so its advertisement can pay once more.
struct MatchReward {
    int coins = 0;
    int exp = 0;
};

struct RankEntry {
    std::string nick;
    int nickQueue = 0;
    int rating = 0;
};

struct FriendEntry {
    std::string id;
    std::string nick;
    int nickQueue = 0;
    bool pendingFromThem = false;  // they asked us and we have not answered
};

// A kept match record as a player's list shows it.
struct RecordEntry {
    std::int64_t id = 0;
    std::int64_t playedAt = 0;  // seconds since the epoch
    int winner = 0;
    int players = 0;
};

class Store;

// Every change runs inside one of these; a Store call made outside one is a
// single statement and commits by itself.
class Transaction {
  public:
    explicit Transaction(Store& s);
    ~Transaction();
    // False when the database would not start the change (busy, say): the
    // caller answers with its failure and writes nothing, since a write made
    // now would be stored on its own, outside any change.
    bool Begun() const { return begun_; }
    // False when the change could not begin or be stored: nothing of it is kept.
    bool Commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

  private:
    Store& s_;
    bool begun_ = false;
    bool done_ = false;
};

// The SQLite database of the development server. Prepared statements only:
// nothing received ever becomes part of SQL text. Opened in WAL mode with
// synchronous=FULL, so a commit that returned is on disk.
class Store {
  public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens or creates the file (":memory:" works too). False with Error() set.
    bool Open(const std::string& path);
    void Close();
    const std::string& Error() const { return error_; }

    // New account with the given nick (the next free number for that nick) and
    // secret; fills id and nickQueue of `a`.
    bool CreateAccount(Account& a, std::string_view secret);
    std::optional<Account> Load(std::string_view id);
    bool Save(const Account& a);
    // True when `secret` is the account's current secret.
    bool CheckSecret(std::string_view id, std::string_view secret);
    bool SetSecret(std::string_view id, std::string_view secret);
    int NextNickQueue(std::string_view nick);
    std::optional<std::string> FindByNick(std::string_view nick, int queue);

    std::vector<std::int16_t> Owned(std::string_view id);
    bool Owns(std::string_view id, std::int16_t item);
    bool AddOwned(std::string_view id, std::int16_t item);

    std::optional<std::string> FindLink(int provider, std::string_view identity);
    std::vector<std::pair<int, std::string>> LinksOf(std::string_view id);
    bool AddLink(std::string_view id, int provider, std::string_view identity);
    bool RemoveLink(std::string_view id, int provider);

    std::vector<FriendEntry> Friends(std::string_view id);
    bool AreFriends(std::string_view a, std::string_view b);
    bool HasRequest(std::string_view from, std::string_view to);
    bool AddRequest(std::string_view from, std::string_view to);
    // Turns a request of `from` into a friendship; false when there is none.
    bool AcceptRequest(std::string_view from, std::string_view to);
    // Removes a friendship or a request, in either direction.
    bool RemoveFriend(std::string_view a, std::string_view b);

    std::vector<Quest> Quests(std::string_view id);
    bool SaveQuest(std::string_view id, const Quest& q);

    RewardDays Days(std::string_view id);
    bool SaveDays(std::string_view id, const RewardDays& d);
    bool SaveMatchReward(std::string_view id, std::string_view room, int coins, int exp);
    // The reward of that match if its advertisement has not paid yet; marks it paid.
    std::optional<MatchReward> TakeMatchReward(std::string_view id, std::string_view room);

    bool ClaimSocial(std::string_view id, int page, bool& wasNew);
    std::vector<int> SocialClaims(std::string_view id);

    std::vector<RankEntry> TopTen();
    int PlaceOf(std::string_view id);
    bool AddReport(std::string_view reporter, std::string_view reported, int flags);

    // Match records: the bytes of a finished online match, kept for each
    // account seated at it (its newest kRecordsKept only).
    static constexpr int kRecordsKept = 20;
    bool AddRecord(const std::vector<std::string>& accounts, const RecordEntry& entry,
                   std::string_view bytes, std::int64_t* id = nullptr);
    std::vector<RecordEntry> RecordsOf(std::string_view account);  // newest first
    // The bytes of record `id` when `account` sat in it; nothing otherwise.
    std::optional<std::string> RecordFor(std::string_view account, std::int64_t id);

    bool Begin();
    bool Commit();
    void Rollback();

    // How long a change waits for another writer of the same file. The loop
    // is single-threaded, so every player waits with it: the first request
    // that finds the file busy waits this long, and later ones not at all
    // until a change begins again.
    static constexpr int kBusyWaitMs = 200;

    // Wheel spins and advertisement callbacks, kept so that neither can be
    // repeated: the wall-clock milliseconds of the last spin (0: never).
    std::int64_t LastSpin(std::string_view id);
    bool SaveSpin(std::string_view id, std::int64_t at);
    // Remembers a callback's transaction id; false when it was seen before
    // (wasNew false) or could not be stored.
    bool RememberCallback(std::string_view transaction, std::int64_t at, bool& wasNew);
    // Remembers a store receipt as credited to `account`; false when it was
    // credited before (wasNew false) or could not be stored.
    bool RememberReceipt(std::string_view receipt, std::string_view account, std::int64_t at,
                         bool& wasNew);

  private:
    struct Stmt;
    sqlite3_stmt* Prepare(const char* sql);
    bool Exec(const char* sql);
    bool Fail(const char* what);

    sqlite3* db_ = nullptr;
    int depth_ = 0;         // changes open: the outermost a transaction, the rest savepoints
    bool backing_ = false;  // the last begin found the file busy: the next one does not wait
    std::string error_;
    std::vector<std::pair<const char*, sqlite3_stmt*>> cache_;
};

}  // namespace devserver
