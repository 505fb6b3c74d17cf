/*
 * Keeps the server's accounts and all that hangs on them (items, links, friends, quests, rewards,
 * match records) in one SQLite database. Open must succeed first; after that each query builds a
 * short-lived statement wrapper, which borrows a compiled statement from a cache shared by the
 * whole store, binds values in order and gives the statement back when it goes out of scope.
 * Changes of several steps are grouped by the nesting Begin, Commit and Rollback, usually through
 * the Transaction guard. Methods report failure by false, an empty result or a default value, and
 * many of them leave the reason in error_. The methods that write in several steps open no
 * transaction of their own, so a caller who needs all or nothing must hold one.
 */
#include "devserver/Store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <random>

#include "engine/Sha256.h"
#include "net/FPacket.h"

namespace devserver {

using engine::ConstantTimeEqual;
using engine::Sha256;

namespace {

// Run at every Open, so each statement must tolerate objects that already exist. IF NOT EXISTS
// leaves an old table as it is: a column added here does not reach a database file made earlier.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY,
  salt BLOB NOT NULL,
  secret_hash BLOB NOT NULL,
  nick TEXT NOT NULL,
  nick_lower TEXT NOT NULL,
  nick_queue INTEGER NOT NULL,
  device TEXT NOT NULL DEFAULT '',
  coins INTEGER NOT NULL DEFAULT 0,
  gems INTEGER NOT NULL DEFAULT 0,
  chalices INTEGER NOT NULL DEFAULT 0,
  level INTEGER NOT NULL DEFAULT 1,
  exp INTEGER NOT NULL DEFAULT 0,
  rating INTEGER NOT NULL DEFAULT 1000,
  matches INTEGER NOT NULL DEFAULT 0,
  wins INTEGER NOT NULL DEFAULT 0,
  most_played INTEGER NOT NULL DEFAULT 0,
  mask INTEGER NOT NULL DEFAULT 0,
  frame INTEGER NOT NULL DEFAULT 0,
  background INTEGER NOT NULL DEFAULT 0,
  tomb INTEGER NOT NULL DEFAULT 0,
  cult_pass INTEGER NOT NULL DEFAULT 0,
  cult_level INTEGER NOT NULL DEFAULT 0,
  cult_exp INTEGER NOT NULL DEFAULT 0,
  show_rank INTEGER NOT NULL DEFAULT 0,
  about TEXT NOT NULL DEFAULT '',
  moderator INTEGER NOT NULL DEFAULT 0,
  tutorial_done INTEGER NOT NULL DEFAULT 0,
  daily_success INTEGER NOT NULL DEFAULT 0,
  daily_failure INTEGER NOT NULL DEFAULT 0,
  daily_doubled INTEGER NOT NULL DEFAULT 0,
  wheel_multiplier INTEGER NOT NULL DEFAULT 0,
  UNIQUE (nick_lower, nick_queue)
);
CREATE TABLE IF NOT EXISTS owned (
  account TEXT NOT NULL REFERENCES accounts(id),
  item INTEGER NOT NULL,
  PRIMARY KEY (account, item)
);
CREATE TABLE IF NOT EXISTS links (
  provider INTEGER NOT NULL,
  identity TEXT NOT NULL,
  account TEXT NOT NULL REFERENCES accounts(id),
  PRIMARY KEY (provider, identity),
  UNIQUE (account, provider)
);
CREATE TABLE IF NOT EXISTS friends (
  a TEXT NOT NULL,
  b TEXT NOT NULL,
  accepted INTEGER NOT NULL,
  PRIMARY KEY (a, b)
);
CREATE TABLE IF NOT EXISTS quests (
  account TEXT NOT NULL,
  slot INTEGER NOT NULL,
  type INTEGER NOT NULL,
  current INTEGER NOT NULL,
  target INTEGER NOT NULL,
  role INTEGER NOT NULL,
  collected INTEGER NOT NULL,
  PRIMARY KEY (account, slot)
);
CREATE TABLE IF NOT EXISTS social (
  account TEXT NOT NULL,
  page INTEGER NOT NULL,
  PRIMARY KEY (account, page)
);
CREATE TABLE IF NOT EXISTS reports (
  reporter TEXT NOT NULL,
  reported TEXT NOT NULL,
  flags INTEGER NOT NULL,
  at INTEGER NOT NULL DEFAULT (strftime('%s','now'))
);
CREATE TABLE IF NOT EXISTS reward_days (
  account TEXT PRIMARY KEY,
  daily_day INTEGER NOT NULL,
  daily_played INTEGER NOT NULL,
  quest_day INTEGER NOT NULL,
  quest_week INTEGER NOT NULL,
  menu_ad_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS match_rewards (
  account TEXT NOT NULL,
  room TEXT NOT NULL,
  coins INTEGER NOT NULL,
  exp INTEGER NOT NULL,
  credited INTEGER NOT NULL,
  PRIMARY KEY (account, room)
);
CREATE TABLE IF NOT EXISTS wheel_spins (
  account TEXT PRIMARY KEY,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ad_callbacks (
  transaction_id TEXT PRIMARY KEY,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS store_receipts (
  receipt TEXT PRIMARY KEY,
  account TEXT NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS accounts_rating ON accounts(rating DESC);
CREATE TABLE IF NOT EXISTS match_records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  played_at INTEGER NOT NULL,
  winner INTEGER NOT NULL,
  players INTEGER NOT NULL,
  bytes BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS match_record_seats (
  record INTEGER NOT NULL REFERENCES match_records(id) ON DELETE CASCADE,
  account TEXT NOT NULL,
  PRIMARY KEY (account, record)
);
)sql";

// Load reads these columns by position, so a change in this order or number needs the same change
// there. The salt and the hash are left out, which keeps them out of Account.
constexpr const char* kAccountColumns =
    "id, nick, nick_queue, device, coins, gems, chalices, level, exp, rating, matches, wins, "
    "most_played, mask, frame, background, tomb, cult_pass, cult_level, cult_exp, show_rank, "
    "about, moderator, tutorial_done, daily_success, daily_failure, daily_doubled, "
    "wheel_multiplier";

// The text is fetched before its length because sqlite3_column_bytes reports the size of the form
// last converted to. Using that length keeps embedded zero bytes, and SQL NULL becomes an empty
// string.
std::string Text(sqlite3_stmt* s, int col) {
    const unsigned char* t = sqlite3_column_text(s, col);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<std::size_t>(sqlite3_column_bytes(s, col)))
             : std::string();
}

// The salt goes in before the secret. Stored hashes depend on this order, so swapping the two
// updates would make every existing secret fail its check.
std::array<std::uint8_t, 32> SaltedHash(std::span<const std::uint8_t> salt,
                                        std::string_view secret) {
    Sha256 h;
    h.Update(salt);
    h.Update(secret);
    return h.Final();
}

std::array<std::uint8_t, 16> RandomBytes16() {
    std::random_device rd;
    std::array<std::uint8_t, 16> b{};
    // Each draw gives 32 bits, so four draws at offsets 0, 4, 8 and 12 fill the 16 bytes exactly.
    for (std::size_t i = 0; i < b.size(); i += 4) {
        const std::uint32_t v = rd();
        std::memcpy(b.data() + i, &v, 4);
    }
    return b;
}

}  // namespace

// Binds by position, steps, and resets the cached statement when done.
struct Store::Stmt {
    Store& store;
    sqlite3_stmt* s;
    // SQLite numbers parameters from 1. Each Bind or Blob call takes the next number, so the calls
    // must follow the order of the question marks in the SQL.
    int next = 1;
    // The statement belongs to the store's cache, not to this object. Two live wrappers with the
    // same SQL would share one statement and disturb each other's position and bindings, so let
    // one end before making the next.
    Stmt(Store& st, const char* sql) : store(st), s(st.Prepare(sql)) {}
    ~Stmt() {
        if (s) {
            // A statement left on a row keeps its read open, which can hold back other work on the
            // file. The reset ends it, and clearing the bindings stops old values from leaking
            // into the next use.
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
    // False when Prepare failed. Callers test this before binding or stepping, since there is no
    // statement to work on.
    explicit operator bool() const { return s != nullptr; }
    Stmt& Bind(std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so temporaries and local buffers
        // may be passed. A view with a null data pointer binds SQL NULL rather than an empty
        // string.
        sqlite3_bind_text(s, next++, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Bind(const std::string& v) { return Bind(std::string_view(v)); }
    // Without this overload a string literal would pick Bind(bool), because pointer to bool is a
    // built-in conversion and wins over building a string_view.
    Stmt& Bind(const char* v) { return Bind(std::string_view(v)); }
    // Callers cast 64-bit values to long long: where std::int64_t is plain long, the call would be
    // ambiguous between this overload, int and bool.
    Stmt& Bind(long long v) {
        sqlite3_bind_int64(s, next++, v);
        return *this;
    }
    Stmt& Bind(int v) { return Bind(static_cast<long long>(v)); }
    Stmt& Bind(bool v) { return Bind(v ? 1LL : 0LL); }
    Stmt& Blob(std::span<const std::uint8_t> v) {
        sqlite3_bind_blob(s, next++, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return sqlite3_step(s); }
    // For statements whose rows do not matter. A returned row counts as success too; anything else
    // is recorded in error_, which a bare Step does not do.
    bool Run() {
        const int rc = Step();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) return store.Fail("step");
        return true;
    }
};

Store::~Store() {
    Close();
}

// Returns false in every case so that callers can write "return Fail(...)". The message is that of
// the latest SQLite call on the connection, so call this before making another.
bool Store::Fail(const char* what) {
    error_ = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no database");
    return false;
}

bool Store::Open(const std::string& path) {
    Close();
    // Accounts and their secrets are the owner's alone. SQLite gives its
    // write-ahead log and shared-memory files the mode of the database file,
    // so making that one first, owner-only, covers all three.
    if (!path.empty() && path != ":memory:") {
        // The mode given here counts only when the file is created, hence the fchmod for one that
        // already exists. The descriptor must be closed before SQLite opens the file, because
        // closing any descriptor of a file drops the process's POSIX locks on it.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
    }
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so two threads must
    // not use one Store at the same time.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // The order matters: a failed open usually still yields a handle that holds the message,
        // and Close then releases that handle.
        Fail("open");
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyWaitMs);
    backing_ = false;
    // Foreign keys are off by default in SQLite and set per connection, so every Open must turn
    // them on for the REFERENCES clauses to count. With the write-ahead log, FULL syncs the log at
    // each commit, so a committed change survives a power cut.
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") ||
        !Exec("PRAGMA foreign_keys=ON") || !Exec(kSchema)) {
        Close();
        return false;
    }
    return true;
}

void Store::Close() {
    // Statements go first, since sqlite3_close refuses a connection that still has unfinalized
    // ones. No Stmt may outlive this call, because its destructor would reset a finalized
    // statement. An open transaction is rolled back by the close.
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    cache_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    depth_ = 0;
}

bool Store::Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        error_ = std::string("exec: ") + (err ? err : "?");
        // SQLite allocated the message, so it must be freed with sqlite3_free, which accepts null.
        // The text is copied into error_ first.
        sqlite3_free(err);
        return false;
    }
    return true;
}

sqlite3_stmt* Store::Prepare(const char* sql) {
    if (!db_) return nullptr;
    for (auto& [k, st] : cache_) {
        // The pointer comparison catches the usual repeat from the same call site; the text
        // comparison catches equal SQL from another place.
        if (k == sql || std::strcmp(k, sql) == 0) return st;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        Fail("prepare");
        return nullptr;
    }
    // The cache keeps the pointer and not a copy of the text, so sql must live until Close: a
    // string literal, or a static string as in Load.
    cache_.emplace_back(sql, st);
    return st;
}

// A change made inside another one is a savepoint of it: committing the
// inner one keeps its work for the outer one to commit or undo, so a helper
// that makes its own change cannot end its caller's early.
bool Store::Begin() {
    if (!db_) {
        error_ = "begin: no database";
        return false;
    }
    if (depth_ > 0) {
        // Savepoints are named by the depth at which they start: at depth 1 this makes s1 and the
        // depth becomes 2. Commit and Rollback find the name again as depth minus one.
        const bool ok = Exec(("SAVEPOINT s" + std::to_string(depth_)).c_str());
        if (ok) ++depth_;
        return ok;
    }
    // Only the outermost change takes the write lock, so only it can find
    // the file busy.
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Fail("begin");
        // The mask strips extended result codes down to the primary one. After one full wait has
        // ended in busy, the timeout drops to zero so that further attempts fail at once instead
        // of stalling for kBusyWaitMs each. Fail comes before this, while the message is still
        // that of the BEGIN.
        if ((rc & 0xff) == SQLITE_BUSY && !backing_) {
            backing_ = true;
            sqlite3_busy_timeout(db_, 0);
        }
        return false;
    }
    // The lock was obtained, so the normal waiting time returns for this and later statements.
    if (backing_) {
        backing_ = false;
        sqlite3_busy_timeout(db_, kBusyWaitMs);
    }
    ++depth_;
    return true;
}
bool Store::Commit() {
    if (!db_ || depth_ == 0) return false;
    const bool ok =
        depth_ == 1 ? Exec("COMMIT") : Exec(("RELEASE s" + std::to_string(depth_ - 1)).c_str());
    // A failed commit leaves the depth alone, because the transaction is still there to be rolled
    // back by the caller.
    if (ok) --depth_;
    return ok;
}
void Store::Rollback() {
    if (!db_ || depth_ == 0) return;
    if (depth_ == 1) {
        // Some errors, such as a full disk, make SQLite roll back by itself. Autocommit is then on
        // again and a ROLLBACK would only fail, so just the depth is corrected.
        if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
    } else {
        const std::string sp = "s" + std::to_string(depth_ - 1);
        // ROLLBACK TO undoes the work but leaves the savepoint on SQLite's stack. The RELEASE
        // after it removes the savepoint, so that its name and the depth match again.
        Exec(("ROLLBACK TO " + sp).c_str());
        Exec(("RELEASE " + sp).c_str());
    }
    --depth_;
}

Transaction::Transaction(Store& s) : s_(s) {
    // Beginning can fail, for example when the file is busy. The guard then holds nothing, its
    // destructor does nothing and its Commit returns false.
    begun_ = s_.Begin();
}
Transaction::~Transaction() {
    if (!done_ && begun_) s_.Rollback();
}
// Works once: a second call returns false. Since done_ is set first, the destructor will no longer
// undo anything, which is why a failed commit is rolled back right here.
bool Transaction::Commit() {
    if (done_) return false;
    done_ = true;
    if (!begun_) return false;
    if (s_.Commit()) return true;
    s_.Rollback();
    return false;
}

// Gives the next number for a nick regardless of letter case. With numbers 1 and 3 taken the
// result is 4, as gaps are not filled; an unused nick gets 1.
int Store::NextNickQueue(std::string_view nick) {
    std::string lower(nick);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values.
    // CreateAccount, Save and FindByNick fold the same way, and all must agree or lookups by
    // nick_lower would miss.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Stmt st(*this, "SELECT COALESCE(MAX(nick_queue), 0) + 1 FROM accounts WHERE nick_lower = ?");
    // On failure the guess is 1. If that number is taken, the UNIQUE rule on nick_lower and
    // nick_queue makes the later insert fail rather than create a double.
    if (!st) return 1;
    st.Bind(lower);
    if (st.Step() != SQLITE_ROW) return 1;
    return sqlite3_column_int(st.s, 0);
}

// Writes the new id and queue number into the caller's Account, even if the insert then fails. The
// insert sets just the identifying columns and leaves the rest to their defaults; the Save at the
// end stores the other fields from the struct.
bool Store::CreateAccount(Account& a, std::string_view secret) {
    FTServerCore::Guid g;
    const auto r = RandomBytes16();
    std::copy(r.begin(), r.end(), g.bytes.begin());
    // Replaces the top four bits and keeps the random low ones: 0xa7 becomes 0x07, then 0x47.
    g.bytes[7] =
        static_cast<std::uint8_t>((g.bytes[7] & 0x0f) | 0x40);  // version 4 (high byte of group 3)
    // Sets the top two bits to binary 10, the UUID variant: 0xd5 becomes 0x15, then 0x95.
    g.bytes[8] = static_cast<std::uint8_t>((g.bytes[8] & 0x3f) | 0x80);
    a.id = g.ToString();
    a.nickQueue = NextNickQueue(a.nick);
    std::string lower = a.nick;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto salt = RandomBytes16();
    const auto hash = SaltedHash(salt, secret);
    Stmt st(*this,
            "INSERT INTO accounts (id, salt, secret_hash, nick, nick_lower, nick_queue, device) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (!st) return false;
    st.Bind(a.id).Blob(salt).Blob(hash).Bind(a.nick).Bind(lower).Bind(a.nickQueue).Bind(a.device);
    if (st.Step() != SQLITE_DONE) return Fail("insert account");
    return Save(a);
}

// False covers an unknown id, a database error and a wrong secret alike. The blob pointers belong
// to the statement and stay valid until it is stepped or reset, so the hash is computed while st
// is alive.
bool Store::CheckSecret(std::string_view id, std::string_view secret) {
    Stmt st(*this, "SELECT salt, secret_hash FROM accounts WHERE id = ?");
    if (!st) return false;
    st.Bind(id);
    if (st.Step() != SQLITE_ROW) return false;
    const auto* salt = static_cast<const std::uint8_t*>(sqlite3_column_blob(st.s, 0));
    const auto saltLen = static_cast<std::size_t>(sqlite3_column_bytes(st.s, 0));
    const auto* stored = static_cast<const std::uint8_t*>(sqlite3_column_blob(st.s, 1));
    const auto storedLen = static_cast<std::size_t>(sqlite3_column_bytes(st.s, 1));
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so an empty salt
    // or hash does not match any secret.
    if (!salt || !stored) return false;
    const auto hash = SaltedHash(std::span<const std::uint8_t>(salt, saltLen), secret);
    return ConstantTimeEqual(hash, std::span<const std::uint8_t>(stored, storedLen));
}

bool Store::SetSecret(std::string_view id, std::string_view secret) {
    const auto salt = RandomBytes16();
    const auto hash = SaltedHash(salt, secret);
    Stmt st(*this, "UPDATE accounts SET salt = ?, secret_hash = ? WHERE id = ?");
    if (!st) return false;
    st.Blob(salt).Blob(hash).Bind(id);
    // An UPDATE that matches no row still succeeds, so the change count is what reveals an unknown
    // id. It must be read before another write on this connection replaces it.
    return st.Run() && sqlite3_changes(db_) == 1;
}

std::optional<Account> Store::Load(std::string_view id) {
    // Static because the statement cache keeps the pointer to this text after the method returns.
    static const std::string sql =
        std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE id = ?";
    Stmt st(*this, sql.c_str());
    if (!st) return std::nullopt;
    st.Bind(id);
    if (st.Step() != SQLITE_ROW) return std::nullopt;
    Account a;
    int c = 0;
    // Each call consumes one column, as does each c++ below, so id is 0, nick 1, nickQueue 2 and
    // so on. Leaving out or moving one assignment shifts all later fields without any error.
    auto I = [&] { return sqlite3_column_int(st.s, c++); };
    a.id = Text(st.s, c++);
    a.nick = Text(st.s, c++);
    a.nickQueue = I();
    a.device = Text(st.s, c++);
    a.coins = I();
    a.gems = I();
    a.chalices = I();
    a.level = I();
    a.exp = I();
    a.rating = I();
    a.matches = I();
    a.wins = I();
    a.mostPlayed = I();
    a.mask = I();
    a.frame = I();
    a.background = I();
    a.tomb = I();
    a.cultPass = I() != 0;
    a.cultLevel = I();
    a.cultExp = I();
    a.showRank = I() != 0;
    a.about = Text(st.s, c++);
    a.moderator = I() != 0;
    a.tutorialDone = I() != 0;
    a.dailySuccess = I();
    a.dailyFailure = I();
    a.dailyDoubled = I();
    a.wheelMultiplier = I();
    return a;
}

// Overwrites the whole row apart from id, salt and hash, so an Account loaded earlier also puts
// back its old values over changes made since. It does not pick a queue number: after a change of
// nick the caller must set one that is free, or the UNIQUE rule refuses the update.
bool Store::Save(const Account& a) {
    std::string lower = a.nick;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Stmt st(*this,
            "UPDATE accounts SET nick = ?, nick_lower = ?, nick_queue = ?, device = ?, coins = ?, "
            "gems = ?, chalices = ?, level = ?, exp = ?, rating = ?, matches = ?, wins = ?, "
            "most_played = ?, mask = ?, frame = ?, background = ?, tomb = ?, cult_pass = ?, "
            "cult_level = ?, cult_exp = ?, show_rank = ?, about = ?, moderator = ?, "
            "tutorial_done = ?, daily_success = ?, daily_failure = ?, daily_doubled = ?, "
            "wheel_multiplier = ? WHERE id = ?");
    if (!st) return false;
    // These calls mirror the SET list one for one, with the id last for the WHERE. A new column
    // must be added at the same place in both.
    st.Bind(a.nick)
        .Bind(lower)
        .Bind(a.nickQueue)
        .Bind(a.device)
        .Bind(a.coins)
        .Bind(a.gems)
        .Bind(a.chalices)
        .Bind(a.level)
        .Bind(a.exp)
        .Bind(a.rating)
        .Bind(a.matches)
        .Bind(a.wins)
        .Bind(a.mostPlayed)
        .Bind(a.mask)
        .Bind(a.frame)
        .Bind(a.background)
        .Bind(a.tomb)
        .Bind(a.cultPass)
        .Bind(a.cultLevel)
        .Bind(a.cultExp)
        .Bind(a.showRank)
        .Bind(a.about)
        .Bind(a.moderator)
        .Bind(a.tutorialDone)
        .Bind(a.dailySuccess)
        .Bind(a.dailyFailure)
        .Bind(a.dailyDoubled)
        .Bind(a.wheelMultiplier)
        .Bind(a.id);
    if (st.Step() != SQLITE_DONE) return Fail("save account");
    // Zero changed rows means there is no such account; that case returns false without touching
    // error_.
    return sqlite3_changes(db_) == 1;
}

std::optional<std::string> Store::FindByNick(std::string_view nick, int queue) {
    std::string lower(nick);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The UNIQUE rule on this pair allows at most one match, so a single step is enough.
    Stmt st(*this, "SELECT id FROM accounts WHERE nick_lower = ? AND nick_queue = ?");
    if (!st) return std::nullopt;
    st.Bind(lower).Bind(queue);
    if (st.Step() != SQLITE_ROW) return std::nullopt;
    return Text(st.s, 0);
}

std::vector<std::int16_t> Store::Owned(std::string_view id) {
    std::vector<std::int16_t> out;
    Stmt st(*this, "SELECT item FROM owned WHERE account = ? ORDER BY item");
    if (!st) return out;
    st.Bind(id);
    while (st.Step() == SQLITE_ROW)
        out.push_back(static_cast<std::int16_t>(sqlite3_column_int(st.s, 0)));
    return out;
}

bool Store::Owns(std::string_view id, std::int16_t item) {
    Stmt st(*this, "SELECT 1 FROM owned WHERE account = ? AND item = ?");
    if (!st) return false;
    st.Bind(id).Bind(int{item});
    return st.Step() == SQLITE_ROW;
}

// An item already owned counts as success. OR IGNORE does not cover foreign keys, so an unknown
// account still fails.
bool Store::AddOwned(std::string_view id, std::int16_t item) {
    Stmt st(*this, "INSERT OR IGNORE INTO owned (account, item) VALUES (?, ?)");
    if (!st) return false;
    st.Bind(id).Bind(int{item});
    return st.Run();
}

std::optional<std::string> Store::FindLink(int provider, std::string_view identity) {
    Stmt st(*this, "SELECT account FROM links WHERE provider = ? AND identity = ?");
    if (!st) return std::nullopt;
    st.Bind(provider).Bind(identity);
    if (st.Step() != SQLITE_ROW) return std::nullopt;
    return Text(st.s, 0);
}

std::vector<std::pair<int, std::string>> Store::LinksOf(std::string_view id) {
    std::vector<std::pair<int, std::string>> out;
    Stmt st(*this, "SELECT provider, identity FROM links WHERE account = ? ORDER BY provider");
    if (!st) return out;
    st.Bind(id);
    while (st.Step() == SQLITE_ROW) out.emplace_back(sqlite3_column_int(st.s, 0), Text(st.s, 1));
    return out;
}

// A plain INSERT on purpose of the table's keys: it fails if the identity is already linked to an
// account, or if this account already has a link for the provider. Neither case fills error_.
bool Store::AddLink(std::string_view id, int provider, std::string_view identity) {
    Stmt st(*this, "INSERT INTO links (provider, identity, account) VALUES (?, ?, ?)");
    if (!st) return false;
    st.Bind(provider).Bind(identity).Bind(id);
    return st.Step() == SQLITE_DONE;
}

bool Store::RemoveLink(std::string_view id, int provider) {
    Stmt st(*this, "DELETE FROM links WHERE account = ? AND provider = ?");
    if (!st) return false;
    st.Bind(id).Bind(provider);
    // False also when there was no such link to delete.
    return st.Run() && sqlite3_changes(db_) > 0;
}

std::vector<FriendEntry> Store::Friends(std::string_view id) {
    std::vector<FriendEntry> out;
    // Friends both ways, and requests others have made to us.
    Stmt st(
        *this,
        "SELECT f.a, acc.nick, acc.nick_queue, f.accepted FROM friends f "
        "JOIN accounts acc ON acc.id = f.a WHERE f.b = ? ORDER BY acc.nick_lower, acc.nick_queue");
    if (!st) return out;
    st.Bind(id);
    while (st.Step() == SQLITE_ROW) {
        FriendEntry e;
        e.id = Text(st.s, 0);
        e.nick = Text(st.s, 1);
        e.nickQueue = sqlite3_column_int(st.s, 2);
        e.pendingFromThem = sqlite3_column_int(st.s, 3) == 0;
        out.push_back(std::move(e));
    }
    return out;
}

// Looks at one direction only. That is enough because AcceptRequest stores a row each way and
// RemoveFriend deletes both.
bool Store::AreFriends(std::string_view a, std::string_view b) {
    Stmt st(*this, "SELECT 1 FROM friends WHERE a = ? AND b = ? AND accepted = 1");
    if (!st) return false;
    st.Bind(a).Bind(b);
    return st.Step() == SQLITE_ROW;
}

bool Store::HasRequest(std::string_view from, std::string_view to) {
    Stmt st(*this, "SELECT 1 FROM friends WHERE a = ? AND b = ? AND accepted = 0");
    if (!st) return false;
    st.Bind(from).Bind(to);
    return st.Step() == SQLITE_ROW;
}

// An existing row is left untouched, so asking again neither adds a double nor turns an accepted
// friendship back into a request.
bool Store::AddRequest(std::string_view from, std::string_view to) {
    Stmt st(*this, "INSERT OR IGNORE INTO friends (a, b, accepted) VALUES (?, ?, 0)");
    if (!st) return false;
    st.Bind(from).Bind(to);
    return st.Run();
}

// Marks the request as accepted and adds the opposite row, the two writes that make a friendship.
// Hold a Transaction around the call if a failure between them must not leave half of it.
bool Store::AcceptRequest(std::string_view from, std::string_view to) {
    if (!HasRequest(from, to)) return false;
    {
        Stmt st(*this, "UPDATE friends SET accepted = 1 WHERE a = ? AND b = ?");
        if (!st) return false;
        st.Bind(from).Bind(to);
        if (!st.Run()) return false;
    }
    // REPLACE matters when both sides had asked: the row from "to" to "from" then already exists
    // with accepted 0 and has to become 1.
    Stmt st(*this, "INSERT OR REPLACE INTO friends (a, b, accepted) VALUES (?, ?, 1)");
    if (!st) return false;
    st.Bind(to).Bind(from);
    return st.Run();
}

bool Store::RemoveFriend(std::string_view a, std::string_view b) {
    // Deletes both directions, whether accepted or not, so this also serves to refuse or withdraw
    // a request.
    Stmt st(*this, "DELETE FROM friends WHERE (a = ? AND b = ?) OR (a = ? AND b = ?)");
    if (!st) return false;
    st.Bind(a).Bind(b).Bind(b).Bind(a);
    return st.Run() && sqlite3_changes(db_) > 0;
}

std::vector<Quest> Store::Quests(std::string_view id) {
    std::vector<Quest> out;
    Stmt st(*this,
            "SELECT slot, type, current, target, role, collected FROM quests WHERE account = ? "
            "ORDER BY slot");
    if (!st) return out;
    st.Bind(id);
    while (st.Step() == SQLITE_ROW) {
        Quest q;
        q.slot = sqlite3_column_int(st.s, 0);
        q.type = sqlite3_column_int(st.s, 1);
        q.current = sqlite3_column_int(st.s, 2);
        q.target = sqlite3_column_int(st.s, 3);
        q.role = sqlite3_column_int(st.s, 4);
        q.collected = sqlite3_column_int(st.s, 5) != 0;
        out.push_back(q);
    }
    return out;
}

// The key is account and slot, so saving replaces whatever quest held that slot.
bool Store::SaveQuest(std::string_view id, const Quest& q) {
    Stmt st(*this,
            "INSERT OR REPLACE INTO quests (account, slot, type, current, target, role, collected) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (!st) return false;
    st.Bind(id).Bind(q.slot).Bind(q.type).Bind(q.current).Bind(q.target).Bind(q.role).Bind(
        q.collected);
    return st.Run();
}

// With no row yet, or on a failed query, the result is a default-constructed RewardDays; the
// caller cannot tell these cases apart.
RewardDays Store::Days(std::string_view id) {
    RewardDays d;
    Stmt st(*this,
            "SELECT daily_day, daily_played, quest_day, quest_week, menu_ad_at FROM reward_days "
            "WHERE account = ?");
    if (!st) return d;
    st.Bind(id);
    if (st.Step() == SQLITE_ROW) {
        d.dailyDay = sqlite3_column_int64(st.s, 0);
        d.dailyPlayed = sqlite3_column_int(st.s, 1) != 0;
        d.questDay = sqlite3_column_int64(st.s, 2);
        d.questWeek = sqlite3_column_int64(st.s, 3);
        d.menuAdAt = sqlite3_column_int64(st.s, 4);
    }
    return d;
}

bool Store::SaveDays(std::string_view id, const RewardDays& d) {
    Stmt st(*this,
            "INSERT OR REPLACE INTO reward_days (account, daily_day, daily_played, quest_day, "
            "quest_week, menu_ad_at) VALUES (?, ?, ?, ?, ?, ?)");
    if (!st) return false;
    st.Bind(id)
        .Bind(static_cast<long long>(d.dailyDay))
        .Bind(d.dailyPlayed)
        .Bind(static_cast<long long>(d.questDay))
        .Bind(static_cast<long long>(d.questWeek))
        .Bind(static_cast<long long>(d.menuAdAt));
    return st.Run();
}

bool Store::SaveMatchReward(std::string_view id, std::string_view room, int coins, int exp) {
    // Room names start again with each run: a later match of the same name
    // replaces the earlier one, and its advertisement is owed afresh.
    Stmt st(*this,
            "INSERT OR REPLACE INTO match_rewards (account, room, coins, exp, credited) "
            "VALUES (?, ?, ?, ?, 0)");
    if (!st) return false;
    st.Bind(id).Bind(room).Bind(coins).Bind(exp);
    return st.Run();
}

// Hands out a reward once: the read accepts only an uncredited row and the update marks it, so a
// later call finds nothing. Called in the same Transaction as the payment, a failed payment also
// undoes the mark.
std::optional<MatchReward> Store::TakeMatchReward(std::string_view id, std::string_view room) {
    MatchReward m;
    {
        Stmt st(*this,
                "SELECT coins, exp FROM match_rewards WHERE account = ? AND room = ? AND "
                "credited = 0");
        if (!st) return std::nullopt;
        st.Bind(id).Bind(room);
        if (st.Step() != SQLITE_ROW) return std::nullopt;
        m.coins = sqlite3_column_int(st.s, 0);
        m.exp = sqlite3_column_int(st.s, 1);
    }
    Stmt up(*this, "UPDATE match_rewards SET credited = 1 WHERE account = ? AND room = ?");
    if (!up) return std::nullopt;
    up.Bind(id).Bind(room);
    // If the mark cannot be stored the amounts are withheld, so nothing is paid that could be
    // taken a second time.
    if (!up.Run() || sqlite3_changes(db_) != 1) return std::nullopt;
    return m;
}

// Returns 0 both for an account without a stored spin and for a failed query.
std::int64_t Store::LastSpin(std::string_view id) {
    Stmt st(*this, "SELECT at FROM wheel_spins WHERE account = ?");
    if (!st) return 0;
    st.Bind(id);
    if (st.Step() != SQLITE_ROW) return 0;
    return sqlite3_column_int64(st.s, 0);
}

bool Store::SaveSpin(std::string_view id, std::int64_t at) {
    Stmt st(*this, "INSERT OR REPLACE INTO wheel_spins (account, at) VALUES (?, ?)");
    if (!st) return false;
    st.Bind(id).Bind(static_cast<long long>(at));
    return st.Run();
}

// The return value tells whether the database worked, and wasNew tells whether this transaction
// was unseen. wasNew is not written on failure, so read it only after true.
bool Store::RememberCallback(std::string_view transaction, std::int64_t at, bool& wasNew) {
    Stmt st(*this, "INSERT OR IGNORE INTO ad_callbacks (transaction_id, at) VALUES (?, ?)");
    if (!st) return false;
    st.Bind(transaction).Bind(static_cast<long long>(at));
    if (!st.Run()) return false;
    // An ignored insert changes no rows. The primary key thus decides in a single statement, with
    // no gap between looking and inserting.
    wasNew = sqlite3_changes(db_) == 1;
    return true;
}

bool Store::RememberReceipt(std::string_view receipt, std::string_view account, std::int64_t at,
                            bool& wasNew) {
    // The receipt alone is the key: the same receipt sent for a second account is not new, and the
    // first account stays on record.
    Stmt st(*this, "INSERT OR IGNORE INTO store_receipts (receipt, account, at) VALUES (?, ?, ?)");
    if (!st) return false;
    st.Bind(receipt).Bind(account).Bind(static_cast<long long>(at));
    if (!st.Run()) return false;
    wasNew = sqlite3_changes(db_) == 1;
    return true;
}

bool Store::ClaimSocial(std::string_view id, int page, bool& wasNew) {
    // Here the key is the pair, so each account can claim each page once.
    Stmt st(*this, "INSERT OR IGNORE INTO social (account, page) VALUES (?, ?)");
    if (!st) return false;
    st.Bind(id).Bind(page);
    if (!st.Run()) return false;
    wasNew = sqlite3_changes(db_) == 1;
    return true;
}

std::vector<int> Store::SocialClaims(std::string_view id) {
    std::vector<int> out;
    Stmt st(*this, "SELECT page FROM social WHERE account = ? ORDER BY page");
    if (!st) return out;
    st.Bind(id);
    while (st.Step() == SQLITE_ROW) out.push_back(sqlite3_column_int(st.s, 0));
    return out;
}

std::vector<RankEntry> Store::TopTen() {
    std::vector<RankEntry> out;
    Stmt st(*this,
            "SELECT nick, nick_queue, rating FROM accounts ORDER BY rating DESC, nick_lower, "
            "nick_queue LIMIT 10");
    if (!st) return out;
    while (st.Step() == SQLITE_ROW) {
        out.push_back({Text(st.s, 0), sqlite3_column_int(st.s, 1), sqlite3_column_int(st.s, 2)});
    }
    return out;
}

// Counts the accounts with a higher rating and adds one, so equals share a place: ratings 1200,
// 1100, 1100 and 1000 give 1, 2, 2 and 4. A result of 0 means the query failed.
int Store::PlaceOf(std::string_view id) {
    Stmt st(*this,
            "SELECT COUNT(*) + 1 FROM accounts WHERE rating > (SELECT rating FROM accounts WHERE "
            "id = ?)");
    if (!st) return 0;
    st.Bind(id);
    if (st.Step() != SQLITE_ROW) return 0;
    return sqlite3_column_int(st.s, 0);
}

bool Store::AddReport(std::string_view reporter, std::string_view reported, int flags) {
    // The table has no key, so repeated reports each add a row; the time comes from the column's
    // default.
    Stmt st(*this, "INSERT INTO reports (reporter, reported, flags) VALUES (?, ?, ?)");
    if (!st) return false;
    st.Bind(reporter).Bind(reported).Bind(flags);
    return st.Run();
}

// Stores the record, seats each account at it, trims each account's list and then sweeps out
// unseated records. A false return can come after some of these writes, so a caller who wants none
// of them kept needs a Transaction.
bool Store::AddRecord(const std::vector<std::string>& accounts, const RecordEntry& entry,
                      std::string_view bytes, std::int64_t* id) {
    {
        Stmt st(*this,
                "INSERT INTO match_records (played_at, winner, players, bytes) VALUES (?, ?, ?, "
                "?)");
        if (!st) return false;
        st.Bind(static_cast<long long>(entry.playedAt)).Bind(entry.winner).Bind(entry.players);
        st.Blob(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size()));
        if (!st.Run()) return false;
    }
    // Must be read before the seats are inserted, since those inserts change the last row id.
    const std::int64_t record = sqlite3_last_insert_rowid(db_);
    for (const std::string& a : accounts) {
        // OR IGNORE lets the same account appear twice in the list without failing the call.
        Stmt seat(*this,
                  "INSERT OR IGNORE INTO match_record_seats (record, account) VALUES (?, ?)");
        if (!seat) return false;
        seat.Bind(static_cast<long long>(record)).Bind(a);
        if (!seat.Run()) return false;
        // Each account keeps its newest records; older ones leave its list.
        Stmt trim(*this,
                  "DELETE FROM match_record_seats WHERE account = ? AND record NOT IN (SELECT "
                  "record FROM match_record_seats WHERE account = ? ORDER BY record DESC LIMIT ?)");
        if (!trim) return false;
        // The account is bound twice, for the outer and the inner WHERE. Ids grow with
        // AUTOINCREMENT, so the highest are the newest: if three were kept, 4, 7, 9 and a new 12
        // would lose 4.
        trim.Bind(a).Bind(a).Bind(kRecordsKept);
        if (!trim.Run()) return false;
    }
    // A record nobody keeps any more goes.
    Stmt gone(*this,
              "DELETE FROM match_records WHERE NOT EXISTS (SELECT 1 FROM match_record_seats "
              "WHERE record = match_records.id)");
    if (!gone || !gone.Run()) return false;
    if (id) *id = record;
    return true;
}

// Newest first, and without the stored bytes, which RecordFor fetches for one record at a time.
std::vector<RecordEntry> Store::RecordsOf(std::string_view account) {
    std::vector<RecordEntry> out;
    Stmt st(*this,
            "SELECT r.id, r.played_at, r.winner, r.players FROM match_record_seats s JOIN "
            "match_records r ON r.id = s.record WHERE s.account = ? ORDER BY r.id DESC LIMIT ?");
    if (!st) return out;
    st.Bind(account).Bind(kRecordsKept);
    while (st.Step() == SQLITE_ROW) {
        out.push_back({sqlite3_column_int64(st.s, 0), sqlite3_column_int64(st.s, 1),
                       sqlite3_column_int(st.s, 2), sqlite3_column_int(st.s, 3)});
    }
    return out;
}

// Going through the seats means an account can read just the records still in its own list; one
// that was trimmed away gives nullopt even if others keep it.
std::optional<std::string> Store::RecordFor(std::string_view account, std::int64_t id) {
    Stmt st(*this,
            "SELECT r.bytes FROM match_record_seats s JOIN match_records r ON r.id = s.record "
            "WHERE s.account = ? AND s.record = ?");
    if (!st) return std::nullopt;
    st.Bind(account).Bind(static_cast<long long>(id));
    if (st.Step() != SQLITE_ROW) return std::nullopt;
    const auto* b = static_cast<const char*>(sqlite3_column_blob(st.s, 0));
    // A zero-length blob comes back as a null pointer, which std::string must not be given, so an
    // empty literal stands in with length 0.
    return std::string(b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(st.s, 0)));
}

}  // namespace devserver
