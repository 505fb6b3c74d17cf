#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "net/FPacket.h"
#include "protocol/Reader.h"

namespace devserver {

// A received message that failed to parse or named something out of range.
// The connection goes on; the message is dropped with one log line built
// from these two names.
struct Malformed : std::runtime_error {
    Malformed(std::string message, std::string field, const std::string& why)
        : std::runtime_error(why), message(std::move(message)), field(std::move(field)) {}
    std::string message;
    std::string field;
};

// Reads the fields of one received message by name, so that a short or bad
// message says which field it failed on.
class Fields {
  public:
    Fields(FTServerCore::FPacket& p, std::string_view message) : p_(p), message_(message) {}

    std::uint8_t Byte(const char* field) {
        return Guard(field, [&] { return p_.ReadByte(); });
    }
    std::int16_t I16(const char* field) {
        return Guard(field, [&] { return p_.ReadInt16(); });
    }
    std::int32_t I32(const char* field) {
        return Guard(field, [&] { return p_.ReadInt32(); });
    }
    std::string Str16(const char* field, std::size_t maxLen) {
        return Limit(field, maxLen, Guard(field, [&] { return p_.ReadStr16(); }));
    }
    std::string Str8(const char* field, std::size_t maxLen) {
        return Limit(field, maxLen, Guard(field, [&] { return p_.ReadStr8(); }));
    }
    FTServerCore::Guid Guid(const char* field) {
        return Guard(field, [&] { return p_.ReadGuid(); });
    }
    // A seat byte that must name one of `count` seats.
    int Seat(const char* field, int count) {
        const int s = Byte(field);
        if (s >= count) Fail(field, "seat " + std::to_string(s) + " out of range");
        return s;
    }

    [[noreturn]] void Fail(const char* field, const std::string& why) const {
        throw Malformed(std::string(message_), field, why);
    }

  private:
    template <typename F>
    auto Guard(const char* field, F&& f) -> decltype(f()) {
        try {
            return f();
        } catch (const FTServerCore::PacketError& e) {
            Fail(field, e.what());
        }
    }
    std::string Limit(const char* field, std::size_t maxLen, std::string s) const {
        if (s.size() > maxLen * 2)
            Fail(field, "text too long");  // UTF-8 of Latin-1 is at most 2 bytes a char
        return s;
    }

    FTServerCore::FPacket& p_;
    std::string_view message_;
};

// The fields of message M at the cursor; a short or out-of-range field is a
// Malformed naming M and the field.
template <typename M>
M ReadMessage(protocol::Reader& r) {
    try {
        return M::Read(r);
    } catch (const protocol::ReadError& e) {
        throw Malformed(M::name, e.field(), e.reason());
    }
}

// A value of message M that the server will not take.
template <typename M>
[[noreturn]] void Refuse(const char* field, const std::string& why) {
    throw Malformed(M::name, field, why);
}

// A fresh outgoing message with its category and sub-code.
inline FTServerCore::FPacket Msg(std::uint8_t category, std::uint8_t sub) {
    FTServerCore::FPacket p(FTServerCore::FPacket::PacketSize);
    p.AddByte(category);
    p.AddByte(sub);
    return p;
}

}  // namespace devserver
