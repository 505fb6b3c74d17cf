#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/VoiceAuthority.h"
#include "mumble/Connection.h"

namespace devserver {

struct ChatRecorderOptions {
    // The match channel it sits in (under the root).
    std::string channel;
    // The name it signs in with. It must never end in a digit: a client
    // binds a participant to a seat only by a seat's name and digit.
    std::string name;
    std::function<void(const std::string&)> log;
    // Seconds on the Poll clock for the connect and login; between two asks
    // to enter the channel while its rules may not have arrived.
    double connectSeconds = 10;
    double enterEverySeconds = 1;
    // Lines kept between two Takes; more are dropped.
    std::size_t maxPending = 2000;
};

// One listener of a room's match channel: a voice client of the development
// server that signs in with a secret token of its own (which the authority
// lets into the match channel, never the night channel), sits there
// self-deafened and self-muted, and hands out the chat the table writes there.
//
// It tries once: a login refused or a connection lost ends it with one log
// line, and the match goes on without its chat. Nothing blocks.
class ChatRecorder {
  public:
    struct Line {
        std::string sender;  // the voice server's name of who wrote it
        std::string text;    // as the client shows it: plain text
    };

    explicit ChatRecorder(ChatRecorderOptions options);
    ~ChatRecorder();
    ChatRecorder(const ChatRecorder&) = delete;
    ChatRecorder& operator=(const ChatRecorder&) = delete;

    const std::string& Name() const { return opt_.name; }
    // What the authority lets in; never logged.
    const std::string& Token() const { return token_; }

    // Once every turn of the server's loop. It starts the first time it is
    // given an endpoint while `channelReady` (the channel made and its rules
    // sent); until then it waits.
    void Poll(double now, const std::optional<VoiceEndpoint>& endpoint, bool channelReady);
    // The lines received since the last call, in the order they came.
    std::vector<Line> Take();

    bool InChannel() const;
    bool Ended() const { return ended_; }

  private:
    void End(const std::string& why);

    ChatRecorderOptions opt_;
    std::string token_;
    std::unique_ptr<mumble::Connection> conn_;
    std::optional<std::uint32_t> channel_;
    double nextEnter_ = 0;
    bool ended_ = false;
    std::vector<Line> pending_;
    std::uint64_t dropped_ = 0;
};

}  // namespace devserver
