#pragma once
// A program of this build run as a child process, spoken to through its
// standard input and output one line at a time: the development server and
// the headless client, as a player's machine runs them. Every read has a
// real-time deadline (these tests talk to real servers); the child is killed
// and reaped when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class Process {
  public:
    // `program` is run as given (a path), with `args`; its standard error
    // goes to `stderrFile` (empty: discarded).
    Process(const std::string& program, const std::vector<std::string>& args,
            const std::string& stderrFile = "", const std::vector<std::string>& env = {}) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The parent's environment, with `env` ("NAME=value") laid over it.
        std::vector<std::string> vars(env);
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string v = *e;
            bool replaced = false;
            for (const std::string& x : env)
                replaced = replaced || x.substr(0, x.find('=') + 1) == v.substr(0, v.find('=') + 1);
            if (!replaced) vars.push_back(v);
        }
        std::vector<char*> envp;
        for (std::string& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int err = ::open(stderrFile.empty() ? "/dev/null" : stderrFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err >= 0) ::dup2(err, 2);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        ::fcntl(fromChild_, F_SETFL, O_NONBLOCK);
    }
    ~Process() {
        if (toChild_ >= 0) ::close(toChild_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            // A clean stop first (the server stops its voice server), then a hard one.
            for (int i = 0; i < 100 && !Reaped(); ++i) ::usleep(20 * 1000);
            if (!Reaped()) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        if (fromChild_ >= 0) ::close(fromChild_);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return pid_ > 0 && toChild_ >= 0; }
    pid_t Pid() const { return pid_; }

    bool Send(const std::string& line) {
        std::string s = line + "\n";
        size_t done = 0;
        while (done < s.size()) {
            const ssize_t n = ::write(toChild_, s.data() + done, s.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // The next line of the child's output, or none when it does not come
    // within `seconds` of real time or the child closed its output.
    std::optional<std::string> ReadLine(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || eof_) return std::nullopt;
            pollfd p{fromChild_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
            if (n > 0)
                buffer_.append(chunk, static_cast<size_t>(n));
            else if (n == 0)
                eof_ = true;
        }
    }

  private:
    bool Reaped() {
        if (reaped_) return true;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }

    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string buffer_;
    bool eof_ = false, reaped_ = false;
};

}  // namespace e2e
