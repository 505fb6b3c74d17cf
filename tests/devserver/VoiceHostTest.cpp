/*
 * Exercises a voice server against real processes: first VoiceHost alone, then a devserver::Server
 * in this process, then the quorvix-devserver binary, and last the command-line parser. The tests
 * work from the outside, through loopback connections, files in a temporary folder and a count of
 * child processes taken before and after. A TempFolder is declared ahead of the host that uses it,
 * so the host is destroyed, and its process stopped, before the folder goes. Tests on the fixture
 * skip when murmurd is not found; the plain TEST cases do without it.
 */
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "devserver/Server.h"
#include "devserver/VoiceHost.h"

namespace {

namespace fs = std::filesystem;
using devserver::VoiceHost;
using devserver::VoiceHostOptions;

// A real voice server starts in real time; a loaded machine may take long.
constexpr double kStartSeconds = 60.0;

// Owns a fresh directory for one test and removes it with all its contents. Hand it on by
// reference: a copy's destructor would delete the same directory.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string t = (fs::temp_directory_path() / "qv-voice-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside t itself, so t holds the real name once the call
        // succeeds. The path stays empty on failure.
        path = mkdtemp(t.data()) ? t : "";
    }
    ~TempFolder() {
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// This process's children, from /proc: whether a host left one behind.
int ChildCount() {
    int n = 0;
    const std::string me = std::to_string(getpid());
    // Entries that are not processes mostly have no readable stat file and drop out at getline.
    // /proc/self does have one, but it shows this process's own parent, so it adds nothing to the
    // count.
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The line reads "pid (name) state ppid ...", and the name may itself hold spaces or
        // brackets, so the fields are taken after the last ')'. From "812 (a) b) S 77 ..." the
        // rest is "S 77 ...", giving ppid 77. A zombie keeps its entry until it is reaped and so
        // still counts.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == me) ++n;
    }
    return n;
}

// True when something accepts TCP on the port at 127.0.0.1. It proves a listener only, as no byte
// is exchanged; a socket that could not be made also ends as false, because connect fails on -1.
bool Connects(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// A file that cannot be opened reads as an empty string, so the content checks below fail on a
// missing file rather than throw.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects in `lines` what every host built from Opts() logs during one test. The callback holds a
// pointer to the fixture, so hosts must not outlive the test body.
class VoiceHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (VoiceHost::FindProgram("murmurd").empty())
            GTEST_SKIP() << "murmurd is not installed (Debian package mumble-server)";
    }
    // Port 0 leaves the choice of port to the host; read the real one from Port() after Start().
    VoiceHostOptions Opts(const TempFolder& f, int port = 0) {
        VoiceHostOptions o;
        o.folder = f.path.string();
        o.port = port;
        o.startSeconds = kStartSeconds;
        o.log = [this](const std::string& l) {
            std::lock_guard lock(mu);
            lines.push_back(l);
        };
        return o;
    }
    std::mutex mu;
    std::vector<std::string> lines;
};

