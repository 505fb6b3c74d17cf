// quorvix-devserver: the development lobby, game servers and news on loopback.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Server.h"

namespace {

// The one piece of state shared between the signal handler and main. A volatile sig_atomic_t is a
// type a handler may portably write, and it goes from 0 to 1 once and is not reset.
volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
    gStop = 1;
}

// The user's data folder for the game, made when missing.
std::filesystem::path DataFolder() {
    namespace fs = std::filesystem;
    fs::path dir;
    // A variable that is set but empty counts as unset, so XDG_DATA_HOME="" falls through to HOME,
    // and with neither the working directory is used.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
        dir = fs::path(x) / "quorvix";
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        dir = fs::path(h) / ".local" / "share" / "quorvix";
    } else {
        dir = ".";
    }
    // The error_code overload keeps a failed creation from throwing. The path is returned either
    // way, so a caller can't take the folder's existence for granted.
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

// Returns the exit status for a bad command line, so that main can return the call directly. A
// failed start exits with 1 instead.
int Usage(const char* argv0) {
    std::cerr << "usage: " << argv0
              << " [--port N] [--db FILE] [--bots N] [--speed X] [--seed N] [--news-port N]"
                 " [--content DIR] [--game-servers N] [--moderator NICK[#N]]...\n"
                 "    [--max-lobby N] [--max-game N] [--max-news N] [--max-per-address N]"
                 " [--idle-seconds X] [--custom-rooms N] [--custom-bot-wait SECONDS]\n"
                 "    [--io-threads N]\n"
                 "Connections silent for --idle-seconds (default 45) are closed. A custom room\n"
                 "waits --custom-bot-wait real seconds (default 180) for its players before bots\n"
                 "sit down; an account holds at most --custom-rooms (default 2) open.\n"
                 "--io-threads (default 4) threads make a busy turn's reads and writes.\n"
                 "Game servers listen on the ports after the lobby's, and must stay below 32768.\n"
                 "Rewarded advertisements are verified at http://127.0.0.1:NEWS_PORT/ads/verify:\n"
                 "set QUORVIX_ADS_VERIFY_URL to that address for the client.\n"
                 "The voice server (murmurd) listens on 127.0.0.1:--voice-port (default 11900,\n"
                 "at most 32767, 0 for any free one); without murmurd the server runs without "
                 "voice.\n";
    return 2;
}

// Accepts lo up to 1e7, both included. The test is written !(v >= lo) so that "nan", which strtod
// parses, is refused too. On failure out keeps its value, which lets main pass option fields
// directly without losing their defaults.
bool ParseSeconds(const char* s, double lo, double& out) {
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (!s[0] || *end || !(v >= lo) || v > 1e7) return false;
    out = v;
    return true;
}

