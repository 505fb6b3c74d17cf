#include "voice/JitterBuffer.h"

#include <algorithm>

namespace voice {

void JitterBuffer::Reset() {
    packets_.clear();
    stall_ = 0;
    state_ = State::Idle;
    played_ = false;
    endSeen_ = false;
    missing_ = 0;
}

void JitterBuffer::StartSpurt(uint64_t sequence, double now) {
    packets_.clear();
    stall_ = 0;
    playedMask_ = 0;
    state_ = State::Buffering;
    next_ = sequence;
    endSeen_ = false;
    missing_ = 0;
    bufferingSince_ = now;
}

// Keeps the frames ahead of the playing position within kMaxHeld: the oldest
// give way, and play jumps to the depth it should have behind the newest.
void JitterBuffer::Trim() {
    if (packets_.empty()) return;
    const uint64_t newest = packets_.rbegin()->first;
    if (newest - next_ + 1 <= static_cast<uint64_t>(kMaxHeld)) return;
    const uint64_t from = newest + 1 - static_cast<uint64_t>(depth_);
    while (!packets_.empty() && packets_.begin()->first < from) {
        packets_.erase(packets_.begin());
        ++stats_.dropped;
    }
    if (from > next_) playedMask_ = from - next_ >= 64 ? 0 : playedMask_ << (from - next_);
    next_ = from;
}

void JitterBuffer::Store(VoicePacket&& packet) {
    const uint64_t seq = packet.sequence;
    packets_.emplace(seq, std::move(packet));
    ++stats_.queued;
    Trim();
}

JitterBuffer::Arrival JitterBuffer::Push(VoicePacket packet, double now) {
    const uint64_t seq = packet.sequence;
    const auto distance = [](uint64_t a, uint64_t b) { return a > b ? a - b : b - a; };
    if (state_ == State::Idle) {
        // A straggler of the spurt that just ended starts nothing.
        if (played_ && seq <= lastPlayed_ && lastPlayed_ - seq < kJump) {
            ++stats_.late;
            return Arrival::Late;
        }
        StartSpurt(seq, now);
        Store(std::move(packet));
        return Arrival::Queued;
    }
    if (distance(seq, next_) >= kJump) {
        ++stats_.restarts;
        StartSpurt(seq, now);
        Store(std::move(packet));
        return Arrival::Restarted;
    }
    const bool repeat =
        seq < next_ && next_ - 1 - seq < 64 && ((playedMask_ >> (next_ - 1 - seq)) & 1) != 0;
    if (packets_.count(seq) != 0 || repeat) {
        ++stats_.duplicates;
        return Arrival::Duplicate;
    }
    if (seq < next_) {
        if (state_ == State::Buffering) {
            // Nothing has played yet: an earlier frame that overtook nobody
            // simply moves the start back.
            next_ = seq;
            Store(std::move(packet));
            return Arrival::Queued;
        }
        ++stats_.late;
        // It missed its turn: hold one more frame back from now on, by
        // playing one concealed frame without moving on.
        if (depth_ < kMaxDepth) {
            ++depth_;
            ++stall_;
        }
        calm_ = 0;
        return Arrival::Late;
    }
    Store(std::move(packet));
    return Arrival::Queued;
}

bool JitterBuffer::ReadyToPlay(double now) const {
    if (packets_.empty()) return false;
    const uint64_t newest = packets_.rbegin()->first;
    if (newest - next_ + 1 >= static_cast<uint64_t>(depth_)) return true;
    if (packets_.rbegin()->second.lastInSpurt) return true;  // a short spurt, all here
    // A spurt shorter than the depth, its end mark lost, still plays.
    return now - bufferingSince_ >= depth_ * kFrameSeconds - 1e-9;
}

JitterBuffer::Frame JitterBuffer::PlayNext(double now) {
    Frame out;
    if (stall_ > 0) {
        --stall_;
        out.kind = Kind::Lost;
        ++stats_.concealed;
        return out;
    }
    auto it = packets_.find(next_);
    if (it != packets_.end()) {
        out.kind = Kind::Packet;
        out.opus = std::move(it->second.opus);
        endSeen_ = it->second.lastInSpurt;
        packets_.erase(it);
        lastPlayed_ = next_++;
        played_ = true;
        playedMask_ = (playedMask_ << 1) | 1;
        missing_ = 0;
        ++stats_.played;
        if (++calm_ >= kCalmFrames && depth_ > kMinDepth) {
            calm_ = 0;
            --depth_;
            // Give the frame back: skip one when more than the depth waits.
            if (!packets_.empty() && packets_.rbegin()->first - next_ + 1 > uint64_t(depth_) &&
                !packets_.rbegin()->second.lastInSpurt) {
                if (packets_.erase(next_) != 0) ++stats_.dropped;
                playedMask_ <<= 1;
                ++next_;
            }
        }
        if (endSeen_) {
            // What came in after the end mark is the next spurt.
            state_ = State::Idle;
            if (!packets_.empty()) {
                state_ = State::Buffering;
                next_ = packets_.begin()->first;
                bufferingSince_ = now;
                endSeen_ = false;
            }
        }
        return out;
    }
    if (packets_.empty() && ++missing_ > kGiveUpFrames) {
        // The sender went quiet without saying so.
        state_ = State::Idle;
        return out;
    }
    out.kind = Kind::Lost;
    auto after = packets_.find(next_ + 1);
    if (after != packets_.end()) out.opus = after->second.opus;
    lastPlayed_ = next_++;
    played_ = true;
    playedMask_ <<= 1;
    ++stats_.concealed;
    return out;
}

JitterBuffer::Frame JitterBuffer::Pull(double now) {
    if (state_ == State::Idle) return {};
    if (state_ == State::Buffering) {
        if (!ReadyToPlay(now)) return {};
        state_ = State::Playing;
    }
    return PlayNext(now);
}

}  // namespace voice
