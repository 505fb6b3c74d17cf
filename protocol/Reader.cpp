/*
 * Reads length-prefixed strings, seat numbers and item counts, checking each against the bytes
 * left or its permitted range before handing it back.
 */
#include "protocol/Reader.h"

namespace protocol {

std::string Reader::Str16(const char* field) {
    Need(2, field);
    const std::int16_t len = p_.ReadInt16();
    // Must come before the cast: -1 as a size_t is huge and would be reported as a message that is
    // too short.
    if (len < 0) Fail(field, "negative length");
    Need(static_cast<std::size_t>(len), field);
    return p_.ReadString(len);
}

std::string Reader::Str8(const char* field) {
    Need(1, field);
    const std::uint8_t len = p_.ReadByte();
    Need(len, field);
    return p_.ReadString(len);
}

std::uint8_t Reader::Seat(const char* field) {
    const std::uint8_t s = Byte(field);
    if (!FTServerCore::Define::IsSeat(s)) Fail(field, "not a seat");
    return s;
}

std::size_t Reader::Count8(const char* field, std::size_t itemBytes) {
    const std::size_t n = Byte(field);
    // An exact fit passes: 3 items of 9 bytes need 27, so 27 remaining is accepted and 26 fails.
    if (n * itemBytes > Remaining()) Fail(field, "count larger than the message");
    return n;
}

std::size_t Reader::Count16(const char* field, std::size_t itemBytes) {
    const std::int16_t n = Int16(field);
    if (n < 0) Fail(field, "negative count");
    if (static_cast<std::size_t>(n) * itemBytes > Remaining())
        Fail(field, "count larger than the message");
    return static_cast<std::size_t>(n);
}

}  // namespace protocol