TEST_F(VoiceHostTest, StartsOnLoopbackListensAndStopsLeavingNoProcess) {
    TempFolder f;
    // Counted before the host exists, so children the test process may already have do not disturb
    // the comparison.
    const int before = ChildCount();
    pid_t pid = -1;
    std::string password;
    {
        VoiceHost host(Opts(f));
        ASSERT_TRUE(host.Start()) << host.Error();
        EXPECT_TRUE(host.Running());
        EXPECT_GT(host.Port(), 0);
        EXPECT_LE(host.Port(), devserver::kMaxVoicePort);
        EXPECT_EQ(host.Address(), "127.0.0.1:" + std::to_string(host.Port()));
        EXPECT_TRUE(Connects(host.Port()));
        EXPECT_TRUE(host.Poll());
        // Pid and password are copied out here because the checks after the block need them when
        // the host is gone.
        pid = host.Pid();
        password = host.SuperUserPassword();
        EXPECT_GE(password.size(), 32u);
        EXPECT_EQ(ChildCount(), before + 1);

        const std::string ini = ReadFile(f.path / "murmurd.ini");
        // The newline is part of each search so that the whole value has to match: "port=1200\n"
        // is not found in "port=12000\n", and "welcometext=\n" matches only an empty text.
        EXPECT_NE(ini.find("host=127.0.0.1\n"), std::string::npos);
        EXPECT_NE(ini.find("welcometext=\n"), std::string::npos);
        EXPECT_NE(ini.find("port=" + std::to_string(host.Port()) + "\n"), std::string::npos);
        EXPECT_TRUE(fs::exists(f.path / "murmurd.sqlite"));
        EXPECT_EQ(ReadFile(f.path / "murmurd.pid"), std::to_string(pid) + "\n");
        // mkdtemp creates the folder for its owner alone, so this fails if the host opens it up to
        // others.
        EXPECT_EQ(fs::status(f.path).permissions() & fs::perms::others_all, fs::perms::none);
    }
    // No Stop() was called: leaving the block must be enough to end the child.
    EXPECT_EQ(ChildCount(), before);
    EXPECT_NE(kill(pid, 0), 0);  // reaped, not a zombie
    EXPECT_FALSE(fs::exists(f.path / "murmurd.pid"));
    // The password lives in memory only: not in any file of the folder, nor logged.
    for (const auto& e : fs::directory_iterator(f.path))
        EXPECT_EQ(ReadFile(e.path()).find(password), std::string::npos) << e.path();
    for (const std::string& l : lines) EXPECT_EQ(l.find(password), std::string::npos);
}

TEST_F(VoiceHostTest, TwoHostsRunAtOnceOnTheirOwnPortsAndARestartKeepsTheFolder) {
    TempFolder a, b;
    VoiceHost one(Opts(a)), two(Opts(b));
    ASSERT_TRUE(one.Start()) << one.Error();
    ASSERT_TRUE(two.Start()) << two.Error();
    EXPECT_NE(one.Port(), two.Port());
    EXPECT_TRUE(Connects(one.Port()));
    EXPECT_TRUE(Connects(two.Port()));
    const std::string firstPassword = one.SuperUserPassword();
    // Stopping one host must leave the other's process alone, which the Poll() on `two` confirms.
    one.Stop();
    EXPECT_FALSE(one.Running());
    EXPECT_TRUE(two.Poll());
    // The folder's database is used again, under a password made for the new run.
    ASSERT_TRUE(one.Start()) << one.Error();
    EXPECT_NE(one.SuperUserPassword(), firstPassword);
    EXPECT_TRUE(Connects(one.Port()));
}

TEST_F(VoiceHostTest, APortOrFolderInUseIsRefusedWithoutAChild) {
    TempFolder a, b;
    VoiceHost first(Opts(a));
    ASSERT_TRUE(first.Start()) << first.Error();
    // The first host's child is included, so the count must be the same after both refusals.
    const int children = ChildCount();

    // A different folder with the same port, so the port is the only thing that can clash. The
    // next host reverses this: same folder, port 0.
    VoiceHost samePort(Opts(b, first.Port()));
    EXPECT_FALSE(samePort.Start());
    EXPECT_NE(samePort.Error().find("voice port " + std::to_string(first.Port())),
              std::string::npos)
        << samePort.Error();
    EXPECT_NE(samePort.Error().find("in use"), std::string::npos) << samePort.Error();
    EXPECT_FALSE(samePort.Running());

    VoiceHost sameFolder(Opts(a));
    EXPECT_FALSE(sameFolder.Start());
    EXPECT_NE(sameFolder.Error().find("in use by another voice server"), std::string::npos)
        << sameFolder.Error();

    EXPECT_EQ(ChildCount(), children);
    // The refused starts must not have harmed the server that holds the port and folder.
    EXPECT_TRUE(first.Poll());
    EXPECT_TRUE(Connects(first.Port()));
}

TEST_F(VoiceHostTest, ADeathIsNoticedAndLoggedOnce) {
    TempFolder f;
    VoiceHost host(Opts(f));
    ASSERT_TRUE(host.Start()) << host.Error();
    ASSERT_EQ(kill(host.Pid(), SIGKILL), 0);
    // The kill takes effect at some later moment, so Poll() is repeated until it reports the
    // death. The deadline turns a death that goes unnoticed into a failed check instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (host.Poll() && std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_FALSE(host.Running());
    // Polls once more after the death was seen; a second log line from this would break the count
    // below.
    EXPECT_FALSE(host.Poll());
    {
        std::lock_guard lock(mu);
        // The count covers the whole test, so a successful start must not log through this
        // callback either. ASSERT, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("killed by signal 9"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("without voice"), std::string::npos) << lines[0];
    }
    // The dead one holds nothing that keeps a new one out of its folder.
    ASSERT_TRUE(host.Start()) << host.Error();
    EXPECT_TRUE(Connects(host.Port()));
}

