#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "net/FPacket.h"

namespace FTServerCore {

// Why the framing stopped for good. There is no resynchronisation: after any
// of these the reader produces nothing more until Reset().
enum class FrameError {
    None,
    BadStart1,       // first byte of a frame was not 0xAA
    BadStart2,       // second byte was not 0x55
    NegativeLength,  // the signed 16-bit length was below zero
    BadEnd1,         // byte after the payload was not 0x55
    BadEnd2,         // last byte was not 0xAA
};

std::string_view FrameErrorText(FrameError e);

// The receive framing as a pure state machine: AA 55, signed
// 16-bit little-endian length L, L payload bytes, 55 AA. Complete payloads of
// at least one byte come out in arrival order; zero-length frames are read and
// dropped. FSocket::Listen drives it with recv(); a fuzzer or a test drives it
// with plain byte arrays.
class FrameReader {
  public:
    using Payload = std::vector<std::uint8_t>;

    // Takes bytes in. Returns how many were consumed: all of them, unless a
    // framing error happened, in which case consumption stops after the bad
    // byte. A reader that has failed consumes nothing.
    std::size_t Feed(std::span<const std::uint8_t> bytes);

    // The same framing without the queue: each complete payload goes to
    // `onPayload(std::span<const std::uint8_t>)` as soon as it is complete.
    // A frame that lies wholly inside `bytes` is handed out in place, without
    // a copy; the span is valid only during the call. Returns as Feed.
    template <typename OnPayload>
    std::size_t FeedEach(std::span<const std::uint8_t> bytes, OnPayload&& onPayload) {
        return Frame(bytes, onPayload, [&] {
            onPayload(std::span<const std::uint8_t>(current_));
            current_.clear();
        });
    }

    // Next complete payload, oldest first. Payloads finished before a framing
    // error are still handed out.
    std::optional<Payload> Next();
    std::size_t Ready() const { return ready_.size(); }

    bool Failed() const { return error_ != FrameError::None; }
    FrameError Error() const { return error_; }
    // True while part of a frame has been read (end of stream here means a
    // truncated frame).
    bool MidFrame() const { return state_ != State::Start1; }
    std::uint64_t DroppedEmpty() const { return droppedEmpty_; }
    std::uint64_t Completed() const { return completed_; }

    void Reset();

    // Blocking form, used by the receive thread. `source(buf, cap)` fills up to
    // cap bytes and returns the count, 0 at end of stream, or a negative value
    // on a read error. `sink(payload)` receives each complete payload and
    // returns false to stop (the connection is no longer wanted).
    enum class Outcome { Stopped, EndOfStream, ReadError, FramingError };
    using ByteSource = std::function<std::ptrdiff_t(std::uint8_t* buf, std::size_t cap)>;
    using PayloadSink = std::function<bool(Payload&& payload)>;
    Outcome Run(const ByteSource& source, const PayloadSink& sink, std::size_t chunk = 4096);

  private:
    enum class State { Start1, Start2, Len1, Len2, Body, End1, End2 };

    void Fail(FrameError e) { error_ = e; }
    // The framing itself. Whole frames at a frame boundary are cut straight
    // out of `bytes` (inPlace gets their payload); everything else, a frame
    // split across calls or a bad byte, goes through the byte-by-byte state
    // machine, which assembles the payload in current_ (assembled is then
    // called) and stops at the exact byte that breaks the framing.
    template <typename InPlace, typename Assembled>
    std::size_t Frame(std::span<const std::uint8_t> bytes, InPlace& inPlace, Assembled&& assembled);
    // One step of the state machine at bytes[i]; false once the framing failed.
    template <typename Assembled>
    bool Step(std::span<const std::uint8_t> bytes, std::size_t& i, Assembled& assembled);

