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
    // The sub-code, or -1 when the message ended before it (or its category has none).
    int sub = -1;
    // The name of the message the handler was given ("LOBBY_CHANGENAME"), or nullptr
    // when no handler was found or it was set without one.
    const char* message = nullptr;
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

    // `name` is what drop lines call the message, when the caller has one.
    void Set(std::uint8_t sub, Handler h, const char* name = nullptr) {
        entries_[sub] = {&Raw, reinterpret_cast<void (*)()>(h), name};
    }
    // A handler that gets M already read: `t.On<game::UserIn>(&SeatPlayer)`.
    template <typename M>
    void On(void (*fn)(Context&, const M&)) {
        static_assert(M::hasSub, "a message without a sub-code is the whole category: Only<M>");
        entries_[M::sub] = {&Typed<M>, reinterpret_cast<void (*)()>(fn), M::name};
    }
    // A category that is one message without a sub-code (the report, the
    // opening of a game socket): every payload of it is M.
    template <typename M>
    void Only(void (*fn)(Context&, const M&)) {
        static_assert(!M::hasSub, "a message with a sub-code goes through On<M>");
        whole_ = {&Typed<M>, reinterpret_cast<void (*)()>(fn), M::name};
    }
    void SetSink(Sink sink) { sink_ = sink; }

    bool Has(std::uint8_t sub) const { return entries_[sub].thunk != nullptr; }

    // Reads the sub-code at the cursor and runs its handler. A message that
    // fails to read is logged once and reported as dropped; an unknown
    // sub-code is ignored without a word. Whatever a handler throws as a
    // ReadError (a value the protocol allows but the handler will not take)
    // is dropped the same way.
    Outcome Dispatch(Context& ctx, FPacket& p) const {
        Outcome o;
        Reader r(p);
        try {
            const Entry* e = &whole_;
            if (e->thunk == nullptr) {
                const std::uint8_t sub = r.Byte("sub-code");
                o.sub = sub;
                e = &entries_[sub];
                if (e->thunk == nullptr) {
                    o.status = Outcome::Status::Ignored;
                    return o;
                }
            }
            o.message = e->name;
            e->thunk(ctx, r, e->fn);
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
        const char* name = nullptr;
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
    Entry whole_{};
    Sink sink_ = nullptr;
};

}  // namespace protocol
