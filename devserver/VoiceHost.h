#pragma once
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

// Clear of the lobby (11867), its game servers and the news port (11880).
inline constexpr int kDefaultVoicePort = 11900;
// The client reads ports as signed 16-bit numbers, voice ones included.
inline constexpr int kMaxVoicePort = 32767;

struct VoiceHostOptions {
    int port = kDefaultVoicePort;  // 0: a free port below kMaxVoicePort
    // Holds the generated configuration, the voice server's database, log and
    // pid file. One voice server at a time may use a folder.
    std::string folder;
    std::string program = "murmurd";  // a bare name is looked up on PATH and in the sbin folders
    double startSeconds = 10.0;       // real seconds until it must listen
    double stopSeconds = 5.0;         // real seconds between the polite and the hard stop
    std::function<void(const std::string&)> log;  // default standard error
};

// The development server's own voice server: a murmurd child process on
// 127.0.0.1, configured from scratch in its folder, with a SuperUser password
// made for this run. Start waits until it accepts connections; the destructor
// stops it and reaps it.
class VoiceHost {
  public:
    explicit VoiceHost(VoiceHostOptions options);
    ~VoiceHost();
    VoiceHost(const VoiceHost&) = delete;
    VoiceHost& operator=(const VoiceHost&) = delete;

    // False with Error() set, and no child left, when it did not come up.
    bool Start();
    void Stop();
    // Notices a voice server that died since the last call (logged once);
    // cheap enough for every turn of a poll loop. True while it runs.
    bool Poll();
    bool Running() const;

    const std::string& Error() const { return error_; }
    const std::string& Host() const { return host_; }
    int Port() const { return port_; }
    std::string Address() const;  // "127.0.0.1:PORT"
    // For the administrative connection. Never logged; kept only here.
    const std::string& SuperUserPassword() const { return password_; }
    const std::string& Folder() const { return opt_.folder; }
    pid_t Pid() const;

    // The full path of a program named without a slash, or "" when absent.
    static std::string FindProgram(const std::string& name);

  private:
    bool Prepare();
    bool SetPassword(const std::string& program);
    bool Launch(const std::string& program);
    bool WaitListening();
    void Kill(pid_t pid);
    std::string LogTail() const;
    void Log(const std::string& line) const;

    VoiceHostOptions opt_;
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    std::string error_;
    std::string password_;
    std::string ini_, logPath_;
    int lockFd_ = -1;
    mutable std::mutex mu_;
    pid_t pid_ = -1;  // under mu_
};

// What the command line's voice options did.
enum class VoiceArg { NotVoice, Taken, Bad };

// Voice settings of the development server's command line.
struct VoiceCommandLine {
    bool enabled = true;
    int port = kDefaultVoicePort;
};

// Reads `--voice-port N` or `--no-voice` at args[i], moving i past what it
// took. Bad: the value is refused, with the reason in `error`.
VoiceArg ParseVoiceArgument(const std::vector<std::string_view>& args, std::size_t& i,
                            VoiceCommandLine& out, std::string& error);

}  // namespace devserver
