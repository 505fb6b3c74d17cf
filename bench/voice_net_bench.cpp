// The voice chat through a voice server on loopback, as two players use it:
// one talks (a tone from its microphone, in talk spurts), the other listens.
// Frames run at real time, 20 ms each, both clients on one engine.
//
// Figures (counters of the one run):
// - mouth_to_ear_ms: from the first sound of a spurt (the start of the
//   captured frame that holds it) to its decoded frame coming out of the
//   listener's mixer; the median over the spurts, and the worst;
// - core_pct_per_speaker: the process's processor time while one player
//   talks, less the time while nobody does, as a share of one core (the
//   talker's capture, encoding and sending, the listener's receiving,
//   decoding and mixing, both ends' encryption);
// - kbit_per_speaker: what the talker's connection sends while talking, less
//   its idle traffic.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "devserver/VoiceHost.h"
#include "engine/Engine.h"
#include "mumble/Connection.h"
#include "mumble/MumbleVoiceService.h"
#include "voice/MicrophoneSource.h"
#include "voice/SignalMicrophone.h"
#include "voice/VoiceChatManager.h"

namespace {

using Clock = std::chrono::steady_clock;
using Cap = VoiceChatManager::ChatCapability;

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct World {
    engine::Engine engine;
    std::unique_ptr<devserver::VoiceHost> server;
    std::filesystem::path folder;
    std::unique_ptr<mumble::Connection> admin;
    Clock::time_point next = Clock::now();

    ~World() {
        admin.reset();
        server.reset();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    // One 20 ms frame, at its real time.
    void Frame() {
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
        engine.RunFrame(0.02);
        if (admin) {
            admin->Poll(engine.clock().Time());
            while (admin->NextEvent()) {
            }
        }
    }
    bool Until(const std::function<bool()>& done, int frames = 1000) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            if (done()) return true;
        }
        return false;
    }
};

struct Side {
    std::unique_ptr<mumble::MumbleVoiceService> service;
    std::unique_ptr<VoiceChatManager> voice;
    Side(World& w, std::shared_ptr<voice::MicrophoneSource> mic, const std::string& address) {
        mumble::VoiceBackEndConfig c;
        c.accountSecret = [] { return std::string("bench-secret"); };
        c.microphone = std::move(mic);
        service = std::make_unique<mumble::MumbleVoiceService>(w.engine, c);
        voice::VoiceSettings s;
        s.serverAddress = address;
        voice = std::make_unique<VoiceChatManager>(w.engine, *service, s);
    }
    bool In(const std::string& channel) const {
        for (auto& c : voice->ActiveChannels())
            if (c->Channel().name == channel &&
                c->AudioState() == voice::ConnectionState::Connected)
                return true;
        return false;
    }
    std::uint64_t Decoded() const {
        std::uint64_t n = 0;
        for (const auto& h : service->Heard()) n += h.framesDecoded;
        return n;
    }
};

