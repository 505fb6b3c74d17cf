/*
 * Runs a private murmurd process for the length of a test. Start finds the program, makes a
 * scratch folder, then for each port it tries writes the configuration, sets the password in one
 * short run and launches the server in a second. It polls the port until a connection succeeds or
 * the child exits. The child's process id ties the parts together: Start stores it, Kill signals
 * and reaps it, and the destructor calls Kill before deleting the folder.
 */
#pragma once
// A voice server of the tests' own on 127.0.0.1: a generated configuration
// in a scratch folder, the SuperUser password set, the server started in the
// foreground and waited for until it listens. The folder is open to all, as
// the server drops to its own user when started as root.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mumbletest {

using namespace std::chrono_literals;

// The server program on the PATH, empty when it is not installed.
inline std::string FindServer() {
    // An unset PATH counts as one empty entry, which makes the candidate a bare "murmurd" in the
    // current directory. For "/a:/b" the first pass takes 0 to 2, the second starts at 3 and ends
    // at the size, 5; at then becomes 6 and the loop stops.
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t at = 0;
    while (at <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::filesystem::path p =
            std::filesystem::path(dirs.substr(at, end - at)) / "murmurd";
        if (::access(p.c_str(), X_OK) == 0) return p.string();
        at = end + 1;
    }
    return {};
}

// Tries TCP and UDP, since Mumble uses the same port number for control and voice. The port is not
// held afterwards, so another process may still take it before the server does.
inline bool PortFree(int port) {
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        if (fd >= 0) ::close(fd);
        if (!ok) return false;
    }
    return true;
}

inline bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

class MurmurServer {
  public:
    // Both passwords are read while Start runs, so set them before calling it.
    std::string serverPassword = "letmein";
    std::string superUserPassword = "admin-secret";

    ~MurmurServer() {
        Kill();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    // Empty on success, else why the server could not be had.
    std::string Start() {
        program_ = FindServer();
        if (program_.empty()) return "murmurd is not installed";
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("qv-murmur-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        ::chmod(dir_.c_str(), 0777);
        std::mt19937 pick(rd());
        for (int attempt = 0; attempt < 8; ++attempt) {
            // Gives 20000 to 31999: a draw of 25000 leaves 1000 and so port 21000. A busy port
            // uses up one of the eight attempts.
            port_ = 20000 + static_cast<int>(pick() % 12000);
            if (!PortFree(port_)) continue;
            WriteIni();
            if (Run({program_, "-ini", Ini(), "-supw", superUserPassword}, true) != 0)
                return "murmurd -supw failed";
            // With -fg the process does not detach, so this id is the server's own, which Kill and
            // the polling below rely on.
            pid_ = Spawn({program_, "-fg", "-ini", Ini()});
            if (pid_ <= 0) return "could not start murmurd";
            // It generates its certificate on the first start: a loaded
            // machine can take many seconds.
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while (std::chrono::steady_clock::now() < deadline) {
                if (Accepts(port_)) return {};
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) break;  // exited: try another port
                std::this_thread::sleep_for(20ms);
            }
            Kill();
        }
        return "murmurd did not start listening";
    }

    int Port() const { return port_; }

    // Ends the server at once, as a crash would.
    void Kill() {
        // This guard matters: kill with -1 would signal every process the user may signal, and
        // with 0 the whole process group.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    std::string Ini() const { return (dir_ / "murmur.ini").string(); }

    void WriteIni() {
        std::ofstream out(Ini());
        out << "database=" << (dir_ / "murmur.sqlite").string() << "\n"
            << "host=127.0.0.1\nport=" << port_ << "\n"
            << "serverpassword=" << serverPassword << "\n"
            << "logfile=" << (dir_ / "murmur.log").string() << "\n"
            << "pidfile=\nwelcometext=\nbandwidth=72000\nusers=20\n"
            << "opusthreshold=0\nallowping=false\nbonjour=false\n"
            << "messageburst=50\nmessagelimit=50\n";
    }

    static pid_t Spawn(const std::vector<std::string>& args, bool quiet = true) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        ::posix_spawn_file_actions_init(&fa);
        if (quiet) {
            ::posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            ::posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        }
        pid_t pid = -1;
        // posix_spawn does not search the PATH, so the first argument must already be a usable
        // path, as FindServer returns.
        if (::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
        ::posix_spawn_file_actions_destroy(&fa);
        return pid;
    }

    static int Run(const std::vector<std::string>& args, bool quiet) {
        const pid_t pid = Spawn(args, quiet);
        if (pid <= 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An exit code of 1 comes back as 1, while death by a signal gives -1, so callers can
        // treat anything but 0 as failure.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string program_;
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace mumbletest