TEST_F(VoiceHostTest, TheDevelopmentServerNamesItsVoiceServerAndStopsIt) {
    TempFolder f;
    devserver::Options o;
    o.port = 0;
    o.db = ":memory:";
    o.content = QV_SOURCE_DIR "/content";
    o.voice = Opts(f);
    const int before = ChildCount();
    {
        devserver::Server server(o);
        ASSERT_TRUE(server.Start()) << server.Error();
        const VoiceHost* v = server.Voice();
        ASSERT_NE(v, nullptr) << server.VoiceError();
        EXPECT_TRUE(Connects(v->Port()));
        EXPECT_FALSE(v->SuperUserPassword().empty());
        EXPECT_EQ(server.VoiceError(), "");
    }
    // The Server was destroyed without a Stop(), so its destructor has to end the voice server
    // too.
    EXPECT_EQ(ChildCount(), before);
}

// The program itself, as make run starts it: its ready line, and its stop on a signal.
struct DevserverProcess {
    pid_t pid = -1;
    int out = -1;
    std::string text;  // its standard output so far

    DevserverProcess(const TempFolder& data, std::vector<std::string> args) {
        args.insert(args.begin(), QV_BINARY_DIR "/quorvix-devserver");
        const std::string env = "XDG_DATA_HOME=" + data.path.string();
        // The child gets this one variable and nothing of the test's own environment, which keeps
        // its data inside the temporary folder. All of it is prepared before fork, leaving the
        // child only dup2, execve and _exit to call.
        std::vector<char*> argv, envp{const_cast<char*>(env.c_str()), nullptr};
        // The pointers refer to the strings in args, so they are taken after the insert above,
        // which moves the elements.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int p[2];
        // Both pipe ends close at exec, but the copy dup2 makes as descriptor 1 does not inherit
        // that flag and stays open as standard output.
        if (pipe2(p, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(p[1], 1);
            execve(argv[0], argv.data(), envp.data());
            // _exit skips the exit handlers and buffers copied from the test process. 127 is the
            // shell's status for a command that could not be run.
            _exit(127);
        }
        // Without this the parent would hold a write end itself, and read would never report the
        // end of the output.
        close(p[1]);
        out = p[0];
    }
    ~DevserverProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    // Reads until a whole line holding `what` came, or the deadline passed.
    bool ReadUntil(const std::string& what, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // Finding `what` is not enough, since a read can end mid-line: after "ready on 127.0" the
        // loop goes on until the text ends in a newline. back() is reached only once `what` was
        // found, so the text is not empty then.
        while (text.find(what) == std::string::npos || text.back() != '\n') {
            // Worked out anew on each pass, so output arriving in small pieces cannot stretch the
            // total wait.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd pf{out, POLLIN, 0};
            if (left.count() <= 0 || poll(&pf, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buf[512];
            const ssize_t n = read(out, buf, sizeof buf);
            // Zero means the write end is closed, usually because the program exited; waiting
            // longer would bring nothing.
            if (n <= 0) return false;
            text.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    // SIGTERM, then its exit status (-1 when it did not exit in time).
    int Terminate(int seconds) {
        // Needs a running child, because kill with a pid of -1 addresses every process it may
        // signal. The tests first require ReadUntil to succeed, which it cannot do without a
        // child.
        kill(pid, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            // pid is kept here, so the destructor still kills and reaps the process.
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            // With no descriptors poll is just a 10 ms sleep between checks.
            poll(nullptr, 0, 10);
        }
        // The child is reaped and its number may be reused, so the destructor must not signal it.
        pid = -1;
        // Death by a signal gives 128 plus its number, as in a shell: an unhandled SIGTERM (15)
        // yields 143, which cannot pass for a clean exit of 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

TEST_F(VoiceHostTest, TheProgramNamesTheVoiceAddressInItsReadyLineAndStopsItOnASignal) {
    if (!fs::exists(QV_BINARY_DIR "/quorvix-devserver"))
        GTEST_SKIP() << "quorvix-devserver is not built";
    TempFolder data;
    DevserverProcess server(
        data, {"--port", "0", "--db", ":memory:", "--news-port", "-1", "--voice-port", "0"});
    ASSERT_TRUE(server.ReadUntil("ready on", 120)) << server.text;
    std::smatch m;
    const std::regex line(
        "quorvix-devserver ready on 127\\.0\\.0\\.1:[0-9]+, voice on "
        "127\\.0\\.0\\.1:([0-9]+)\n");
    // The match refers into server.text, so the port is taken from it before anything more is read
    // into that string.
    ASSERT_TRUE(std::regex_search(server.text, m, line)) << server.text;
    const int port = std::stoi(m[1]);
    EXPECT_LE(port, devserver::kMaxVoicePort);
    EXPECT_TRUE(Connects(port));
    const std::string pidText = ReadFile(data.path / "quorvix" / "voice" / "murmurd.pid");
    // stoi throws on an empty string, so a missing pid file has to stop the test here. The newline
    // at the file's end is ignored by stoi.
    ASSERT_FALSE(pidText.empty());
    const pid_t voicePid = std::stoi(pidText);
    // The voice server is a child of the devserver, not of this process, so ChildCount() cannot
    // see it and its pid is probed instead.
    EXPECT_EQ(kill(voicePid, 0), 0);

    EXPECT_EQ(server.Terminate(60), 0);
    EXPECT_NE(kill(voicePid, 0), 0);  // stopped and reaped by the server
    EXPECT_FALSE(Connects(port));
}

TEST(VoiceHostProgram, NoVoiceLeavesTheReadyLineAsItWas) {
    if (!fs::exists(QV_BINARY_DIR "/quorvix-devserver"))
        GTEST_SKIP() << "quorvix-devserver is not built";
    TempFolder data;
    DevserverProcess server(data,
                            {"--port", "0", "--db", ":memory:", "--news-port", "-1", "--no-voice"});
    ASSERT_TRUE(server.ReadUntil("ready on", 60)) << server.text;
    // The newline directly after the port number rules out a ", voice on ..." part.
    EXPECT_TRUE(std::regex_search(
        server.text, std::regex("^quorvix-devserver ready on 127\\.0\\.0\\.1:[0-9]+\n")))
        << server.text;
    EXPECT_FALSE(fs::exists(data.path / "quorvix" / "voice"));
    EXPECT_EQ(server.Terminate(60), 0);
}

// No voice server is needed to see how a failure reads.
TEST(VoiceHostFailure, AMissingOrFailingProgramIsOneClearLineAndTheServerRunsWithoutVoice) {
    TempFolder f;
    VoiceHostOptions o;
    o.folder = f.path.string();
    o.port = 0;
    o.program = "/nonexistent/murmurd";
    VoiceHost missing(o);
    EXPECT_FALSE(missing.Start());
    EXPECT_EQ(missing.Error(), "/nonexistent/murmurd is not installed");

    // A program that refuses the voice server's arguments: its own words come back.
    o.program = "/bin/sleep";
    VoiceHost failing(o);
    const int before = ChildCount();
    EXPECT_FALSE(failing.Start());
    EXPECT_NE(failing.Error().find("exited with status"), std::string::npos) << failing.Error();
    EXPECT_NE(failing.Error().find("its log ends: "), std::string::npos) << failing.Error();
    // The error quotes the program's log, yet must remain a single line.
    EXPECT_EQ(failing.Error().find('\n'), std::string::npos);
    EXPECT_EQ(ChildCount(), before);
    EXPECT_TRUE(failing.SuperUserPassword().empty());

    std::vector<std::string> log;
    devserver::Options so;
    so.port = 0;
    so.db = ":memory:";
    so.content = QV_SOURCE_DIR "/content";
    so.log = [&log](const std::string& l) { log.push_back(l); };
    o.program = "/nonexistent/murmurd";
    so.voice = o;
    devserver::Server server(so);
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_EQ(server.Voice(), nullptr);
    EXPECT_EQ(server.VoiceError(), "/nonexistent/murmurd is not installed");
    // Stopped before the log is examined, so lines written while stopping are counted as well.
    server.Stop();
    int voiceLines = 0;
    for (const std::string& l : log) voiceLines += l.find("without voice") != std::string::npos;
    EXPECT_EQ(voiceLines, 1);
}

TEST(VoiceHostFailure, BadFoldersAndPortsAreRefusedBeforeAnythingStarts) {
    VoiceHostOptions o;
    // A program that exists, so that the refusal comes from the folder or port and not from a
    // missing file.
    o.program = "/bin/true";
    for (const std::string& folder : {std::string(""), std::string("/tmp/a\"b"),
                                      std::string("/tmp/a\\b"), std::string("/tmp/a\nb")}) {
        o.folder = folder;
        VoiceHost h(o);
        EXPECT_FALSE(h.Start()) << folder;
        EXPECT_FALSE(h.Error().empty());
    }
    TempFolder f;
    o.folder = f.path.string();
    // The values just outside both ends of the range, and one that is a valid TCP port but still
    // above the limit.
    for (int port : {-1, devserver::kMaxVoicePort + 1, 64738}) {
        o.port = port;
        VoiceHost h(o);
        EXPECT_FALSE(h.Start()) << port;
        EXPECT_NE(h.Error().find("not between 0 and 32767"), std::string::npos) << h.Error();
    }
}

TEST(VoiceCommandLine, VoicePortAndNoVoice) {
    // One command line and the state expected after parsing its first argument. `next` is the
    // expected index: past the option and its value when taken, unmoved at 0 when the argument is
    // not a voice option or is bad.
    struct Case {
        std::vector<std::string_view> args;
        devserver::VoiceArg result;
        bool enabled;
        int port;
        std::size_t next;
    };
    using devserver::VoiceArg;
    const int def = devserver::kDefaultVoicePort;
    // A bad value must leave the default port and the enabled flag untouched. Numbers are plain
    // digits only, so "12x", " 12" and "+12" are refused, and "--no-voice" moves on by one,
    // leaving "--port" for the caller.
    const std::vector<Case> cases = {
        {{"--voice-port", "12000"}, VoiceArg::Taken, true, 12000, 2},
        {{"--voice-port", "0"}, VoiceArg::Taken, true, 0, 2},
        {{"--voice-port", "32767"}, VoiceArg::Taken, true, 32767, 2},
        {{"--no-voice"}, VoiceArg::Taken, false, def, 1},
        {{"--no-voice", "--port", "1"}, VoiceArg::Taken, false, def, 1},
        {{"--port", "12000"}, VoiceArg::NotVoice, true, def, 0},
        {{"--voice"}, VoiceArg::NotVoice, true, def, 0},
        {{"--voice-port"}, VoiceArg::Bad, true, def, 0},
        {{"--voice-port", ""}, VoiceArg::Bad, true, def, 0},
        {{"--voice-port", "32768"}, VoiceArg::Bad, true, def, 0},
        {{"--voice-port", "64738"}, VoiceArg::Bad, true, def, 0},
        {{"--voice-port", "-1"}, VoiceArg::Bad, true, def, 0},
        {{"--voice-port", "12x"}, VoiceArg::Bad, true, def, 0},
        {{"--voice-port", " 12"}, VoiceArg::Bad, true, def, 0},
        {{"--voice-port", "+12"}, VoiceArg::Bad, true, def, 0},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so every row starts from the defaults.
        devserver::VoiceCommandLine v;
        std::size_t i = 0;
        std::string err;
        // The value is quoted in the failure label to make an empty one or a leading space
        // visible, as in --voice-port ' 12'.
        const std::string what =
            std::string(c.args[0]) + (c.args.size() > 1 ? " '" + std::string(c.args[1]) + "'" : "");
        EXPECT_EQ(devserver::ParseVoiceArgument(c.args, i, v, err), c.result) << what;
        EXPECT_EQ(v.enabled, c.enabled) << what;
        EXPECT_EQ(v.port, c.port) << what;
        EXPECT_EQ(i, c.next) << what;
        if (c.result == VoiceArg::Bad) {
            EXPECT_NE(err.find("--voice-port takes a port of 0 to 32767"), std::string::npos)
                << what;
        }
    }
}

}  // namespace
