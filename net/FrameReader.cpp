/*
 * Cuts a byte stream into payloads and keeps them in arrival order. Feed runs bytes through the
 * framing templates of the header and queues what completes in ready_, which Next or Run empties.
 * Run repeats hand-out, error check and read until one of them ends it. No lock guards this state,
 * so callers must not use one reader from two threads at once.
 */
#include "net/FrameReader.h"

#include <algorithm>
#include <utility>

#include "net/FPacket.h"

namespace FTServerCore {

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

std::size_t FrameReader::Feed(std::span<const std::uint8_t> bytes) {
    // The span is valid only during the call, so the payload is copied before it is queued.
    const auto copy = [this](std::span<const std::uint8_t> p) {
        ready_.emplace_back(p.begin(), p.end());
    };
    return Frame(bytes, copy, [this] {
        ready_.push_back(std::move(current_));
        current_ = Payload();
    });
}

std::optional<FrameReader::Payload> FrameReader::Next() {
    if (ready_.empty()) return std::nullopt;
    Payload p = std::move(ready_.front());
    ready_.pop_front();
    return p;
}

FrameReader::Outcome FrameReader::Run(const ByteSource& source, const PayloadSink& sink,
                                      std::size_t chunk) {
    std::vector<std::uint8_t> buf(std::max<std::size_t>(chunk, 1));
    for (;;) {
        // Draining comes before the error check: when one read holds two good frames and then a
        // bad byte, the sink gets both payloads before FramingError is returned.
        while (!ready_.empty()) {
            Payload p = std::move(ready_.front());
            ready_.pop_front();
            if (!sink(std::move(p))) return Outcome::Stopped;
        }
        if (Failed()) return Outcome::FramingError;
        const std::ptrdiff_t n = source(buf.data(), buf.size());
        if (n == 0) return Outcome::EndOfStream;
        if (n < 0) return Outcome::ReadError;
        Feed(std::span<const std::uint8_t>(buf.data(),
                                           std::min(static_cast<std::size_t>(n), buf.size())));
    }
}

}  // namespace FTServerCore
