/*
 * Lets tests play several voice users in one process and move time by hand. VoiceWorld owns the
 * engine, the server and the service; Player() builds a wrapper on them and hooks up its
 * recorders, and Seat() takes it through login and joining. Callbacks turn what a wrapper raises
 * into plain strings that tests compare. Because delivery happens on engine frames, a call is
 * normally followed by Frames() or Wait() before its effect is read.
 */
#pragma once
// Players of the voice layer on one engine, sharing one in-process server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "voice/InProcessVoiceService.h"
#include "voice/VoiceChatManager.h"

namespace qvtest {

// Everything one wrapper raised, in order, as short lines.
struct EventLog {
    std::vector<std::string> lines;
    // The subscriptions capture this, so the log must stay at its address while they are in place.
    // A player is kept on the heap and is not moved.
    void Attach(VoiceChatManager& m) {
        m.OnUserLoggedInEvent.Subscribe([this] { lines.push_back("in"); });
        m.OnUserLoggedOutEvent.Subscribe([this] { lines.push_back("out"); });
        m.OnParticipantAddedEvent.Subscribe(
            [this](const std::string& u, const voice::ChannelId& c, const voice::ParticipantPtr&) {
                // Bob-3 entering room1 becomes "+Bob-3@room1". The first part is the unique id;
                // text lines use the sender's display name instead.
                lines.push_back("+" + u + "@" + c.name);
            });
        m.OnParticipantRemovedEvent.Subscribe(
            [this](const std::string& u, const voice::ChannelId& c, const voice::ParticipantPtr&) {
                lines.push_back("-" + u + "@" + c.name);
            });
        m.OnSpeechDetectedEvent.Subscribe(
            [this](const std::string& u, const voice::ChannelId& c, bool v) {
                lines.push_back((v ? "speak " : "quiet ") + u + "@" + c.name);
            });
        m.OnTextMessageLogReceivedEvent.Subscribe(
            [this](const std::string& sender, const voice::TextMessage& t) {
                lines.push_back("text " + sender + ": " + t.message);
            });
    }
    bool Has(const std::string& line) const {
        for (auto& l : lines)
            if (l == line) return true;
        return false;
    }
    size_t Count(const std::string& line) const {
        size_t n = 0;
        // The comparison adds 0 or 1, and only whole lines count.
        for (auto& l : lines) n += l == line;
        return n;
    }
};

struct VoicePlayer {
    std::unique_ptr<VoiceChatManager> voice;
    EventLog events;
    std::vector<std::string> notConnected;
};

class VoiceWorld : public ::testing::Test {
  protected:
    static constexpr const char* kKey = "test-key-not-for-use";

    engine::Engine engine;
    std::shared_ptr<voice::InProcessVoiceServer> server =
        std::make_shared<voice::InProcessVoiceServer>(kKey);
    // Declared after engine and server because its initialiser uses both, and members are
    // constructed in order of declaration.
    voice::InProcessVoiceService service{server, engine};

    static voice::VoiceSettings Settings() {
        voice::VoiceSettings s;
        s.tokenKey = kKey;
        return s;
    }
    std::unique_ptr<VoicePlayer> Player(voice::VoiceSettings s = Settings()) {
        auto p = std::make_unique<VoicePlayer>();
        p->voice = std::make_unique<VoiceChatManager>(engine, service, std::move(s));
        p->events.Attach(*p->voice);
        // Captures the plain pointer since p itself is moved out on return; the object it points
        // to stays where it is.
        p->voice->showNotConnected = [raw = p.get()](const std::string& key) {
            raw->notConnected.push_back(key);
        };
        return p;
    }
    void Frames(int n = 3) {
        for (int i = 0; i < n; ++i) engine.RunFrame(1.0 / 60.0);
    }
    void Wait(double seconds) {
        // The small subtraction absorbs rounding in the summed frame times, so a wait does not run
        // one frame too many.
        const double end = engine.clock().Time() + seconds - 1e-9;
        while (engine.clock().Time() < end) engine.RunFrame(1.0 / 60.0);
    }
    // Logs in and joins `channel` with audio and text, transmitting into it.
    void Seat(VoicePlayer& p, const std::string& display, const std::string& unique,
              const std::string& channel = "room1") {
        p.voice->Login(display, unique);
        Frames();
        // A failed assertion returns from Seat only, before the join. The calling test carries on
        // with a player that is not seated.
        ASSERT_EQ(p.voice->LoginState, voice::LoginState::LoggedIn);
        p.voice->JoinChannel(channel, voice::ChannelType::NonPositional,
                             VoiceChatManager::ChatCapability::TextAndAudio, true);
        Frames();
    }
    // Returns null when the player has no session of that name, so callers must check before using
    // the result if that is possible.
    static voice::ChannelSessionPtr Channel(VoicePlayer& p, const std::string& name) {
        for (auto& c : p.voice->ActiveChannels())
            if (c->Channel().name == name) return c;
        return nullptr;
    }
};

}  // namespace qvtest
