#include "devserver/VoiceHost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

namespace devserver {

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

Steady::time_point After(double seconds) {
    return Steady::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

void Nap(int ms) {
    struct timespec ts {
        0, ms * 1000L * 1000L
    };
    nanosleep(&ts, nullptr);
}

// Binding both protocols the voice server takes tells whether the port is
// free; its own listener would be bound with address reuse too.
bool PortFree(int port) {
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (!ok) return false;
    }
    return true;
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

std::string Describe(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "stopped";
}

// Waits for the child until the deadline; false when it is still running.
bool WaitUntil(pid_t pid, Steady::time_point deadline, int& status) {
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) return true;
        if (Steady::now() >= deadline) return false;
        Nap(10);
    }
}

// fork and exec with the argument vector as given: no shell sees it. Only
// async-signal-safe calls run between the two, since the development server
// has threads of its own.
pid_t Spawn(const std::vector<std::string>& args, int stdinFd, int outFd) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Follows the development server out when it dies without stopping us.
    // The kernel drops this on a change of user, one reason the voice server
    // keeps the server's own user (see the configuration).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);  // the server ignores it; exec keeps ignored signals
    if (stdinFd >= 0) dup2(stdinFd, 0);
    dup2(outFd, 1);
    dup2(outFd, 2);
    // The server's listening sockets must not live on in the voice server.
    if (close_range(3, ~0U, 0) != 0) {
        for (int fd = 3; fd < 4096; ++fd) close(fd);
    }
    execv(argv[0], argv.data());
    _exit(127);
}

std::string MakePassword() {
    std::random_device rd;
    static const char kHex[] = "0123456789abcdef";
    std::string pw;
    for (int i = 0; i < 4; ++i) {
        const unsigned v = rd();
        for (int s = 0; s < 32; s += 4) {
            pw += kHex[(v >> s) & 0xf];
        }
    }
    return pw;
}

bool Writable(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = close(fd) == 0 && ok;
    return ok;
}

}  // namespace

VoiceHost::VoiceHost(VoiceHostOptions options) : opt_(std::move(options)) {}

VoiceHost::~VoiceHost() {
    Stop();
}

std::string VoiceHost::FindProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The voice server installs as a system program, often off a user's PATH.
    dirs += ":/usr/sbin:/usr/local/sbin:/sbin";
    std::stringstream in(dirs);
    for (std::string dir; std::getline(in, dir, ':');) {
        if (dir.empty()) continue;
        const std::string p = dir + "/" + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

std::string VoiceHost::Address() const {
    return host_ + ":" + std::to_string(port_);
}

bool VoiceHost::Running() const {
    std::lock_guard lock(mu_);
    return pid_ > 0;
}

pid_t VoiceHost::Pid() const {
    std::lock_guard lock(mu_);
    return pid_;
}

void VoiceHost::Log(const std::string& line) const {
    if (opt_.log) {
        opt_.log(line);
    } else {
        std::cerr << line << '\n';
    }
}

std::string VoiceHost::LogTail() const {
    std::ifstream in(logPath_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > 4000) text.erase(0, text.size() - 4000);
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);) {
        if (!l.empty()) lines.push_back(l);
    }
    std::string tail;
    for (std::size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
        tail += (tail.empty() ? "" : " | ") + lines[i];
    // One line, so a failure stays one line of the server's log.
    return tail.empty() ? " (its log is empty)" : "; its log ends: " + tail;
}

