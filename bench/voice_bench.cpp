// Costs of the voice chat's audio: the codec per 20 ms frame, the share of a
// core one talking player costs on each side (capture and encode; jitter
// buffer, decode and mix), the mixer with a full table talking, the bytes per
// second one speaker sends, and the latency from the microphone's frame to
// the mixed frame without the network.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/Clock.h"
#include "voice/AudioFrame.h"
#include "voice/OpusCodec.h"
#include "voice/SignalMicrophone.h"
#include "voice/VoiceMixer.h"
#include "voice/VoiceTransmitter.h"

namespace {

// Something like a voice: a few harmonics of a wavering pitch, and a little
// noise, so the codec works as hard as on speech and not on a pure tone.
std::vector<float> SpeechLike(int seconds) {
    std::vector<float> out(static_cast<size_t>(seconds) * voice::kVoiceRate);
    uint32_t noise = 1;
    double phase = 0;
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / voice::kVoiceRate;
        phase += 2 * M_PI * (140 + 30 * std::sin(2 * M_PI * 3 * t)) / voice::kVoiceRate;
        double s = 0;
        for (int h = 1; h <= 6; ++h) s += std::sin(h * phase) / h;
        noise = noise * 1664525u + 1013904223u;
        s += (double(noise >> 8) / double(1u << 24) - 0.5) * 0.05;
        out[n] = float(0.25 * s * (0.6 + 0.4 * std::sin(2 * M_PI * 4 * t)));
    }
    return out;
}

std::vector<voice::AudioFrame> Frames(const std::vector<float>& samples) {
    std::vector<voice::AudioFrame> out(samples.size() / voice::kFrameSamples);
    for (size_t i = 0; i < out.size(); ++i)
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(i * voice::kFrameSamples),
                    voice::kFrameSamples, out[i].begin());
    return out;
}

// The share of one core, in percent, that a loop took for the audio it
// handled: the time spent over the time that audio lasts.
class CoreShare {
  public:
    CoreShare() : start_(std::chrono::steady_clock::now()) {}
    double Percent(const benchmark::State& state, double framesPerIteration) const {
        const double spent =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double lasts = double(state.iterations()) * framesPerIteration * voice::kFrameSeconds;
        return lasts > 0 ? 100 * spent / lasts : 0;
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

void BM_EncodeFrame(benchmark::State& state) {
    const auto frames = Frames(SpeechLike(4));
    voice::VoiceEncoder enc;
    size_t i = 0, bytes = 0, packets = 0;
    const CoreShare timer;
    for (auto _ : state) {
        auto p = enc.Encode(frames[i++ % frames.size()]);
        bytes += p.size();
        ++packets;
        benchmark::DoNotOptimize(p.data());
    }
    state.counters["core_percent"] = timer.Percent(state, 1);
    // Opus bytes one speaker sends a second at the default bitrate.
    state.counters["bytes_per_second"] = double(bytes) / double(packets) / voice::kFrameSeconds;
}
BENCHMARK(BM_EncodeFrame);

void BM_DecodeFrame(benchmark::State& state) {
    const auto frames = Frames(SpeechLike(4));
    voice::VoiceEncoder enc;
    std::vector<std::vector<uint8_t>> packets;
    for (const auto& f : frames) packets.push_back(enc.Encode(f));
    voice::VoiceDecoder dec;
    size_t i = 0;
    const CoreShare timer;
    for (auto _ : state) {
        auto f = dec.Decode(packets[i++ % packets.size()]);
        benchmark::DoNotOptimize(f.data());
    }
    state.counters["core_percent"] = timer.Percent(state, 1);
}
BENCHMARK(BM_DecodeFrame);

// One talking player's own side per 20 ms tick: the microphone read into a
// frame, encoded and numbered.
void BM_CaptureEncodePerSpeaker(benchmark::State& state) {
    engine::Clock clock;
    voice::SignalMicrophone mic(clock, SpeechLike(4));
    voice::VoiceTransmitter tx(mic);
    tx.Start();
    const CoreShare timer;
    for (auto _ : state) {
        clock.Advance(voice::kFrameSeconds);
        auto packets = tx.Poll(true);
        benchmark::DoNotOptimize(packets.data());
    }
    state.counters["core_percent"] = timer.Percent(state, 1);
}
BENCHMARK(BM_CaptureEncodePerSpeaker);

// The listening side per tick with N speakers talking at once: a packet each
// into its jitter buffer, then the tick that decodes, meters and mixes them.
// core_share_per_speaker is the share of a core each speaker costs.
void BM_DecodeJitterMix(benchmark::State& state) {
    const auto speakers = static_cast<int>(state.range(0));
    const auto frames = Frames(SpeechLike(4));
    std::vector<std::vector<uint8_t>> packets;
    {
        voice::VoiceEncoder enc;
        for (const auto& f : frames) packets.push_back(enc.Encode(f));
    }
    engine::Clock clock;
    voice::VoiceMixer mixer(clock);
    uint64_t seq = 0;
    std::vector<float> sink(voice::kFrameSamples);
    const CoreShare timer;
    for (auto _ : state) {
        for (int s = 0; s < speakers; ++s)
            mixer.Receive(voice::SpeakerId(s + 1),
                          {seq, packets[(seq + size_t(s) * 37) % packets.size()], false});
        ++seq;
        const auto& mixed = mixer.Tick();
        benchmark::DoNotOptimize(mixed.data());
        clock.Advance(voice::kFrameSeconds);
        // Nobody listens to the ring here; empty it as the audio thread would.
        mixer.playback().Read(sink, voice::kVoiceRate);
    }
    state.counters["core_percent"] = timer.Percent(state, 1);
    state.counters["core_percent_per_speaker"] = timer.Percent(state, speakers);
}
BENCHMARK(BM_DecodeJitterMix)->Arg(1)->Arg(10);

// Microphone to mixed frame, without the network: a tone starts at a known
// sample of the microphone, and the first mixed sample that carries it says
// how long it took (frame cutting, the codec's look-ahead, the jitter buffer
// at its least depth). The ring to the sound card and the card's own buffer
// come on top; they depend on the device.
void BM_PipelineLatency(benchmark::State& state) {
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        engine::Clock clock;
        const int onset = voice::kVoiceRate / 2 + 123;  // half a second of silence first
        std::vector<float> signal(size_t(voice::kVoiceRate) * 2, 0.0f);
        for (size_t n = size_t(onset); n < signal.size(); ++n)
            signal[n] = float(0.5 * std::sin(2 * M_PI * 440 * double(n) / voice::kVoiceRate));
        voice::SignalMicrophone mic(clock, signal);
        voice::VoiceTransmitter tx(mic);
        voice::VoiceMixer mixer(clock);
        tx.Start();
        double heardAt = -1;
        for (int t = 0; t < 90 && heardAt < 0; ++t) {
            const double tick = clock.Time();
            for (auto& p : tx.Poll(true)) mixer.Receive(1, std::move(p));
            const auto& f = mixer.Tick();
            for (int k = 0; k < voice::kFrameSamples; ++k) {
                if (std::fabs(f[size_t(k)]) > 0.05f) {
                    // The tick's frame plays from the tick on, a sample at a time.
                    heardAt = tick + double(k) / voice::kVoiceRate;
                    break;
                }
            }
            clock.Advance(voice::kFrameSeconds);
        }
        total += heardAt - double(onset) / voice::kVoiceRate;
        ++runs;
    }
    state.counters["latency_ms"] = runs > 0 ? 1000 * total / runs : 0;
}
BENCHMARK(BM_PipelineLatency)->Iterations(5);

}  // namespace
