#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "voice/AudioFrame.h"

namespace voice {

// One speaker's packets between the network and the mixer. Packets come in
// whenever the network hands them over, in any order, repeated or not at all;
// the mixer takes exactly one frame every 20 ms tick. The buffer holds a few
// frames back (its depth) so that a packet a little late still plays in
// order, and answers every tick at once: the next packet, a lost frame to
// conceal, or silence between talk spurts. It never waits and never holds
// more than kMaxHeld frames, whatever arrives.
//
// Time is whatever clock the caller reads (the engine's), in seconds.
class JitterBuffer {
  public:
    // Depth bounds, in frames: 40 to 200 ms.
    static constexpr int kMinDepth = 2;
    static constexpr int kMaxDepth = 10;
    // Frames held ahead of the playing position; beyond this the oldest go,
    // so a flood costs a skip, not latency or memory.
    static constexpr int kMaxHeld = kMaxDepth + 5;
    // A number this far from the playing position belongs to a new stream
    // (the sender started again), not to this one: 1 s of frames.
    static constexpr uint64_t kJump = 50;
    // Frames with nothing at all received before a spurt that lost its end
    // mark is taken as over.
    static constexpr int kGiveUpFrames = kMaxDepth;
    // Packets played without a late one before the depth comes down a frame.
    static constexpr int kCalmFrames = 250;

    enum class Arrival { Queued, Duplicate, Late, Restarted, TooFarAhead };
    Arrival Push(VoicePacket packet, double now);

    enum class Kind { Silence, Packet, Lost };
    struct Frame {
        Kind kind = Kind::Silence;
        // Packet: the packet to decode. Lost: the packet after the lost one
        // when it is here already (it may carry a copy of the lost frame),
        // else empty.
        std::vector<uint8_t> opus;
    };
    // The frame for this tick.
    Frame Pull(double now);

    // What the buffer holds back before a spurt plays, in frames.
    int Depth() const { return depth_; }
    size_t Held() const { return packets_.size(); }
    bool Playing() const { return state_ == State::Playing; }
    // Drops everything; the next packet starts a new spurt.
    void Reset();

    struct Stats {
        int queued = 0, played = 0, concealed = 0, late = 0, duplicates = 0, dropped = 0,
            restarts = 0;
    };
    const Stats& stats() const { return stats_; }

  private:
    enum class State { Idle, Buffering, Playing };
    void StartSpurt(uint64_t sequence, double now);
    void Trim();
    void Store(VoicePacket&& packet);
    bool ReadyToPlay(double now) const;
    Frame PlayNext(double now);

    State state_ = State::Idle;
    std::map<uint64_t, VoicePacket> packets_;
    uint64_t next_ = 0;  // the sequence number the next tick plays
    uint64_t lastPlayed_ = 0;
    bool played_ = false;   // lastPlayed_ means something
    bool endSeen_ = false;  // this spurt's last packet has played
    double bufferingSince_ = 0;
    int missing_ = 0;  // ticks in a row with nothing received to play
    // Bit k: the frame numbered next_ - 1 - k played from a packet (so a
    // copy of it now is a repeat, not a packet that came too late).
    uint64_t playedMask_ = 0;
    int calm_ = 0;   // packets played since the last late one
    int stall_ = 0;  // ticks to hold back before playing on
    int depth_ = kMinDepth;
    Stats stats_;
};

}  // namespace voice