bool VoiceHost::Prepare() {
    if (opt_.folder.empty()) {
        error_ = "no folder given for the voice server";
        return false;
    }
    // The configuration quotes paths; these characters would end or escape one.
    if (opt_.folder.find_first_of("\"\\\n\r") != std::string::npos) {
        error_ =
            "voice folder " + opt_.folder + " has a quote, backslash or line break in its name";
        return false;
    }
    if (opt_.port < 0 || opt_.port > kMaxVoicePort) {
        error_ = "voice port " + std::to_string(opt_.port) + " is not between 0 and " +
                 std::to_string(kMaxVoicePort);
        return false;
    }
    port_ = opt_.port;
    if (port_ == 0) {
        std::mt19937 rng(std::random_device{}());
        std::uniform_int_distribution<int> pick(20000, kMaxVoicePort);
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            const int p = pick(rng);
            if (PortFree(p)) port_ = p;
        }
        if (port_ == 0) {
            error_ = "found no free voice port below " + std::to_string(kMaxVoicePort + 1);
            return false;
        }
    } else if (!PortFree(port_)) {
        error_ = "voice port " + std::to_string(port_) + " on 127.0.0.1 is in use";
        return false;
    }

    std::error_code ec;
    fs::create_directories(opt_.folder, ec);
    if (ec || chmod(opt_.folder.c_str(), 0700) != 0) {
        error_ = "voice folder " + opt_.folder + ": " + (ec ? ec.message() : std::strerror(errno));
        return false;
    }
    const std::string dir = fs::absolute(opt_.folder, ec).string();
    lockFd_ = open((dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        error_ = "voice folder " + opt_.folder + ": " + std::strerror(errno);
        return false;
    }
    if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        error_ = "voice folder " + opt_.folder + " is in use by another voice server";
        return false;
    }

    std::string ini;
    ini += "host=127.0.0.1\n";
    ini += "port=" + std::to_string(port_) + "\n";
    ini += "database=\"" + dir + "/murmurd.sqlite\"\n";
    ini += "logfile=\"" + dir + "/murmurd.log\"\n";
    ini += "pidfile=\"" + dir + "/murmurd.pid\"\n";
    ini += "welcometext=\n";
    ini += "bonjour=false\n";
    ini += "registerName=\n";
    // Every player of a development server comes from 127.0.0.1, so the ban
    // of an address that connects often would lock all of them out, and one
    // administrative connection speaks for every room, far above one player's
    // share of requests.
    ini += "autobanAttempts=0\n";
    ini += "messageburst=200\nmessagelimit=100\n";
    // Room for every seat the game ports take (Options::maxGameConnections),
    // each room's chat recorder and the administrative connection; the voice
    // server's own default of 100 would turn players away from the eleventh
    // voice table.
    ini += "users=1024\n";
    // Started as root, the voice server would switch to its own system user,
    // which cannot reach a folder in root's home (mode 0700), and the kernel
    // would forget that it is to die with us. Naming our own user keeps it in
    // the folder we made and tied to us; it listens on loopback only.
    if (geteuid() == 0) {
        if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
            ini += std::string("uname=") + pw->pw_name + "\n";
    }
    ini_ = dir + "/murmurd.ini";
    logPath_ = dir + "/murmurd.log";
    // A fresh log for each run, so a failure's tail is this run's.
    if (!Writable(ini_, ini) || !Writable(logPath_, "")) {
        error_ = "cannot write in voice folder " + opt_.folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool VoiceHost::SetPassword(const std::string& program) {
    password_ = MakePassword();
    const int out = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    int p[2];
    if (out < 0 || pipe2(p, O_CLOEXEC) != 0) {
        if (out >= 0) close(out);
        error_ = std::string("cannot set the voice server's password: ") + std::strerror(errno);
        return false;
    }
    // Through standard input, so no command line (visible to every local user)
    // ever holds it. Written before the reader exists: a reader that exits
    // early cannot raise SIGPIPE here, and the pipe holds far more than this.
    const bool written =
        write(p[1], password_.data(), password_.size()) == static_cast<ssize_t>(password_.size());
    close(p[1]);
    const pid_t pid = written ? Spawn({program, "-ini", ini_, "-readsupw"}, p[0], out) : -1;
    close(p[0]);
    close(out);
    if (pid < 0) {
        error_ = std::string("cannot start ") + program + ": " + std::strerror(errno);
        return false;
    }
    int status = 0;
    if (!WaitUntil(pid, After(opt_.startSeconds), status)) {
        Kill(pid);
        error_ = "setting the voice server's password took longer than " +
                 std::to_string(static_cast<int>(opt_.startSeconds)) + " s" + LogTail();
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error_ = "setting the voice server's password failed: it " + Describe(status) + LogTail();
        return false;
    }
    return true;
}

bool VoiceHost::Launch(const std::string& program) {
    const int out = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid = -1;
    if (out >= 0 && null >= 0) pid = Spawn({program, "-ini", ini_, "-fg"}, null, out);
    if (out >= 0) close(out);
    if (null >= 0) close(null);
    if (pid < 0) {
        error_ = std::string("cannot start ") + program + ": " + std::strerror(errno);
        return false;
    }
    {
        std::lock_guard lock(mu_);
        pid_ = pid;
    }
    // In the foreground it writes no pid file of its own.
    Writable(fs::path(ini_).parent_path() / "murmurd.pid", std::to_string(pid) + "\n");
    return true;
}

bool VoiceHost::WaitListening() {
    const auto deadline = After(opt_.startSeconds);
    for (;;) {
        const pid_t pid = Pid();
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            {
                std::lock_guard lock(mu_);
                pid_ = -1;
            }
            error_ = "the voice server " + Describe(status) + " before it listened" + LogTail();
            return false;
        }
        if (Accepts(port_)) return true;
        if (Steady::now() >= deadline) {
            error_ = "the voice server did not listen on 127.0.0.1:" + std::to_string(port_) +
                     " within " + std::to_string(static_cast<int>(opt_.startSeconds)) + " s" +
                     LogTail();
            Stop();
            return false;
        }
        Nap(20);
    }
}