void BM_VoiceThroughServer(benchmark::State& state) {
    if (devserver::VoiceHost::FindProgram("murmurd").empty()) {
        state.SkipWithError("murmurd is not installed");
        return;
    }
    for (auto _ : state) {
        World w;
        w.folder = std::filesystem::temp_directory_path() /
                   ("qv-voice-bench-" + std::to_string(std::random_device{}()));
        devserver::VoiceHostOptions o;
        o.port = 0;
        o.folder = w.folder.string();
        o.startSeconds = 60;
        o.log = [](const std::string&) {};
        w.server = std::make_unique<devserver::VoiceHost>(o);
        if (!w.server->Start()) {
            state.SkipWithError("the voice server did not start");
            return;
        }
        const std::string address = "127.0.0.1:" + std::to_string(w.server->Port());
        mumble::Options ao;
        ao.host = "127.0.0.1";
        ao.port = w.server->Port();
        ao.username = "SuperUser";
        ao.password = w.server->SuperUserPassword();
        w.admin = std::make_unique<mumble::Connection>(ao);
        w.admin->Start(0);
        if (!w.Until([&] { return w.admin->IsReady(); })) {
            state.SkipWithError("no administrative login");
            return;
        }
        w.admin->CreateChannel(mumble::kRootChannel, "bench", false);

        auto mic = std::make_shared<voice::SignalMicrophone>(w.engine.clock(), 440.0);
        Side talker(w, mic, address);
        auto none = std::make_shared<voice::FakeMicrophone>();
        none->devices.clear();
        Side listener(w, none, address);
        talker.voice->MuteInputDevices(true);
        talker.voice->Login("Talker1", "talker-1");
        listener.voice->Login("Listener2", "listener-2");
        const bool up = w.Until([&] {
            return talker.voice->State() == voice::LoginState::LoggedIn &&
                   listener.voice->State() == voice::LoginState::LoggedIn;
        });
        if (up) {
            talker.voice->JoinChannel("bench", voice::ChannelType::NonPositional, Cap::TextAndAudio,
                                      true);
            listener.voice->JoinChannel("bench", voice::ChannelType::NonPositional,
                                        Cap::TextAndAudio, true);
        }
        if (!up || !w.Until([&] { return talker.In("bench") && listener.In("bench"); })) {
            state.SkipWithError("the players did not meet in the channel");
            return;
        }
        for (int i = 0; i < 25; ++i) w.Frame();

        // Idle: nobody talks.
        const int kIdleFrames = 150;
        double cpu0 = CpuSeconds();
        auto sent0 = talker.service->TrafficBytes().sent;
        for (int i = 0; i < kIdleFrames; ++i) w.Frame();
        const double idleCpu = CpuSeconds() - cpu0;
        const double idleSent = double(talker.service->TrafficBytes().sent - sent0);

        // Talk spurts: unmuted for 30 frames, then quiet until the listener's
        // buffer has played out.
        std::vector<double> latencies;
        double talkCpu = 0, talkSent = 0;
        int talkFrames = 0;
        for (int spurt = 0; spurt < 12; ++spurt) {
            const std::uint64_t before = listener.Decoded();
            const double c0 = CpuSeconds();
            const auto s0 = talker.service->TrafficBytes().sent;
            talker.voice->MuteInputDevices(false);
            // The frame that sends runs at the next 20 ms mark.
            const auto in = w.next + std::chrono::milliseconds(20);
            bool heard = false;
            for (int f = 0; f < 30; ++f) {
                w.Frame();
                if (!heard && listener.Decoded() > before) {
                    heard = true;
                    // The spurt's first sample was spoken one frame before
                    // the frame holding it was captured.
                    latencies.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - in).count() +
                        20.0);
                }
            }
            talkCpu += CpuSeconds() - c0;
            talkSent += double(talker.service->TrafficBytes().sent - s0);
            talkFrames += 30;
            talker.voice->MuteInputDevices(true);
            std::uint64_t last = listener.Decoded();
            for (int calm = 0; calm < 10;) {
                w.Frame();
                const std::uint64_t now = listener.Decoded();
                calm = now == last ? calm + 1 : 0;
                last = now;
            }
        }
        if (latencies.empty()) {
            state.SkipWithError("the listener heard nothing");
            return;
        }
        std::sort(latencies.begin(), latencies.end());
        const double talkSeconds = talkFrames * 0.02, idleSeconds = kIdleFrames * 0.02;
        state.counters["mouth_to_ear_ms"] = latencies[latencies.size() / 2];
        state.counters["mouth_to_ear_worst_ms"] = latencies.back();
        state.counters["spurts_heard"] = double(latencies.size());
        state.counters["core_pct_per_speaker"] =
            100.0 * (talkCpu / talkSeconds - idleCpu / idleSeconds);
        state.counters["core_pct_idle"] = 100.0 * idleCpu / idleSeconds;
        state.counters["kbit_per_speaker"] =
            (talkSent / talkSeconds - idleSent / idleSeconds) * 8 / 1000;
    }
}
BENCHMARK(BM_VoiceThroughServer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
