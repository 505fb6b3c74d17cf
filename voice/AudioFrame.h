#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace voice {

// Voice travels as 48 kHz mono in 20 ms frames from the microphone to the
// speaker; every stage (capture, codec, jitter buffer, mixer) works in whole
// frames, so nothing in between ever needs to resample or re-cut.
inline constexpr int kVoiceRate = 48000;
inline constexpr int kFrameSamples = 960;
inline constexpr double kFrameSeconds = 0.02;

// Samples from -1 to 1.
using AudioFrame = std::array<float, kFrameSamples>;

// Who is speaking: the id the voice server gives a connected user.
using SpeakerId = uint32_t;

// One encoded frame as it crosses the network: the sender numbers its frames
// one after another (one number per 20 ms frame) and marks the last frame of a
// talk spurt.
struct VoicePacket {
    uint64_t sequence = 0;
    std::vector<uint8_t> opus;
    bool lastInSpurt = false;
};

}  // namespace voice
