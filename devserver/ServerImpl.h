#pragma once
// Internal to the development server: the loop, connections and rooms.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "devserver/Catalogue.h"
#include "devserver/ChatRecorder.h"
#include "devserver/IoPool.h"
#include "devserver/Server.h"
#include "devserver/Store.h"
#include "devserver/VoiceAuthority.h"
#include "devserver/Wire.h"
#include "net/FPacket.h"
#include "net/FrameReader.h"
#include "protocol/Friend.h"
#include "protocol/Game.h"
#include "protocol/Lobby.h"
#include "protocol/Login.h"
#include "protocol/Notice.h"
#include "protocol/Report.h"
#include "protocol/Room.h"
#include "protocol/Shop.h"
#include "replay/Record.h"
#include "rules/Events.h"
#include "rules/Match.h"
#include "rules/MatchState.h"
#include "rules/Picks.h"
#include "rules/Random.h"

namespace devserver {

// Experience of one cult level, the same for every level of the season.
inline constexpr int kCultLevelExp = 1000;
inline constexpr int kCultSeason = 1;  // the season running, counted from 1
// The path on the news port where rewarded advertisements are verified.
inline constexpr const char* kAdsVerifyPath = "/ads/verify";

enum class ConnKind { Lobby, Game, Http };

// The highest port a game server may take: the client reads the port of a
// room reply as a signed 16-bit number.
constexpr int kMaxGamePort = 32767;

struct Room;

struct Conn {
    int id = 0;
    int fd = -1;
    ConnKind kind = ConnKind::Lobby;
    FTServerCore::FrameReader reader;
    std::vector<std::uint8_t> out;
    std::size_t outPos = 0;
    bool closing = false;       // close once `out` is written
    bool unsent = false;        // listed in Impl::unsent: written at the end of the turn
    bool watchingOut = false;   // the epoll set asks for writability too
    std::string account;        // signed-in account id, empty before
    std::uint32_t address = 0;  // the peer's IPv4 address, host order
    // The first and idle deadlines run from these (the server's clock).
    std::int64_t opened = 0;
    std::int64_t lastHeard = 0;  // the last whole message, 0 before the first
    // Message rate window.
    std::int64_t windowStart = 0;
    int windowCount = 0;
    bool windowLogged = false;
    // Game connections: the seat this connection plays.
    int roomId = 0;
    int seat = -1;
    // HTTP: the request read so far.
    std::string http;
    // Bytes received this turn and not yet handled, and whether the peer
    // closed after them (Drain fills these, Consume empties them).
    std::vector<std::uint8_t> inbox;
    bool peerClosed = false;
};

// A pending seat: the lobby named this room to the account, which has not
// connected to the game server yet.
struct Reservation {
    int roomId = 0;
    std::int64_t expires = 0;
};

struct Seat {
    bool used = false;
    bool bot = false;
    std::string account;  // empty for bots
    Account profile;      // what the other seats see
    int connId = 0;       // 0: not connected (a bot, or a player who left)
    bool gone = false;    // declined to come back: never reconnects
    int chaliceRole = 0;  // role asked for with a chalice, 0 none
    // What the player presents to the voice server for the match and the
    // night channel, made from its account secret at the game sign-in; in
    // memory only, never logged. Empty for bots and without a voice server.
    std::string matchToken, nightToken;
};

// A timed message of a running match: sent when its time comes.
struct Outgoing {
    std::int64_t at = 0;
    int toSeat = -1;  // -1: every seat
    std::vector<std::uint8_t> payload;
};

enum class RoomStage { Waiting, Starting, Running, Done };

struct Room {
    int id = 0;
    std::uint8_t type = 1;  // ROOM_NORMAL, ROOM_RANKED or ROOM_CUSTOM
    int stakeIndex = 0;
    int stake = 0;
    int language = 0;
    bool voice = false;
    std::string code;   // room password (custom) or room id text
    std::string owner;  // the account that created a custom room
    int gameServer = 0;
    std::array<Seat, 10> seats;
    RoomStage stage = RoomStage::Waiting;
    std::int64_t created = 0;
    std::int64_t firstJoin = 0;
    std::int64_t stageEnds = 0;  // end of the current countdown or phase
    // The match's rules, stepped by Match.cpp; their random source is their
    // own, so a record of the presses replays them (replay/Rerun.h).
    rules::Match match{0};
    rules::Tour tour = rules::Tour::None;  // the phase the seats were last told of
    replay::Recorder recorder;
    std::int64_t matchBegan = 0;  // Now() at the start, for the chat lines' times
    std::uint64_t digest = 0;     // every step of the rules folded in (replay::Fold)
    std::int64_t recordId = 0;    // the stored record, once the match is over
    rules::Random rng;            // bots' timing, picks and profiles
    const rules::MatchState& St() const { return match.State(); }
    std::array<std::int64_t, 10> botActAt{};  // when each bot makes its pick (0: nothing due)
    std::vector<Outgoing> outbox;
    bool resolving = false;  // waiting for a resolution's announcements to finish
    // Until then a message told to the seats is still playing out (its second
    // half or the restored message comes later): the phase may not move on.
    std::int64_t quietUntil = 0;
    int seatCount = 0;  // seats in play once the match runs
    bool humansEverSeated = false;
    std::set<std::string> kicked;  // accounts a moderator removed: never seated here again

