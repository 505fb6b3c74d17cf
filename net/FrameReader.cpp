/*
 * Rebuilds whole payloads from a byte stream that may be cut at any point. Feed keeps its place in
 * state_, lenLow_, length_ and current_ between calls, so a frame can arrive one byte at a time,
 * and FinishFrame moves a finished payload to ready_. Payloads leave through Next or through Run,
 * which alternates between emptying ready_ and reading more. Nothing here locks, so a reader
 * belongs to one thread at a time.
 */
#include "net/FrameReader.h"

#include <algorithm>
#include <utility>

#include "net/FPacket.h"

namespace FTServerCore {

// The views point at string literals, so they stay valid for the whole run of the program.
std::string_view FrameErrorText(FrameError e) {
    switch (e) {
        case FrameError::None:
            return "none";
        case FrameError::BadStart1:
            return "bad first start marker";
        case FrameError::BadStart2:
            return "bad second start marker";
        case FrameError::NegativeLength:
            return "negative length";
        case FrameError::BadEnd1:
            return "bad first end marker";
        case FrameError::BadEnd2:
            return "bad second end marker";
    }
    return "unknown";
}

// Also discards finished payloads still waiting in ready_, so take those out first if they matter.
void FrameReader::Reset() {
    state_ = State::Start1;
    error_ = FrameError::None;
    lenLow_ = 0;
    length_ = 0;
    current_.clear();
    ready_.clear();
    droppedEmpty_ = 0;
    completed_ = 0;
}

// Counts empty frames in completed_ too, so payloads queued since the last Reset number completed_
// minus droppedEmpty_.
void FrameReader::FinishFrame() {
    ++completed_;
    if (length_ == 0) {
        // A frame of length 0 is read and dropped; nothing reaches the queue.
        ++droppedEmpty_;
        current_.clear();
    } else {
        ready_.push_back(std::move(current_));
        // A moved-from vector has an unspecified value; this makes it surely empty for the next
        // frame.
        current_ = Payload();
    }
    state_ = State::Start1;
}

std::size_t FrameReader::Feed(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && !Failed()) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
            case State::Start1:
                ++i;
                if (b != FPacket::PACKET_START1) {
                    Fail(FrameError::BadStart1);
                    return i;
                }
                state_ = State::Start2;
                break;
            case State::Start2:
                ++i;
                if (b != FPacket::PACKET_START2) {
                    Fail(FrameError::BadStart2);
                    return i;
                }
                state_ = State::Len1;
                break;
            case State::Len1:
                ++i;
                lenLow_ = b;
                state_ = State::Len2;
                break;
            case State::Len2: {
                ++i;
                // The low byte comes first: 34 then 12 gives 0x1234, or 4660. The cast to a signed
                // type turns FF FF into -1, which is refused, so length_ is at most 32767 and
                // bounds the reserve below.
                const auto len = static_cast<std::int16_t>(
                    static_cast<std::uint16_t>(lenLow_ | (static_cast<unsigned>(b) << 8)));
                if (len < 0) {
                    Fail(FrameError::NegativeLength);
                    return i;
                }
                length_ = static_cast<std::size_t>(len);
                current_.clear();
                current_.reserve(length_);
                state_ = length_ == 0 ? State::End1 : State::Body;
                break;
            }
            case State::Body: {
                // Takes what the payload still lacks or what the input has left, whichever is
                // less. With length_ 10, 4 bytes stored and 100 left in the input, it takes 6, and
                // the rest goes to the end markers and later frames.
                const std::size_t take = std::min(length_ - current_.size(), bytes.size() - i);
                current_.insert(current_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                bytes.begin() + static_cast<std::ptrdiff_t>(i + take));
                i += take;
                if (current_.size() == length_) state_ = State::End1;
                break;
            }
            case State::End1:
                ++i;
                if (b != FPacket::PACKET_END1) {
                    Fail(FrameError::BadEnd1);
                    return i;
                }
                state_ = State::End2;
                break;
            case State::End2:
                ++i;
                if (b != FPacket::PACKET_END2) {
                    Fail(FrameError::BadEnd2);
                    return i;
                }
                FinishFrame();
                break;
        }
    }
    return i;
}

std::optional<FrameReader::Payload> FrameReader::Next() {
    if (ready_.empty()) return std::nullopt;
    Payload p = std::move(ready_.front());
    ready_.pop_front();
    return p;
}

FrameReader::Outcome FrameReader::Run(const ByteSource& source, const PayloadSink& sink,
                                      std::size_t chunk) {
    // A request for zero bytes could only return 0, which would pass for end of stream, so the
    // buffer holds at least one byte.
    std::vector<std::uint8_t> buf(std::max<std::size_t>(chunk, 1));
    for (;;) {
        // Emptied before the failure check, so payloads completed ahead of a bad byte in the same
        // chunk still reach the sink.
        while (!ready_.empty()) {
            Payload p = std::move(ready_.front());
            // Popped before the sink runs: a payload the sink answers with false is gone, while
            // those behind it stay queued.
            ready_.pop_front();
            if (!sink(std::move(p))) return Outcome::Stopped;
        }
        if (Failed()) return Outcome::FramingError;
        const std::ptrdiff_t n = source(buf.data(), buf.size());
        // A stream that ends inside a frame gives the same outcome; MidFrame() tells the two
        // apart.
        if (n == 0) return Outcome::EndOfStream;
        if (n < 0) return Outcome::ReadError;
        // The count is capped at the buffer size so the span cannot run past it. Feed's result can
        // be ignored, since a short count means a failure that the next pass picks up.
        Feed(std::span<const std::uint8_t>(buf.data(),
                                           std::min(static_cast<std::size_t>(n), buf.size())));
    }
}

}  // namespace FTServerCore