// The whole text must be a decimal number: "12x" and "0x10" stop at the x and fail, while "010" is
// ten. An empty text leaves *end at its terminator, hence the separate s[0] test. Overflow
// saturates at the limits of long long, outside the ranges main passes, so it is refused as well.
bool ParseInt(const char* s, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (!s[0] || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    devserver::Options opt;
    opt.db = "";
    opt.content = QV_CONTENT_DIR;
    opt.newsPort = 11880;
    // Keeps argv[0], so an index means the same argument in args and in argv.
    const std::vector<std::string_view> args(argv, argv + argc);
    devserver::VoiceCommandLine voice;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        std::size_t at = static_cast<std::size_t>(i);
        std::string why;
        // Tried before a value is demanded below, because --no-voice stands alone.
        const devserver::VoiceArg va = devserver::ParseVoiceArgument(args, at, voice, why);
        if (va == devserver::VoiceArg::Bad) {
            std::cerr << "quorvix-devserver: " << why << '\n';
            return Usage(argv[0]);
        }
        if (va == devserver::VoiceArg::Taken) {
            // One short of the next argument, since the loop adds one. With --voice-port at 3 and
            // its number at 4, the parser leaves at on 5, i becomes 4 and the loop goes on at 5.
            i = static_cast<int>(at) - 1;
            continue;
        }
        if (i + 1 >= argc) return Usage(argv[0]);
        const char* v = argv[++i];
        long long n = 0;
        // A known option with a refused value fails its condition and drops through the chain to
        // the final else, which prints the usage.
        if (a == "--port" && ParseInt(v, 0, 65535, n)) {
            opt.port = static_cast<int>(n);
        } else if (a == "--db") {
            opt.db = v;
        } else if (a == "--bots" && ParseInt(v, 0, 9, n)) {
            opt.bots = static_cast<int>(n);
        } else if (a == "--speed") {
            char* end = nullptr;
            opt.speed = std::strtod(v, &end);
            // An empty value parses as 0 and is refused by the same test as zero, negatives and
            // "nan"; "inf" fails the upper bound.
            if (*end || !(opt.speed > 0) || opt.speed > 100000) return Usage(argv[0]);
        } else if (a == "--seed" && ParseInt(v, 0, (1LL << 62), n)) {
            opt.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--news-port" && ParseInt(v, -1, 65535, n)) {
            opt.newsPort = static_cast<int>(n);
        } else if (a == "--content") {
            opt.content = v;
        } else if (a == "--io-threads" && ParseInt(v, 0, 16, n)) {
            opt.ioThreads = static_cast<int>(n);
        } else if (a == "--game-servers" && ParseInt(v, 1, 16, n)) {
            opt.gameServers = static_cast<int>(n);
        } else if (a == "--max-lobby" && ParseInt(v, 1, 100000, n)) {
            opt.maxLobbyConnections = static_cast<int>(n);
        } else if (a == "--max-game" && ParseInt(v, 1, 100000, n)) {
            opt.maxGameConnections = static_cast<int>(n);
        } else if (a == "--max-news" && ParseInt(v, 1, 100000, n)) {
            opt.maxNewsConnections = static_cast<int>(n);
        } else if (a == "--max-per-address" && ParseInt(v, 1, 100000, n)) {
            opt.maxConnectionsPerAddress = static_cast<int>(n);
        } else if (a == "--idle-seconds" && ParseSeconds(v, 11, opt.idleSeconds)) {
            // longer than the client's keep-alive period, or every player drops
        } else if (a == "--custom-rooms" && ParseInt(v, 1, 100, n)) {
            opt.maxCustomRoomsPerAccount = static_cast<int>(n);
        } else if (a == "--custom-bot-wait" && ParseSeconds(v, 0, opt.customBotWaitSeconds)) {
        } else if (a == "--moderator" && v[0] != '\0') {
            opt.moderators.emplace_back(v);  // may be given more than once
        } else {
            return Usage(argv[0]);
        }
    }
    // Decided after parsing, so with both --db and --no-voice the data folder is neither looked up
    // nor created. An empty --db value also gets this default.
    if (opt.db.empty()) opt.db = (DataFolder() / "devserver.db").string();
    if (voice.enabled) {
        devserver::VoiceHostOptions v;
        v.port = voice.port;
        v.folder = (DataFolder() / "voice").string();
        opt.voice = v;
    }

    // Signals only raise a flag; the loop thread is stopped from here.
    sigset_t block;
    sigemptyset(&block);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // Installed before the server starts, so a signal during start-up is remembered and ends the
    // wait loop at its first check.
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a connection whose peer has gone then fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    devserver::Server server(opt);
    if (!server.Start()) {
        std::cerr << "quorvix-devserver: " << server.Error() << '\n';
        return 1;
    }
    std::cout << "quorvix-devserver ready on 127.0.0.1:" << server.Port();
    // The client's desktop advertisements report here when QUORVIX_ADS_VERIFY_URL names it.
    if (const devserver::VoiceHost* v = server.Voice()) std::cout << ", voice on " << v->Address();
    if (const std::string ads = server.AdsVerifyUrl(); !ads.empty())
        std::cout << " (rewarded ads verify at " << ads << ")";
    // Flushes, so a script reading this through a pipe gets the ready line at once.
    std::cout << std::endl;
    while (!gStop) {
        struct timespec ts {
            0, 100 * 1000 * 1000
        };
        // A signal handled on this thread cuts the sleep short. One that lands on another thread,
        // or just before the sleep begins, is noticed after about 100 ms at most.
        nanosleep(&ts, nullptr);
    }
    server.Stop();
    std::cerr << "quorvix-devserver stopped\n";
    return 0;
}