    Room() : rng(0) {}
    int Used() const;
    int Humans() const;
};

struct Listener {
    int fd = -1;
    int port = 0;
    ConnKind kind = ConnKind::Lobby;
    int gameServer = 0;
    // Out of descriptors, a listener stays readable while nothing can be
    // accepted: it is left out of the poll until then, so the loop sleeps.
    std::int64_t restUntil = 0;
    bool watched = false;  // in the loop's epoll set
};

struct Server::Impl {
    Options opt;
    std::string error;
    Store store;
    Catalogue catalogue;

    std::vector<Listener> listeners;
    int wakeRead = -1, wakeWrite = -1;
    // The loop waits on one epoll set: the wake pipe, the listeners (tagged
    // kListenerTag | index) and every connection (tagged by its id), so a turn
    // costs what is ready, not what is open.
    int epollFd = -1;
    static constexpr std::uint64_t kListenerTag = 1ull << 40;
    void Watch(int fd, std::uint64_t tag, std::uint32_t events, int op);
    std::thread thread;
    std::unique_ptr<VoiceHost> voice;  // set before the loop starts, reset after it ends
    std::string voiceError;
    // The administrative connection to it; exists exactly when `voice` does.
    std::unique_ptr<VoiceAuthority> voiceAuthority;
    // Each room's listener of its match channel, by room id, while the room
    // is open (Game.cpp); only with a voice authority.
    struct RoomChat {
        std::unique_ptr<ChatRecorder> recorder;
        bool fullLogged = false;  // the record took all the lines it holds
    };
    std::map<int, RoomChat> roomChats;
    std::atomic<bool> stopping{false};
    mutable std::mutex mu;  // held by the loop while it handles events

    std::map<int, std::unique_ptr<Conn>> conns;
    // Connections with bytes waiting, written once at the end of the loop's
    // turn: a burst of messages to one player (ten votes of a table) goes out
    // in one write instead of ten.
    std::vector<int> unsent;
    std::unique_ptr<IoPool> io;
    std::vector<Conn*> ready;  // this turn's readable connections
    int nextConnId = 1;
    std::unordered_map<std::string, int> lobbyOf;  // account -> lobby connection
    std::unordered_map<std::string, Reservation> reservations;
    std::map<int, std::unique_ptr<Room>> rooms;
    int nextRoomId = 1;
    std::unordered_map<std::string, int> playingIn;  // account -> room of a running match
    rules::Random lobbyRng{0};                       // the reward wheel
    // Custom room codes; seeded from the run, not --seed, so a restart does
    // not hand out the codes of the last run again.
    rules::Random codeRng{0};

