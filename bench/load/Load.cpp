// quorvix-load: the development server under many real clients. Starts the
// server as a child process on loopback, registers the clients, and has each
// one sign in, queue for a normal room, play its matches to the end (every
// leader and day vote, an emote in each speaking phase) and leave. Prints the
// clients, rooms and matches a second, the latency from a press to the
// server's echo of it, what was lost or doubled, whether every account holds
// the coins its matches paid, and the server's processor time and peak memory.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/Define.h"
#include "net/FPacket.h"
#include "net/FrameReader.h"
#include "protocol/Game.h"
#include "protocol/Login.h"
#include "protocol/Room.h"

namespace {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Filled from the command line and range-checked in main before use. Workers keep a reference to
// it rather than a copy, so it must outlive them and stay unchanged while they run.
struct Settings {
    std::string serverBin;
    int clients = 500;
    int rooms = 50;
    int matches = 1;
    int threads = 4;
    int port = 24100;
    // Handed to the server as its --speed option; the clients' own timeouts stay in real seconds.
    double speed = 50;
    // Real seconds, counted from the start of the sign-ins and not from the registrations.
    double deadlineSeconds = 600;
    // The rooms' players arrive one room after another over this many real
    // seconds, as players do, rather than all in one instant: 0 starts every
    // room together, so that every phase of fifty tables changes in the same
    // turn of the server and every seat answers at once (the worst case).
    double arrivalSeconds = 10;
};

// Nicks of four to twelve letters and digits: "ld" and the index in five digits.
std::string NickOf(int index) {
    // Index 42 gives "ld00042". An index above 99999 simply prints more digits, and even the
    // longest int fits the buffer.
    char buf[16];
    std::snprintf(buf, sizeof buf, "ld%05d", index);
    return buf;
}

// Keeps the fraction: 1500 microseconds come out as 1.5.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A non-blocking loopback connection with its framing.
struct Conn {
    // -1 means closed; the methods that change the epoll set or send test for it.
    int fd = -1;
    FTServerCore::FrameReader reader;
    Bytes out;  // what the socket did not take yet
    // The worker's epoll set once watched. Writability is asked for only
    // while bytes wait: asked for always, every acknowledgement the server
    // sends back would wake the worker, and the server would pay for the
    // wake-up in the middle of its turn.
    int ep = -1;
    // The pointer epoll hands back with each event. It is kept here because a modification
    // replaces the whole registration, so WatchOut has to supply it again.
    void* tag = nullptr;
    // Mirrors whether EPOLLOUT is set in the kernel, which lets WatchOut skip the system call when
    // nothing changes.
    bool wantsOut = false;

    // Can be called again on a used connection: the old socket is closed, and the reader and the
    // queue are emptied, so that half a frame from the previous server cannot run into the next
    // one's. The socket is not in an epoll set until Worker::Watch puts it there.
    bool Open(int port) {
        Close();
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        // Connected while still blocking: on loopback that is immediate.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            Close();
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        reader.Reset();
        out.clear();
        return true;
    }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        // The kernel drops a closed socket from its epoll set by itself, so forgetting the set is
        // enough.
        ep = -1;
        wantsOut = false;
    }
    void WatchOut(bool on) {
        // Does nothing for a connection that is not watched, as during registration, or when the
        // wanted state is already set.
        if (ep < 0 || fd < 0 || on == wantsOut) return;
        wantsOut = on;
        epoll_event e{};
        // The mask is replaced as a whole, so reading and edge triggering must be named again each
        // time.
        e.events = EPOLLIN | EPOLLET | (on ? EPOLLOUT : 0u);
        e.data.ptr = tag;
        ::epoll_ctl(ep, EPOLL_CTL_MOD, fd, &e);
    }
    // New bytes go behind those still waiting, so messages leave in the order they were sent even
    // when an earlier one is only half out.
    void Send(const FPacket& p) {
        const Bytes b = p.Packet4Socket();
        out.insert(out.end(), b.begin(), b.end());
        Flush();
    }
    void Flush() {
        // Sends until the queue is empty or the socket takes no more. With 100 bytes queued and 60
        // taken, 40 stay; if the next send would block, the loop ends and WatchOut asks to be told
        // when there is room. A broken connection also ends the loop and is left for Pump to
        // notice.
        while (fd >= 0 && !out.empty()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; the default
            // SIGPIPE would end the whole load process.
            const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            out.erase(out.begin(), out.begin() + n);
        }
        WatchOut(!out.empty());
    }
    // Reads what is there; false when the peer closed or the framing broke.
    bool Pump() {
        std::uint8_t buf[16384];
        // The sockets are edge-triggered, so reading must go on until the kernel has nothing left:
        // bytes left behind would raise no new event. Frames only gather in the reader here, and
        // the caller takes them out, also after a false return.
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
                reader.Feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)));
                if (reader.Failed()) return false;
                continue;
            }
            if (n == 0) return false;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }
};

