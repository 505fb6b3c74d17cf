#pragma once
// Dispatch of one category by sub-code. A table maps each sub-code to one
// handler; it is the one place where a malformed message is caught and
// turned into a single log line, and where an unknown sub-code is ignored.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/Reader.h"

namespace protocol {

// What became of one message.
struct Outcome {
    enum class Status : std::uint8_t { Handled, Ignored, Dropped };
    Status status = Status::Handled;
    // The sub-code, or -1 when the message ended before it.
    int sub = -1;
    // For a dropped message: the field it failed on and why.
    const char* field = nullptr;
    const char* reason = nullptr;

    bool Handled() const { return status == Status::Handled; }
    bool Ignored() const { return status == Status::Ignored; }
    bool Dropped() const { return status == Status::Dropped; }
};

// "dropped lobby message 5: failed on 'cultLevel'"
std::string DropLine(std::string_view category, const Outcome& o);

// Where tables without a sink of their own write their drop lines. Set once at
// start; unset, the lines go nowhere.
using LogSink = void (*)(std::string_view line);
void SetLogSink(LogSink sink);
void LogDrop(std::string_view line);

template <typename Context>
class Table {
  public:
    // Reads the fields itself, the cursor after the sub-code.
    using Handler = void (*)(Context&, Reader&);
    // Hears about every dropped message, with the line DropLine made.
    using Sink = void (*)(Context&, std::string_view line, const Outcome&);

    // `category` names the category in drop lines: "lobby", "game".
    explicit Table(const char* category) : category_(category) {}

    const char* category() const { return category_; }

    void Set(std::uint8_t sub, Handler h) {
        entries_[sub] = {&Raw, reinterpret_cast<void (*)()>(h)};
    }
    // A handler that gets M already read: `t.On<game::UserIn>(&SeatPlayer)`.
    template <typename M>
    void On(void (*fn)(Context&, const M&)) {
        entries_[M::sub] = {&Typed<M>, reinterpret_cast<void (*)()>(fn)};
    }
    void SetSink(Sink sink) { sink_ = sink; }

    bool Has(std::uint8_t sub) const { return entries_[sub].thunk != nullptr; }

    // Reads the sub-code at the cursor and runs its handler. A message that
    // fails to read is logged once and reported as dropped; an unknown
    // sub-code is ignored without a word.
    Outcome Dispatch(Context& ctx, FPacket& p) const {
        Outcome o;
        Reader r(p);
        try {
            o.sub = -1;
            const std::uint8_t sub = r.Byte("sub-code");
            o.sub = sub;
            const Entry& e = entries_[sub];
            if (e.thunk == nullptr) {
                o.status = Outcome::Status::Ignored;
                return o;
            }
            e.thunk(ctx, r, e.fn);
        } catch (const ReadError& err) {
            Drop(ctx, o, err.field(), err.reason());
        } catch (const FTServerCore::PacketError&) {
            Drop(ctx, o, "(unnamed)", "read past the end");
        }
        return o;
    }

  private:
    using Erased = void (*)();
    struct Entry {
        void (*thunk)(Context&, Reader&, Erased) = nullptr;
        Erased fn = nullptr;
    };

    static void Raw(Context& ctx, Reader& r, Erased fn) { reinterpret_cast<Handler>(fn)(ctx, r); }
    template <typename M>
    static void Typed(Context& ctx, Reader& r, Erased fn) {
        const M m = M::Read(r);
        reinterpret_cast<void (*)(Context&, const M&)>(fn)(ctx, m);
    }

    void Drop(Context& ctx, Outcome& o, const char* field, const char* reason) const {
        o.status = Outcome::Status::Dropped;
        o.field = field;
        o.reason = reason;
        const std::string line = DropLine(category_, o);
        if (sink_ != nullptr)
            sink_(ctx, line, o);
        else
            LogDrop(line);
    }

    const char* category_;
    std::array<Entry, 256> entries_{};
    Sink sink_ = nullptr;
};

}  // namespace protocol