    std::atomic<std::uint64_t> matchesFinished{0};
    std::atomic<std::uint64_t> dropped{0};
    std::atomic<std::uint64_t> keepAlives{0};
    std::atomic<std::size_t> connCount{0};
    std::atomic<std::size_t> roomCount{0};
    bool trimDue = false;  // rooms closed since the memory was last handed back
    std::int64_t lastTrim = 0;

    explicit Impl(Options o);

    // ---- loop and sockets (Server.cpp) ----
    // The catalogue and the database; no sockets (the fuzz target stops here).
    bool OpenStorage();
    bool Open();
    void Loop();
    void CloseAll();
    void Accept(Listener& l);
    // Why a new connection from `address` on a port of `kind` is refused, or
    // nothing when it may stay.
    std::optional<std::string> Refusal(ConnKind kind, std::uint32_t address) const;
    // Closes connections past their first-message or idle deadline.
    void ExpireConnections(std::int64_t now);
    // Reads what the socket holds (up to a turn's share) into `inbox`. Only
    // system calls and the connection's own buffers: IoPool runs it for many
    // connections at once.
    void Drain(Conn& c);
    // Handles what Drain read, in order; on the loop only.
    void Consume(Conn& c);
    // Bytes received on `c`: framed, and each message handled in order.
    void Receive(Conn& c, std::span<const std::uint8_t> in);
    // Removes the connections marked closing, after their last bytes went out.
    void Reap();
    void Flush(Conn& c);  // WriteOut, then AfterWrite
    // Writes what the socket takes; like Drain, safe for many connections
    // at once.
    void WriteOut(Conn& c);
    // Trims the written bytes and asks epoll for writability while some wait.
    void AfterWrite(Conn& c);
    void FlushUnsent();  // writes what the turn queued (see unsent)
    void Drop(Conn& c, const std::string& why);
    void Send(Conn& c, const FTServerCore::FPacket& p);
    // Encodes message M for `c`.
    template <typename M>
    void Send(Conn& c, const M& m) {
        Send(c, protocol::Encode(m));
    }
    void SendTo(int connId, const FTServerCore::FPacket& p);
    void SendRaw(Conn& c, std::span<const std::uint8_t> bytes);
    void Handle(Conn& c, FTServerCore::FPacket& p);
    // The one line and the count of a message a table dropped.
    void LogDrop(const Call& x, const protocol::Outcome& o);
    void Log(const std::string& line) const;
    // For lines a flood can repeat (refused and closed connections, closed
    // rooms): at most kLogBurst a second of each kind; the next line after a
    // quiet second says how many were left out.
    void LogLimited(const char* kind, const std::string& line);
    static constexpr int kLogBurst = 5;
    struct LogWindow {
        std::int64_t start = 0;
        int shown = 0;
        int suppressed = 0;
    };
    std::map<std::string, LogWindow> logWindows;
    std::int64_t Now() const;
    // Seconds of the match clock, as real milliseconds after --speed.
    std::int64_t Ms(double seconds) const;
    // A countdown byte the client shows, after --speed.
    std::uint8_t Secs(double seconds) const;
    // A point `seconds` into a resolution, on the whole seconds the seats are
    // told after --speed: durations told are differences of these, and the
    // server waits for exactly them, so what the seats were told has played
    // out before anything follows it.
    int ToldSecs(double seconds) const;
    Conn* Find(int connId);

    // The handlers of each category by sub-code (Login.cpp, Lobby.cpp, Shop.cpp,
    // Friends.cpp, Game.cpp, InMatch.cpp); built once.
    static const Table& LoginTable();
    static const Table& LobbyTable();
    static const Table& ShopTable();
    static const Table& FriendTable();
    static const Table& RoomTable();
    static const Table& GameOpenTable();
    static const Table& GameTable();
    static const Table& ReportTable();