// A client goes from Register to SignIn, where it waits for its arrival time, then between Lobby
// and Game once per match. Finished and Failed are final, and Run skips clients in either.
enum class Stage { Register, SignIn, Lobby, Game, Finished, Failed };

// Clients inside a running match now, and the most there were at once.
std::atomic<int> playing{0};
std::atomic<int> peakPlaying{0};
// Raises the peak without a lock. A failed exchange reloads peak, so the test is made again: with
// a peak of 7 and now 9, another thread storing 10 first makes 9 > 10 false and the loop stops,
// keeping the higher figure.
void StartedPlaying() {
    const int now = ++playing;
    int peak = peakPlaying.load();
    while (now > peak && !peakPlaying.compare_exchange_weak(peak, now)) {
    }
}

// What every client counts, summed at the end.
struct Tally {
    std::vector<double> latencies;  // ms, press to echo
    // A press ends as answered when its echo arrives, or as lost when the phase or the match ends
    // first. An echo beyond those pressed for in a phase counts as doubled.
    long presses = 0, answered = 0, doubled = 0, lost = 0;
    // Counts results per client, so one match at a table of ten adds ten.
    long matches = 0, coinChecks = 0, coinMismatches = 0;
    long failures = 0;
    // A set, because each client at a table reports the same room code.
    std::set<std::string> rooms;
    std::vector<std::string> why;
};

// One simulated player. It belongs to a single worker and is used by one thread at a time, so its
// fields need no lock. The epoll set holds its address, so it must not move in memory.
struct Client {
    int index = 0;
    Stage stage = Stage::Register;
    // At most one of the two is open; the stage tells which one an event belongs to.
    Conn lobby, game;
    std::string nick, id, hash;
    int matchesLeft = 0;
    Clock::time_point arrives;  // when it first signs in
    bool arrived = false;
    long expectedCoins = 0;  // what the account must hold: start, then each result
    bool coinsKnown = false;
    // In the match.
    int me = -1;
    // The highest seat seen plus one, not a count of arrivals: seats 3 and 7 give 8.
    int seatCount = 0;
    std::vector<bool> alive = std::vector<bool>(10, true);
    bool started = false;
    struct Press {
        std::uint8_t kind;  // D::GAME_VOTE or D::GAME_EMOTE
        Clock::time_point at;
    };
    // Presses without an echo so far, oldest first.
    std::deque<Press> pending;
    std::set<std::uint8_t> answeredInPhase;
    // Set at each sign-in and at each whole message; Run fails a client when this grows too old.
    Clock::time_point lastProgress = Clock::now();
};

// One thread's share of the clients on one epoll set. The calls go in order: Add for each client,
// RegisterAll, then Run. Each worker counts into its own tally without locking, and main reads it
// after joining the thread.
class Worker {
  public:
    Worker(const Settings& s, int lobbyPort) : s_(s), lobbyPort_(lobbyPort) {
        ep_ = ::epoll_create1(EPOLL_CLOEXEC);
    }
    ~Worker() {
        for (auto& c : clients_) {
            c->lobby.Close();
            c->game.Close();
        }
        if (ep_ >= 0) ::close(ep_);
    }

