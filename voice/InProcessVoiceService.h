#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "voice/VoiceService.h"

namespace engine {
class Engine;
}

namespace voice {

class InProcLoginSession;
class InProcChannelSession;

// The voice-and-text "server" of the in-process service. Several clients, on
// one engine or on several, share one server object, so two players of a test
// can sit in the same channel. It checks tokens against its own copy of the
// token key, keeps channel membership, relays text to every member with text
// connected (the sender included) and turns "speaking" into speech-detected
// updates for the listeners, honouring input muting and transmission.
class InProcessVoiceServer {
  public:
    static constexpr const char* kDefaultUri = "inproc://quorvix-voice";

    explicit InProcessVoiceServer(std::string tokenKey, std::string uri = kDefaultUri);
    ~InProcessVoiceServer();
    InProcessVoiceServer(const InProcessVoiceServer&) = delete;
    InProcessVoiceServer& operator=(const InProcessVoiceServer&) = delete;

    const std::string& uri() const { return uri_; }

    // How long operations take (seconds of frame time). 0: the next frame.
    double loginDelay = 0;
    double connectDelay = 0;
    // Extra time the text part of a join needs after the audio part.
    double textConnectDelay = 0;

    // Scripted failures: a non-empty text makes every such operation fail
    // with it until it is cleared.
    std::string failLogin;
    std::string failConnect;
    std::string failSend;

    // The account (by unique name) starts or stops talking. It is heard in
    // the channel it transmits into, while its input is not muted.
    void Speak(const std::string& accountName, bool speaking, double energy = 0.5);

    // What the server sees, for tests and diagnostics.
    bool IsOnline(const std::string& accountName) const;
    // Display names of the members of every channel with this name, in
    // joining order.
    std::vector<std::string> Members(const std::string& channelName) const;
    // Every text accepted into channels of this name.
    std::vector<TextMessage> Texts(const std::string& channelName) const;
    size_t loginsAccepted = 0;
    size_t tokensRejected = 0;

    // ---- used by the in-process client objects
    std::string CheckToken(const std::string& token, const std::string& action,
                           const std::string& subject, const std::string& target,
                           const std::string& issuer, int64_t nowUtcSec);
    void SetOnline(const std::shared_ptr<InProcLoginSession>& s, bool online);
    void Join(const std::shared_ptr<InProcChannelSession>& s);
    void Leave(const InProcChannelSession* s);
    void Relay(const InProcChannelSession* from, const TextMessage& m);
    void RefreshSpeech();
    // Is `account` heard in `channelUri` right now?
    bool Heard(const std::string& accountUri, const std::string& channelUri, double* energy) const;

  private:
    std::string tokenKey_;
    std::string uri_;
    std::vector<std::weak_ptr<InProcLoginSession>> online_;
    struct Member {
        std::string channelUri;
        std::string channelName;
        std::weak_ptr<InProcChannelSession> session;
    };
    std::vector<Member> members_;
    std::map<std::string, std::vector<TextMessage>> texts_;  // by channel name
    struct Talk {
        bool speaking = false;
        double energy = 0;
    };
    std::map<std::string, Talk> talking_;  // by account name
    std::vector<std::shared_ptr<InProcChannelSession>> Live() const;
};

// Makes client objects that talk to one in-process server and deliver their
// completions and events through the routines of one engine.
class InProcessVoiceService : public VoiceService {
  public:
    InProcessVoiceService(std::shared_ptr<InProcessVoiceServer> server, engine::Engine& engine)
        : server_(std::move(server)), engine_(engine) {}
    std::unique_ptr<VoiceClient> CreateClient() override;
    bool AcceptsDevelopmentKey() const override { return true; }
    const std::shared_ptr<InProcessVoiceServer>& server() const { return server_; }

  private:
    std::shared_ptr<InProcessVoiceServer> server_;
    engine::Engine& engine_;
};

}  // namespace voice