    // ---- sign-in (Login.cpp) ----
    void On(Conn& c, const protocol::login::RegisterRequest& m);
    void On(Conn& c, const protocol::login::SignInRequest& m);
    void On(Conn& c, const protocol::login::SocialRequest& m);

    // ---- lobby requests (Lobby.cpp) ----
    void On(Conn& c, Account& a, const protocol::lobby::QuestRequest& m);  // in Rewards.cpp
    void On(Conn& c, Account& a, const protocol::lobby::FriendsRequest& m);
    void On(Conn& c, Account& a, const protocol::lobby::ItemSelectRequest& m);
    void On(Conn& c, Account& a, const protocol::lobby::ChangeNameRequest& m);
    void On(Conn& c, Account& a, const protocol::lobby::LinkRequest& m);
    void On(Conn& c, Account& a, const protocol::lobby::UnlinkRequest& m);
    void On(Conn& c, Account& a, const protocol::lobby::CultPassRequest& m);
    void On(Conn& c, Account& a, const protocol::lobby::SocialRequest& m);
    void On(Conn& c, Account& a, const protocol::lobby::TutorialRequest& m);
    void On(Conn& c, Account& a, const protocol::lobby::ProfileShowRankRequest& m);
    void On(Conn& c, Account& a, const protocol::lobby::ProfileAboutRequest& m);
    void On(Conn& c, Account& a, const protocol::lobby::WheelRewardsRequest& m);

    // ---- shop (Shop.cpp) ----
    void On(Conn& c, Account& a, const protocol::shop::BuyItemRequest& m);
    void On(Conn& c, Account& a, const protocol::shop::BuyPackRequest& m);
    void On(Conn& c, Account& a, const protocol::shop::BuyCoinRequest& m);
    void On(Conn& c, Account& a, const protocol::shop::BuyGemRequest& m);
    void On(Conn& c, Account& a, const protocol::shop::BuyCultLevelRequest& m);

    // ---- friends, on either socket (Friends.cpp) ----
    void On(Conn& c, const protocol::friends::ListRequest& m);
    void On(Conn& c, const protocol::friends::AcceptRequest& m);
    void On(Conn& c, const protocol::friends::RemoveRequest& m);
    void On(Conn& c, const protocol::friends::InviteRequest& m);
    void On(Conn& c, const protocol::friends::AddRequest& m);
    void On(Conn& c, const protocol::friends::ProfileRequest& m);

    // ---- what follows a sign-in (Lobby.cpp) ----
    void SendSignInData(Conn& c, const Account& a);
    void SendMyInfo(Conn& c, const Account& a);
    void SendCoinGem(Conn& c, const Account& a);
    void SendRank(Conn& c);
    void SendQuests(Conn& c, const Account& a);
    void SendOwned(Conn& c, const std::string& id);
    void SendCultPass(Conn& c, const Account& a);
    void SendExp(Conn& c, const Account& a);
    // The friend list of account `id` as LOBBY_FRIENDS and FRIEND_LIST carry it.
    std::vector<protocol::friends::Entry> FriendEntries(const std::string& id);
    std::optional<Account> Signed(Conn& c, const char* message);
    void EnsureQuests(const Account& a);
    // Adds experience and carries level-ups; true when the level rose.
    static bool AddExp(Account& a, int exp);
    static int LevelExp(int level);
    static int RankOf(int rating);
    int FriendStatus(const std::string& id);
    // Moderators are marked in the database or named by --moderator.
    bool IsModerator(const Account& a) const;