    // Clients must be added in order of arrival, because Run admits them with an index that moves
    // forward through the list. The time set here is provisional until Run shifts it.
    void Add(int index, double arrivesAfter) {
        auto c = std::make_unique<Client>();
        c->index = index;
        c->arrives = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(arrivesAfter));
        c->nick = NickOf(index);
        c->matchesLeft = s_.matches;
        clients_.push_back(std::move(c));
    }

    // Registration first, everyone: the timed part starts with the sign-ins.
    void RegisterAll() {
        // Goes through the clients one by one on short-lived connections. One that fails is marked
        // and skipped, and the rest still register.
        for (auto& c : clients_) {
            Conn conn;
            if (!conn.Open(lobbyPort_)) {
                Fail(*c, "cannot reach the lobby to register");
                continue;
            }
            ::fcntl(conn.fd, F_SETFL, ::fcntl(conn.fd, F_GETFL) & ~O_NONBLOCK);
            // The socket is blocking again at this point, so the send can wait for room and the
            // recv below waits for the answer, with no epoll set involved.
            conn.Send(protocol::Encode(
                protocol::login::RegisterRequest{.nick = c->nick, .deviceId = "load"}));
            std::optional<Bytes> reply;
            // Takes complete frames out of the reader before reading more. Messages other than the
            // registration reply are passed over, and a closed or failed socket leaves reply
            // empty, which counts as a refusal.
            while (!reply) {
                if (auto p = conn.reader.Next()) {
                    if (p->size() >= 3 && (*p)[0] == D::FT_LOGIN && (*p)[1] == D::LOGIN_REGISTER)
                        reply = std::move(p);
                    continue;
                }
                std::uint8_t buf[4096];
                const ssize_t n = ::recv(conn.fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                conn.reader.Feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)));
            }
            conn.Close();
            // The third byte is the verdict, with 1 for success. The loop accepted only frames of
            // at least three bytes, so the index is valid.
            if (!reply || (*reply)[2] != 1) {
                Fail(*c, "registration refused");
                continue;
            }
            FPacket r{Bytes(*reply)};
            // Skips the two type bytes and the verdict. The id comes before the hash, and each
            // read moves the offset on.
            r.iOffset = 3;
            c->id = r.ReadStr16();
            c->hash = r.ReadStr16();
            c->stage = Stage::SignIn;
        }
    }

    // The worker's event loop: admits clients whose time has come, serves socket events, then
    // looks for silent clients. It ends when each client is in a final stage or when stop is set.
    void Run(std::atomic<bool>& stop, Clock::time_point start) {
        // Keeps the planned spacing but counts it from the timed start. A client due 2 s after the
        // worker was made, with the start 30 s after that moment, is moved by 30 s and so arrives
        // about 2 s into the run.
        for (auto& c : clients_) c->arrives += start - ranFrom_;
        std::size_t arrived = 0;  // clients_ is in order of arrival
        epoll_event events[256];
        while (!stop.load() && Active() > 0) {
            auto now = Clock::now();
            while (arrived < clients_.size() && clients_[arrived]->arrives <= now) {
                Client& c = *clients_[arrived++];
                c.arrived = true;
                // A client whose registration failed still passes through here, so that the index
                // moves on, but it does not sign in.
                if (c.stage == Stage::SignIn) StartSignIn(c);
            }
            // Sleeps until the next arrival but no longer than 100 ms, so that stop is noticed
            // soon. The remainder is rounded up, as 3.2 ms to 4, because rounding down would wake
            // the loop early and make it spin.
            int wait = 100;
            if (arrived < clients_.size())
                wait = std::clamp(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(
                                                       clients_[arrived]->arrives - now)
                                                       .count()),
                                  0, 100);
            const int n = ::epoll_wait(ep_, events, 256, wait);
            for (int i = 0; i < n; ++i) {
                auto* c = static_cast<Client*>(events[i].data.ptr);
                if (c->stage == Stage::Finished || c->stage == Stage::Failed) continue;
                // The event carries the client and not the socket, so the stage selects the
                // connection.
                Conn& conn = c->stage == Stage::Game ? c->game : c->lobby;
                if (conn.fd < 0) continue;
                if (events[i].events & EPOLLOUT) conn.Flush();
                // The result is kept rather than acted on at once: a server may send its last
                // message and close straight away, and the frames already read must be handled
                // first.
                const bool open = conn.Pump();
                while (auto p = conn.reader.Next()) {
                    c->lastProgress = Clock::now();
                    Handle(*c, *p);
                    if (c->stage == Stage::Finished || c->stage == Stage::Failed) break;
                }
                // Handling the frames may have moved the client to another connection. After the
                // end of a match, conn is still the old game socket while the stage is Lobby, so
                // its closing is expected and is no failure.
                if (!open && c->stage != Stage::Finished && c->stage != Stage::Failed &&
                    &conn == (c->stage == Stage::Game ? &c->game : &c->lobby))
                    Fail(*c, "the server closed the connection");
            }
            now = Clock::now();
            // Checked on each turn, so even a client whose socket raises no events is caught.
            // Those still waiting to arrive are exempt.
            for (auto& c : clients_) {
                if (!c->arrived || c->stage == Stage::Finished || c->stage == Stage::Failed)
                    continue;
                if (now - c->lastProgress > std::chrono::seconds(60))
                    Fail(*c, "nothing heard for a minute");
            }
        }
        // Has something to do when stop ended the loop: whoever has not finished counts as failed.
        for (auto& c : clients_)
            if (c->stage != Stage::Finished && c->stage != Stage::Failed)
                Fail(*c, "still running at the deadline");
    }

    Tally tally;

  private:
    // Includes clients that have not arrived yet, so the loop stays alive through gaps between
    // arrivals.
    int Active() const {
        int n = 0;
        for (const auto& c : clients_)
            n += c->stage != Stage::Finished && c->stage != Stage::Failed ? 1 : 0;
        return n;
    }

    // Called after Open, which gives the connection its socket, and before the first Send, so that
    // Flush can ask for writability if bytes remain. Bytes that came in before this call still
    // raise an event, since adding a ready socket reports it.
    void Watch(Client& c, Conn& conn) {
        epoll_event e{};
        e.events = EPOLLIN | EPOLLET;
        e.data.ptr = &c;
        ::epoll_ctl(ep_, EPOLL_CTL_ADD, conn.fd, &e);
        conn.ep = ep_;
        conn.tag = &c;
        conn.wantsOut = false;
        if (!conn.out.empty()) conn.WatchOut(true);
    }

    // Closes both connections, puts the client in its final stage and keeps the first five reasons
    // per worker. Leaving a running match must lower the shared count exactly once, which is what
    // the started flag guards.
    void Fail(Client& c, const std::string& why) {
        if (c.stage == Stage::Game && c.started) --playing;
        c.started = false;
        c.lobby.Close();
        c.game.Close();
        c.stage = Stage::Failed;
        ++tally.failures;
        if (tally.why.size() < 5) tally.why.push_back(c.nick + ": " + why);
    }

    // Used for the first arrival and again after each match. What follows is decided in Lobby when
    // LOBBY_DONE comes: another match, or the end.
    void StartSignIn(Client& c) {
        if (!c.lobby.Open(lobbyPort_)) return Fail(c, "cannot reach the lobby");
        Watch(c, c.lobby);
        c.stage = Stage::Lobby;
        c.lastProgress = Clock::now();
        c.lobby.Send(protocol::Encode(protocol::login::SignInRequest{.id = c.id,
                                                                     .hash = c.hash,
                                                                     .deviceId = "load",
                                                                     .deviceModel = "load",
                                                                     .operatingSystem = "load"}));
    }

    // The first two bytes give the message's family and command, so anything shorter is ignored.
    // An exception from reading a message fails this one client; if it left the thread, it would
    // end the whole process.
    void Handle(Client& c, const Bytes& m) {
        if (m.size() < 2) return;
        try {
            if (c.stage == Stage::Lobby) {
                Lobby(c, m);
            } else if (c.stage == Stage::Game) {
                Game(c, m);
            }
        } catch (const std::exception& e) {
            Fail(c, std::string("unreadable message: ") + e.what());
        }
    }

    void Lobby(Client& c, const Bytes& m) {
        FPacket r{Bytes(m)};
        r.iOffset = 2;
        if (m[0] == D::FT_LOGIN && m[1] == D::LOGIN_SIGNIN) {
            // Success needs no action here, as the client goes on when LOBBY_DONE arrives.
            if (m.size() < 3 || m[2] != 1) Fail(c, "sign-in refused");
            return;
        }
        if (m[0] == D::FT_LOBBY && m[1] == D::LOBBY_COINGEM) {
            const long coins = r.ReadInt32();
            // The first balance is taken as the base and later ones are compared with it plus the
            // results since. A first 500 and a win of 20 must show as 520. Adopting the server's
            // figure afterwards keeps one difference from being counted again after the next
            // match.
            if (c.coinsKnown) {
                ++tally.coinChecks;
                if (coins != c.expectedCoins) ++tally.coinMismatches;
            }
            c.expectedCoins = coins;
            c.coinsKnown = true;
            return;
        }
        if (m[0] == D::FT_LOBBY && m[1] == D::LOBBY_DONE) {
            // With one match per client there are thus two sign-ins: one before the match, and one
            // after it to see the balance.
            if (c.matchesLeft == 0) {
                // The last sign-in only checks the coins.
                c.lobby.Close();
                c.stage = Stage::Finished;
                return;
            }
            c.lobby.Send(
                protocol::Encode(protocol::room::NormalRequest{.option = 1, .voice = false}));
            return;
        }
        if (m[0] == D::FT_ROOM && m[1] == D::ROOM_NORMAL) {
            // The reply names the game server as host, then port, and the reads must keep that
            // order.
            const std::string host = r.ReadStr16();
            const int port = r.ReadUInt16();
            c.lobby.Close();
            // Conn::Open dials loopback whatever the host, so a reply naming another address is
            // treated as a failure.
            if (host != "127.0.0.1" || !c.game.Open(port)) return Fail(c, "no game server");
            Watch(c, c.game);
            c.stage = Stage::Game;
            // Starts the match from a blank table: own seat unknown, no seats seen, all ten alive
            // and no presses waiting.
            c.me = -1;
            c.seatCount = 0;
            c.started = false;
            c.alive.assign(10, true);
            c.pending.clear();
            c.game.Send(protocol::Encode(
                protocol::login::GameOpen{.id = c.id, .hash = c.hash, .coinOption = 1}));
            return;
        }
        if (m[0] == D::FT_ROOM) Fail(c, "room refused");
    }

    // Matches an echo to the oldest waiting press of the same kind, so a vote and an emote in
    // flight together do not take each other's time.
    void Answered(Client& c, std::uint8_t kind) {
        for (auto it = c.pending.begin(); it != c.pending.end(); ++it) {
            if (it->kind != kind) continue;
            tally.latencies.push_back(Ms(Clock::now() - it->at));
            ++tally.answered;
            c.answeredInPhase.insert(kind);
            c.pending.erase(it);
            return;
        }
        // No press waiting: a second echo of one already answered in this phase
        // is a double; otherwise the server acted for the seat (its turn ran
        // out), as it does for any player.
        if (c.answeredInPhase.count(kind) != 0) ++tally.doubled;
    }

    // The time is taken before the send, so the latency includes any wait in the client's own
    // queue.
    void Press(Client& c, const FPacket& p, std::uint8_t kind) {
        c.pending.push_back({kind, Clock::now()});
        ++tally.presses;
        c.game.Send(p);
    }

    void Game(Client& c, const Bytes& m) {
        if (m[0] != D::FT_GAME) return;
        FPacket r{Bytes(m)};
        r.iOffset = 2;
        switch (m[1]) {
            case D::GAME_LOGIN:
                if (m.size() < 3 || m[2] != D::SUCCESS) Fail(c, "game server refused");
                break;
            case D::GAME_MYINFO: {
                const std::string roomCode = r.ReadStr16();
                // Not used, but it has to be read to bring the offset to the seat number behind
                // it.
                r.ReadStr16();
                c.me = r.ReadByte();
                // The seat later indexes the ten entries of alive, so a larger one is refused
                // here.
                if (c.me >= 10) return Fail(c, "seat out of range");
                tally.rooms.insert(roomCode);
                break;
            }
            case D::GAME_USERIN: {
                r.ReadStr16();
                const int seat = r.ReadByte();
                if (seat < 10) c.seatCount = std::max(c.seatCount, seat + 1);
                break;
            }
            case D::GAME_START:
                // A repeated start message must not count the client twice, because the end of the
                // match lowers the count once.
                if (!c.started) StartedPlaying();
                c.started = true;
                c.seatCount = std::max(c.seatCount, c.me + 1);
                break;
            case D::GAME_ROUND: {
                // A press not answered before the next phase is lost.
                tally.lost += static_cast<long>(c.pending.size());
                c.pending.clear();
                c.answeredInPhase.clear();
                const int tour = r.ReadByte();
                // Tests the seat before using it as an index, since it is -1 until GAME_MYINFO has
                // come. The dead and those not started have had their waiting presses cleared
                // above but make no new ones.
                const bool alive = c.me >= 0 && c.alive[static_cast<std::size_t>(c.me)];
                if (!c.started || !alive) break;
                const auto vote = [&](int target) {
                    Press(c,
                          protocol::Encode(protocol::game::VoteRequest{
                              .target = static_cast<std::uint8_t>(target)}),
                          D::GAME_VOTE);
                };
                if (tour == static_cast<int>(rules::Tour::LeaderVoting) ||
                    tour == static_cast<int>(rules::Tour::BrightVoting)) {
                    // The whole table names the lowest living seat (that seat the next
                    // one), so a day ends in a hanging and every match in a result.
                    for (int s = 0; s < c.seatCount; ++s) {
                        // With seat 0 dead and 1, 2 and 3 living, client 1 votes for 2 and the
                        // others vote for 1.
                        if (s == c.me || !c.alive[static_cast<std::size_t>(s)]) continue;
                        vote(s);
                        break;
                    }
                } else if (tour == static_cast<int>(rules::Tour::DefendVoting)) {
                    // The message holds the number of accused and then their seats, with a second
                    // seat read only when the number is 2. Accused 4 and 6: client 4 votes for 6
                    // and the others for 4. A sole accused does not vote.
                    const int count = r.ReadByte();
                    const int first = r.ReadByte();
                    const int second = count == 2 ? r.ReadByte() : -1;
                    if (first != c.me && first < 10) {
                        vote(first);
                    } else if (second >= 0 && second != c.me && second < 10) {
                        vote(second);
                    }
                } else if (tour == static_cast<int>(rules::Tour::LeaderSpeaking) ||
                           tour == static_cast<int>(rules::Tour::BrightSpeaking)) {
                    Press(c, protocol::Encode(protocol::game::EmoteRequest{}), D::GAME_EMOTE);
                }
                break;
            }
            case D::GAME_VOTENEW:
                // Echoes name the seat that acted, and those of other seats are ignored. A vote
                // comes back under GAME_VOTENEW, not under the code it was pressed with.
                if (r.ReadByte() == c.me) Answered(c, D::GAME_VOTE);
                break;
            case D::GAME_EMOTE:
                if (r.ReadByte() == c.me) Answered(c, D::GAME_EMOTE);
                break;
            case D::GAME_DEAD: {
                const int reason = r.ReadByte();
                // Only these reasons are read as carrying a seat. Reason 3 has one more byte, and
                // when that is 2 a second dead seat follows. The test order matters, since each
                // ReadByte moves the offset.
                if (reason >= 1 && reason <= 4) {
                    const int seat = r.ReadByte();
                    if (seat < 10) c.alive[static_cast<std::size_t>(seat)] = false;
                    if (reason == 3 && r.ReadByte() == 2) {
                        const int other = r.ReadByte();
                        if (other < 10) c.alive[static_cast<std::size_t>(other)] = false;
                    }
                }
                break;
            }
            // Brings a seat back among the living, so that it is voted for again and, if it is the
            // client's own, presses again.
            case D::GAME_ALIVE: {
                const int seat = r.ReadByte();
                if (seat < 10) c.alive[static_cast<std::size_t>(seat)] = true;
                break;
            }
            case D::GAME_DONE: {
                tally.lost += static_cast<long>(c.pending.size());
                c.pending.clear();
                // Decoded from a fresh packet, because r has already had its offset moved past the
                // type bytes.
                FPacket whole{Bytes(m)};
                const auto done = protocol::Decode<protocol::game::Done>(whole);
                // The amount carries no sign, so the result supplies it: from 500, a win of 30
                // expects 530 and a loss of 30 expects 470.
                c.expectedCoins += done.isWin ? done.coins : -done.coins;
                ++tally.matches;
                --c.matchesLeft;
                if (c.started) --playing;
                c.started = false;
                c.game.Close();
                // Back to the lobby: the sign-in shows the coins, then the next match.
                StartSignIn(c);
                break;
            }
            default:
                break;
        }
    }

    const Settings& s_;
    int lobbyPort_;
    // Arrival times count from when the worker was made; Run moves them to
    // when the timed part starts, after the registrations.
    Clock::time_point ranFrom_ = Clock::now();
    int ep_ = -1;
    // Held by pointer so that a growing list does not move the clients whose addresses the epoll
    // set keeps.
    std::vector<std::unique_ptr<Client>> clients_;
};

