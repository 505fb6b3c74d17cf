#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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
    void FinishFrame();

    State state_ = State::Start1;
    FrameError error_ = FrameError::None;
    std::uint8_t lenLow_ = 0;
    std::size_t length_ = 0;
    Payload current_;
    std::deque<Payload> ready_;
    std::uint64_t droppedEmpty_ = 0;
    std::uint64_t completed_ = 0;
};

}  // namespace FTServerCore