bool VoiceHost::Start() {
    if (Running()) return true;
    Stop();  // what a voice server that died left held: its folder's lock
    error_.clear();
    const std::string program = FindProgram(opt_.program);
    if (program.empty()) {
        error_ = opt_.program + " is not installed";
        return false;
    }
    bool ok = Prepare() && SetPassword(program) && Launch(program) && WaitListening();
    if (!ok) {
        Stop();
        password_.clear();
    }
    return ok;
}

void VoiceHost::Kill(pid_t pid) {
    int status = 0;
    kill(pid, SIGTERM);
    if (!WaitUntil(pid, After(opt_.stopSeconds), status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

void VoiceHost::Stop() {
    pid_t pid = -1;
    {
        std::lock_guard lock(mu_);
        std::swap(pid, pid_);
    }
    if (pid > 0) {
        Kill(pid);
        std::error_code ec;
        fs::remove(fs::path(ini_).parent_path() / "murmurd.pid", ec);
    }
    if (lockFd_ >= 0) {
        close(lockFd_);
        lockFd_ = -1;
    }
}

bool VoiceHost::Poll() {
    std::lock_guard lock(mu_);
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    Log("voice server on " + Address() + " " + Describe(status) +
        "; the server goes on without voice" + LogTail());
    return false;
}

VoiceArg ParseVoiceArgument(const std::vector<std::string_view>& args, std::size_t& i,
                            VoiceCommandLine& out, std::string& error) {
    const std::string_view a = args[i];
    if (a == "--no-voice") {
        out.enabled = false;
        ++i;
        return VoiceArg::Taken;
    }
    if (a != "--voice-port") return VoiceArg::NotVoice;
    const std::string why =
        "--voice-port takes a port of 0 to " + std::to_string(kMaxVoicePort) + " (0: any free one)";
    if (i + 1 >= args.size()) {
        error = why;
        return VoiceArg::Bad;
    }
    const std::string_view v = args[i + 1];
    int port = -1;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
    if (v.empty() || ec != std::errc() || ptr != v.data() + v.size() || port < 0 ||
        port > kMaxVoicePort) {
        error = why;
        return VoiceArg::Bad;
    }
    out.port = port;
    i += 2;
    return VoiceArg::Taken;
}

}  // namespace devserver