// The server's processor time (seconds) and peak memory (MB) from /proc.
struct ProcUse {
    double cpuSeconds = 0;
    double peakMb = 0;
};
// When the process has no /proc entry the figures stay 0, so it must be called before the server
// is reaped.
ProcUse Use(pid_t pid) {
    ProcUse u;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the command name in parentheses and may itself hold spaces or brackets,
    // so fields are counted from behind the last bracket.
    const auto close = all.rfind(')');
    if (close != std::string::npos) {
        std::istringstream f(all.substr(close + 2));
        std::string field;
        unsigned long long ut = 0, st = 0;
        // The text now begins at field 3. Reading through field 13 leaves the stream at 14 and 15,
        // the user and system time.
        for (int i = 3; i <= 13 && f >> field; ++i) {
        }
        f >> ut >> st;
        // Both times are in clock ticks: 250 and 50 at 100 ticks a second make 3 s.
        u.cpuSeconds = static_cast<double>(ut + st) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // VmHWM is the peak resident size in kB, so 204800 becomes 200. The conversion skips the
    // leading blanks and stops before the unit.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) u.peakMb = std::stod(line.substr(6)) / 1024.0;
    return u;
}

// Probes by connecting and closing at once. On loopback a port without a listener refuses
// immediately, so the wait between tries is left to the caller.
bool Reachable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Picks the nearest rank without a full sort, for p from 0 to 1: ten values at 0.5 give 4.5 + 0.5,
// so index 5. It reorders the vector it is given, and an empty one yields 0.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

int Usage() {
    std::fprintf(stderr,
                 "usage: quorvix-load --server-bin FILE [--clients N] [--rooms N] [--matches N]\n"
                 "                    [--threads N] [--port N] [--speed X] [--deadline SECONDS]\n"
                 "                    [--arrival SECONDS]\n"
                 "The rooms' players arrive room after room over --arrival real seconds\n"
                 "(default 10); 0 starts every room in the same instant, in lockstep.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    if (argc % 2 == 0) return Usage();  // every option takes a value
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const char* v = argv[i + 1];
        if (a == "--server-bin") {
            s.serverBin = v;
        } else if (a == "--clients") {
            // Text that is not a number reads as 0, which the range check below rejects for this
            // option.
            s.clients = std::atoi(v);
        } else if (a == "--rooms") {
            s.rooms = std::atoi(v);
        } else if (a == "--matches") {
            s.matches = std::atoi(v);
        } else if (a == "--threads") {
            s.threads = std::atoi(v);
        } else if (a == "--port") {
            s.port = std::atoi(v);
        } else if (a == "--speed") {
            s.speed = std::atof(v);
        } else if (a == "--deadline") {
            s.deadlineSeconds = std::atof(v);
        } else if (a == "--arrival") {
            s.arrivalSeconds = std::atof(v);
        } else {
            return Usage();
        }
    }
    // The arrival test is written as a negation so that a value that is not a number is refused as
    // well.
    if (s.serverBin.empty() || s.clients < 1 || s.rooms < 1 || s.matches < 1 || s.threads < 1 ||
        s.port < 1024 || s.port > 32000 || s.speed <= 0 || !(s.arrivalSeconds >= 0))
        return Usage();
    // A room seats ten: the rooms asked for set how many clients queue together.
    const int perRoom = std::clamp((s.clients + s.rooms - 1) / s.rooms, 1, 10);

    // The process id in the name keeps runs side by side out of each other's database and log.
    const auto dir =
        std::filesystem::temp_directory_path() / ("quorvix-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string db = (dir / "load.db").string();
    // Room for four connections per client and 64 more: 500 clients give 2064. The same figure
    // serves as the limit per address, since all clients come from loopback.
    const std::string limit = std::to_string(s.clients * 4 + 64);
    const std::string port = std::to_string(s.port);
    const std::string speed = std::to_string(s.speed);
    // Forked before any thread is started, so the child has no locks held by threads that do not
    // exist in it.
    const pid_t server = ::fork();
    if (server == 0) {
        const std::string log = (dir / "server.log").string();
        // The descriptor itself closes at exec, while the copies made on 1 and 2 stay open and
        // carry the server's output into the log.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execl(s.serverBin.c_str(), s.serverBin.c_str(), "--port", port.c_str(), "--db",
                db.c_str(), "--speed", speed.c_str(), "--seed", "1", "--news-port", "0",
                "--no-voice", "--max-lobby", limit.c_str(), "--max-game", limit.c_str(),
                "--max-per-address", limit.c_str(), "--idle-seconds", "120",
                static_cast<char*>(nullptr));
        // Reached only when exec failed. _Exit leaves without running the parent's exit handlers
        // or flushing its copied buffers, and the parent then finds the port unreachable.
        std::_Exit(127);
    }
    if (server < 0) {
        std::fprintf(stderr, "quorvix-load: cannot start the server\n");
        return 1;
    }
    bool up = false;
    // Up to 200 tries with 50 ms between them, so about ten seconds.
    for (int i = 0; i < 200 && !up; ++i) {
        up = Reachable(s.port);
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!up) {
        std::fprintf(stderr, "quorvix-load: the server did not come up on port %d\n", s.port);
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
        return 1;
    }

    // Clients of one room share a worker, so that they queue together.
    std::vector<std::unique_ptr<Worker>> workers;
    for (int t = 0; t < s.threads; ++t) workers.push_back(std::make_unique<Worker>(s, s.port));
    // Groups of perRoom clients, rounded up. 500 clients in tens make 50 groups, which over 10 s
    // arrive 0.2 s apart, the last at 9.8 s.
    const int groups = (s.clients + perRoom - 1) / perRoom;
    // Dividing by perRoom puts clients 0 to 9 in group 0 and 10 to 19 in group 1, and the groups
    // go round the workers. Since i rises, each worker receives its clients in order of arrival,
    // as Run needs.
    for (int i = 0; i < s.clients; ++i)
        workers[static_cast<std::size_t>((i / perRoom) % s.threads)]->Add(
            i, s.arrivalSeconds * (i / perRoom) / groups);
    {
        std::vector<std::thread> reg;
        for (auto& w : workers) reg.emplace_back([&w] { w->RegisterAll(); });
        for (auto& t : reg) t.join();
    }
    // Taken after the registrations, so that the difference at the end covers the timed part
    // alone.
    const ProcUse before = Use(server);
    std::atomic<bool> stop{false};
    const auto start = Clock::now();
    std::vector<std::thread> runs;
    for (auto& w : workers) runs.emplace_back([&w, &stop, start] { w->Run(stop, start); });
    // Sets stop at the deadline, or leaves early when the main thread sets it after the workers
    // are done. It checks every 100 ms, so joining it takes no longer than about that.
    std::thread watchdog([&] {
        while (!stop.load() &&
               Clock::now() - start < std::chrono::duration<double>(s.deadlineSeconds))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    for (auto& t : runs) t.join();
    stop = true;
    watchdog.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Read while the server still runs, because its /proc entry goes away once it has been waited
    // for.
    const ProcUse after = Use(server);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);

    // The worker threads have been joined, so their tallies can be read without a lock.
    Tally all;
    for (auto& w : workers) {
        Tally& t = w->tally;
        all.latencies.insert(all.latencies.end(), t.latencies.begin(), t.latencies.end());
        all.presses += t.presses;
        all.answered += t.answered;
        all.doubled += t.doubled;
        all.lost += t.lost;
        all.matches += t.matches;
        all.coinChecks += t.coinChecks;
        all.coinMismatches += t.coinMismatches;
        all.failures += t.failures;
        all.rooms.insert(t.rooms.begin(), t.rooms.end());
        for (const auto& w2 : t.why)
            if (all.why.size() < 5) all.why.push_back(w2);
    }
    for (const auto& w : all.why) std::printf("failed: %s\n", w.c_str());
    std::printf(
        "presses %ld, answered %ld, doubled %ld; results %ld; coin checks %ld, off %ld; "
        "clients failed %ld; %.1f s; at most %d clients in running matches at once\n",
        all.presses, all.answered, all.doubled, all.matches, all.coinChecks, all.coinMismatches,
        all.failures, seconds, peakPlaying.load());
    // A room seats its players in one match: matches are the results over the seats.
    const double roomMatches = static_cast<double>(all.matches) / perRoom;
    // An empty list has no largest element to dereference, so it is tested first.
    const double maxMs =
        all.latencies.empty() ? 0 : *std::max_element(all.latencies.begin(), all.latencies.end());
    // The figure printed as lost here adds up unanswered presses, failed clients and wrong
    // balances. Matches a second divide the results by the seats: 500 results at tables of ten
    // over 25 s are 2 a second.
    std::printf(
        "load: %d clients, %zu rooms, %.1f matches/s, p50 %.2f ms, p99 %.2f ms, max %.1f ms, lost "
        "%ld, server cpu %.1f s, server peak %.0f MB\n",
        s.clients, all.rooms.size(), roomMatches / seconds, Percentile(all.latencies, 0.5),
        Percentile(all.latencies, 0.99), maxMs, all.lost + all.failures + all.coinMismatches,
        after.cpuSeconds - before.cpuSeconds, after.peakMb);
    // The last condition catches matches that never reported a result, even if nothing else went
    // wrong: 500 clients with 2 matches each must give exactly 1000.
    const bool clean = all.lost == 0 && all.doubled == 0 && all.failures == 0 &&
                       all.coinMismatches == 0 &&
                       all.matches == static_cast<long>(s.clients) * s.matches;
    // A run that went wrong keeps the server's log to look into.
    std::error_code ec;
    if (clean) {
        // Passing ec keeps a failed removal from throwing, so it does not change the exit code.
        std::filesystem::remove_all(dir, ec);
    } else {
        std::printf("server log kept in %s\n", (dir / "server.log").string().c_str());
    }
    return clean ? 0 : 1;
}