    State state_ = State::Start1;
    FrameError error_ = FrameError::None;
    std::uint8_t lenLow_ = 0;
    std::size_t length_ = 0;
    Payload current_;
    std::deque<Payload> ready_;
    std::uint64_t droppedEmpty_ = 0;
    std::uint64_t completed_ = 0;
};

template <typename InPlace, typename Assembled>
std::size_t FrameReader::Frame(std::span<const std::uint8_t> bytes, InPlace& inPlace,
                               Assembled&& assembled) {
    const std::uint8_t* const data = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n && error_ == FrameError::None) {
        if (state_ == State::Start1) {
            // As many whole, well-formed frames as the bytes hold, each
            // checked and cut in a few instructions. The counts are kept in
            // locals: a store to a member could alias the bytes being read
            // and force every check to load them again.
            std::uint64_t completed = 0;
            std::uint64_t dropped = 0;
            // The only chain from one frame to the next is its length: read
            // on its own, so the checks beside it stay off that chain.
            while (n - i >= FPacket::FrameOverhead) {
                const std::uint8_t* f = data + i;
                const std::size_t size = unsigned{f[2]} | unsigned{f[3]} << 8;
                const bool good =
                    f[0] == FPacket::PACKET_START1 && f[1] == FPacket::PACKET_START2 &&
                    size <= 0x7fffu && size <= n - i - FPacket::FrameOverhead &&
                    f[4 + size] == FPacket::PACKET_END1 && f[5 + size] == FPacket::PACKET_END2;
                if (!good) break;
                ++completed;
                if (size == 0)
                    ++dropped;
                else
                    inPlace(std::span<const std::uint8_t>(f + 4, size));
                i += size + FPacket::FrameOverhead;
            }
            completed_ += completed;
            droppedEmpty_ += dropped;
            if (i == n) break;
        }
        if (!Step(bytes, i, assembled)) break;
    }
    return i;
}

template <typename Assembled>
bool FrameReader::Step(std::span<const std::uint8_t> bytes, std::size_t& i, Assembled& assembled) {
    const std::uint8_t b = bytes[i];
    switch (state_) {
        case State::Start1:
            ++i;
            if (b != FPacket::PACKET_START1) {
                Fail(FrameError::BadStart1);
                return false;
            }
            state_ = State::Start2;
            return true;
        case State::Start2:
            ++i;
            if (b != FPacket::PACKET_START2) {
                Fail(FrameError::BadStart2);
                return false;
            }
            state_ = State::Len1;
            return true;
        case State::Len1:
            ++i;
            lenLow_ = b;
            state_ = State::Len2;
            return true;
        case State::Len2: {
            ++i;
            const auto len = static_cast<std::int16_t>(
                static_cast<std::uint16_t>(lenLow_ | (static_cast<unsigned>(b) << 8)));
            if (len < 0) {
                Fail(FrameError::NegativeLength);
                return false;
            }
            length_ = static_cast<std::size_t>(len);
            current_.clear();
            current_.reserve(length_);
            state_ = length_ == 0 ? State::End1 : State::Body;
            return true;
        }
        case State::Body: {
            const std::size_t take = std::min(length_ - current_.size(), bytes.size() - i);
            current_.insert(current_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                            bytes.begin() + static_cast<std::ptrdiff_t>(i + take));
            i += take;
            if (current_.size() == length_) state_ = State::End1;
            return true;
        }
        case State::End1:
            ++i;
            if (b != FPacket::PACKET_END1) {
                Fail(FrameError::BadEnd1);
                return false;
            }
            state_ = State::End2;
            return true;
        case State::End2:
            ++i;
            if (b != FPacket::PACKET_END2) {
                Fail(FrameError::BadEnd2);
                return false;
            }
            ++completed_;
            state_ = State::Start1;
            if (length_ == 0) {
                // A frame of length 0 is read and dropped; nothing is handed out.
                ++droppedEmpty_;
                current_.clear();
            } else {
                assembled();
            }
            return true;
    }
    return false;
}

}  // namespace FTServerCore
