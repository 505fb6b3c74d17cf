#pragma once
// Reading the fields of one received message by name. Every read checks the
// bytes left before it touches the buffer, so a short message fails with the
// name of the field it stopped on and nothing is allocated on the good path
// but the message's own strings.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "net/Define.h"
#include "net/FPacket.h"

namespace protocol {

using FTServerCore::FPacket;
using FTServerCore::Guid;

// A message that ended early or carries a value the protocol itself rules
// out (a seat byte of 10 or more, a count larger than what follows). Both
// texts are static, so throwing one allocates nothing.
class ReadError : public std::exception {
  public:
    explicit ReadError(const char* field, const char* reason = "message too short") noexcept
        : field_(field), reason_(reason) {}

    // The name of the field that failed, as it stands beside its message.
    const char* field() const noexcept { return field_; }
    // Why it failed: "message too short", "not a seat", ...
    const char* reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return field_; }

  private:
    const char* field_;
    const char* reason_;
};

// Wraps a received message with its cursor where the fields begin (after the
// category and sub-code when a table hands it over).
class Reader {
  public:
    explicit Reader(FPacket& p) noexcept : p_(p) {}

    std::uint8_t Byte(const char* field) {
        Need(1, field);
        return p_.ReadByte();
    }
    std::int8_t SByte(const char* field) {
        Need(1, field);
        return p_.ReadSByte();
    }
    // A byte flag: exactly 1 is yes, anything else no.
    bool Flag(const char* field) { return Byte(field) == 1; }
    std::int16_t Int16(const char* field) {
        Need(2, field);
        return p_.ReadInt16();
    }
    std::uint16_t UInt16(const char* field) {
        Need(2, field);
        return p_.ReadUInt16();
    }
    std::int32_t Int32(const char* field) {
        Need(4, field);
        return p_.ReadInt32();
    }
    std::uint32_t UInt32(const char* field) {
        Need(4, field);
        return p_.ReadUInt32();
    }
    std::int64_t Int64(const char* field) {
        Need(8, field);
        return p_.ReadInt64();
    }
    float Single(const char* field) {
        Need(4, field);
        return p_.ReadSingle();
    }
    Guid Id(const char* field) {
        Need(16, field);
        return p_.ReadGuid();
    }
    // Int16 character count, then the characters.
    std::string Str16(const char* field);
    // Byte character count, then the characters.
    std::string Str8(const char* field);

    // A seat number: 0..9, anything else fails on `field` as "not a seat".
    std::uint8_t Seat(const char* field);
    // A byte count of items that take at least `itemBytes` bytes each: a count
    // the rest of the message cannot hold fails before anything is reserved.
    std::size_t Count8(const char* field, std::size_t itemBytes);
    // The same with an Int16 count; a negative one fails too.
    std::size_t Count16(const char* field, std::size_t itemBytes);

    std::size_t Remaining() const noexcept { return p_.Remaining(); }
    bool AtEnd() const noexcept { return Remaining() == 0; }
    FPacket& packet() noexcept { return p_; }

    [[noreturn]] static void Fail(const char* field, const char* reason) {
        throw ReadError(field, reason);
    }

  private:
    void Need(std::size_t n, const char* field) const {
        if (p_.Remaining() < n) throw ReadError(field);
    }

    FPacket& p_;
};

// The message a sender builds: category, sub-code and fields through the
// message's own Write. Senders pass the result straight to a socket.
template <typename M>
FPacket Encode(const M& m) {
    FPacket p(FPacket::PacketSize);
    m.Write(p);
    return p;
}

// A whole received payload (category first) read as M: the header must be
// M's own, then M::Read takes the fields. Tests and peers that expect one
// particular message use it; dispatch goes through a Table instead.
template <typename M>
M Decode(FPacket& p) {
    p.ResetOffset();
    Reader r(p);
    if (r.Byte("category") != M::category) Reader::Fail("category", "another category");
    if constexpr (M::hasSub) {
        if (r.Byte("sub-code") != M::sub) Reader::Fail("sub-code", "another message");
    }
    return M::Read(r);
}

// Writes the header of a message that has a sub-code.
inline void Header(FPacket& p, std::uint8_t category, std::uint8_t sub) {
    p.AddByte(category);
    p.AddByte(sub);
}

}  // namespace protocol