    // ---- rooms: matchmaking, seating, room life (Game.cpp) ----
    void On(Conn& c, const Account& a, const protocol::room::NormalRequest& m);
    void On(Conn& c, const Account& a, const protocol::room::RankedRequest& m);
    void On(Conn& c, const Account& a, const protocol::room::CustomRequest& m);
    void On(Conn& c, const Account& a, const protocol::room::ContinueRequest& m);
    void FindRoom(Conn& c, const Account& a, std::uint8_t type, int option, bool voice,
                  int language);
    // The room of a running match `a` plays in, or nullptr.
    Room* RunningRoomOf(const Account& a);
    void On(Conn& c, const protocol::login::GameOpen& m);
    void OnGameClosed(Conn& c);
    void Tick();
    Room* RoomOf(const Conn& c);
    Room& NewRoom(std::uint8_t type, int stakeIndex, int stake);
    std::string NewRoomCode();
    int CustomRoomsOf(const std::string& account) const;
    void SendRoomReply(Conn& c, Room& r);
    // `secret` is the account secret the connection signed in with.
    void SeatPlayer(Room& r, int seat, Conn& c, const Account& a, bool returning,
                    std::string_view secret);
    void Broadcast(Room& r, const FTServerCore::FPacket& p, int exceptSeat = -1);
    void ToSeat(Room& r, int seat, const FTServerCore::FPacket& p);
    void Later(Room& r, std::int64_t at, int toSeat, const FTServerCore::FPacket& p);
    FTServerCore::FPacket UserIn(const Room& r, int seat) const;
    void CloseRoom(Room& r);
    // Tells the voice authority who each room's channels let in.
    void SyncVoice();
    // Carries the rooms' chat recorders on and puts what their match
    // channels were told into the running matches' records.
    void PollChat();

    // ---- requests of the seats during a match (InMatch.cpp) ----
    void On(Conn& c, Room& r, const protocol::game::VoteRequest& m);
    void On(Conn& c, Room& r, const protocol::game::SkipRequest& m);
    void On(Conn& c, Room& r, const protocol::game::LegendKillRequest& m);
    void On(Conn& c, Room& r, const protocol::game::ChaliceRequest& m);
    void On(Conn& c, Room& r, const protocol::game::EmoteRequest& m);
    void On(Conn& c, Room& r, const protocol::game::GiftRequest& m);
    void On(Conn& c, Room& r, const protocol::game::KickRequest& m);
    void On(Conn& c, const protocol::report::Report& m);
    // The pick of a vote once the Eros's and the Hand's options are read.
    rules::PickResult PickOfVote(Room& r, int seat, int target, int option);

    // ---- the match: bots and the tour driver (Match.cpp) ----
    void TickRoom(Room& r, std::int64_t now);
    void StepRoom(Room& r, std::int64_t now);
    // Sends the room's timed messages that are due.
    void SendDue(Room& r, std::int64_t now);
    void FillBots(Room& r);
    // How long a room with people in it waits before bots sit down.
    std::int64_t BotWaitMs(const Room& r) const;
    void StartMatch(Room& r);
    void EnterTour(Room& r, std::uint8_t tour);
    void EndTour(Room& r);
    void DealRoles(Room& r);
    // Steps the rules on and tells the seats what the step opens.
    void Follow(Room& r);
    void Resolve(Room& r, const rules::Step& step, std::int64_t now, int extraSeconds);
    // A press through the rules, recorded when they take it.
    rules::PickResult Press(Room& r, replay::PressKind kind, int seat, int target = 0,
                            int option = 0);
    void KeepRecord(Room& r, const replay::Record& record);  // Records.cpp
    void Finish(Room& r, rules::Winner w);
    void PlayBots(Room& r, std::int64_t now);
    void BotPick(Room& r, int seat);
    void AfterPick(Room& r, int seat, const rules::EventList& events);
    void PlayEvents(Room& r, const rules::EventList& events, std::int64_t base);
    bool TurnsDone(const Room& r) const;
    std::uint8_t ActingRole(const Room& r, int seat) const;
    void SendRound(Room& r, int seat, std::uint8_t tour, std::int64_t remainingMs);

    // ---- news (News.cpp) ----
    void OnHttp(Conn& c);
    struct HttpAnswer {
        int status = 200;
        std::string body;
        std::string type = "text/plain";
    };
    // GET /replays and /replays/<id> (Records.cpp); `head` is the request's.
    HttpAnswer OnReplays(std::string_view route, std::string_view head);

    // ---- daily rewards, quest resets, match rewards, ads (Rewards.cpp) ----
    std::int64_t WallMs() const;
    // Brings the daily row and the quests up to today; inside the caller's
    // transaction. True when `a` changed.
    bool RollDays(Account& a, RewardDays& d);
    // Loads, rolls and saves in one transaction; the account as it now stands.
    std::optional<Account> RolledAccount(const std::string& id);
    // What a finished match adds beyond coins and experience: the daily row
    // and cult experience. Inside the caller's transaction; true when the
    // match was the day's first.
    bool CreditMatch(Account& a, const std::string& room, int coins, int exp);
    // Tells a signed-in player's lobby connection about the daily row, the
    // quests, the cult pass and the balance after a match.
    void SendMatchUpdates(const Account& a, bool dailyNew);
    void SendDaily(Conn& c, const Account& a, bool show);
    // GET of the advertisement verification: status code and a short reason.
    std::pair<int, std::string> OnAdVerify(std::string_view query);

    // ---- storage that fails loudly, signed advertisements (Shop.cpp, Rewards.cpp) ----
    // Saves `a` in a change of its own; false when it was not stored.
    bool SaveAccount(const Account& a);
    // The same, with a log line naming `what` when it was not stored.
    bool Stored(const Account& a, const std::string& what);
    // Answers a purchase that was not stored: the balances of `before`, a
    // notice, a log line.
    void PurchaseFailed(Conn& c, const Account& before, const std::string& what);
    // A purchase the rules refuse: one line, and the balances as they stand,
    // which is how the client learns that nothing was bought.
    void RefusePurchase(Conn& c, const Account& a, const std::string& what, const std::string& why);
    // A cult pass or cult level purchase the rules refuse: one line, and the
    // pass state and the gems as they stand, the answer the purchase would get.
    void RefuseCultPurchase(Conn& c, const Account& a, const std::string& what,
                            const std::string& why);
    // The levels of the running season's track; 0 when the content has none.
    int CultLevels() const;
    int GemsOfProduct(const std::string& product) const;
    // Reads the account again inside the change begun by `tx`; false when the
    // change did not begin or the account could not be read.
    bool ReloadInside(Transaction& tx, Account& a);
    // A signed callback's credit, once per transaction id.
    std::pair<int, std::string> CreditAd(const std::string& id, const std::string& where,
                                         const std::string& transaction);
    std::pair<int, std::string> AdReward(Account& a, RewardDays& d, const std::string& where);
    // The log line and the answer of a change that was not stored.
    std::pair<int, std::string> NotStored(const std::string& what);
    // The key the advertising back end signs with (never logged).
    const std::string& AdsKey();
    std::string adsKey;
};

// A table whose dropped messages the server logs and counts.
inline Table NewTable(const char* category) {
    Table t(category);
    t.SetSink([](Call& x, std::string_view, const protocol::Outcome& o) { x.s.LogDrop(x, o); });
    return t;
}

// Binds message M to the server's handler of it, by what the handler needs
// besides the message: the connection alone, the signed-in account, or the room.
template <typename M>
void OnConn(Table& t) {
    if constexpr (M::hasSub) {
        t.On<M>([](Call& x, const M& m) { x.s.On(x.c, m); });
    } else {
        t.Only<M>([](Call& x, const M& m) { x.s.On(x.c, m); });
    }
}
template <typename M>
void OnAccount(Table& t) {
    t.On<M>([](Call& x, const M& m) { x.s.On(x.c, *x.a, m); });
}
template <typename M>
void OnRoom(Table& t) {
    t.On<M>([](Call& x, const M& m) { x.s.On(x.c, *x.room, m); });
}

}  // namespace devserver
