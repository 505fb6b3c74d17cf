/*
 * Builds and reads the game's binary messages: little-endian numbers, GUIDs and
 * one-byte-per-character strings in a buffer with one cursor. Writers go through Grow, which
 * extends the buffer before the cursor passes its end, while reads check the bounds first and
 * throw PacketError. Reading and writing share `iOffset`, so a message just built has to have its
 * cursor reset before it is read. Text is UTF-8 in memory and is converted at the edge, with a
 * short path for ASCII; characters above U+00FF lose their high bits on the way out. Payload and
 * Packet4Socket take the cursor, not the buffer size, as the end of the message.
 */
#include "net/FPacket.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace FTServerCore {

namespace {

constexpr char kHex[] = "0123456789abcdef";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one code point starting at s[i]; advances i. Malformed input yields
// U+FFFD and skips a single byte, so a broken text still encodes to something.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    // The caller must make sure that i is inside the text.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    char32_t cp;
    char32_t min;
    // 0xC0 and 0xC1 could only start overlong forms, and anything above 0xF4 would exceed
    // U+10FFFF, so neither is accepted as a lead byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // i + extra is the index of the sequence's last byte, so this catches a text that ends in
    // mid-character before the loop reads past it.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is given up, so the byte that broke the sequence is looked at again:
        // 0xE2 0x41 yields U+FFFD and then 'A'.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // `min` rejects overlong forms, such as 0xE0 0x80 0x80 for zero, and surrogates are not
    // characters in UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Calls out(unit) for every UTF-16 code unit of the text.
template <typename Out>
void ForEachCodeUnit(std::string_view utf8, Out&& out) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {  // most text is ASCII: nicks, ids, hashes
            out(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp <= 0xFFFF) {
            out(static_cast<char16_t>(cp));
        } else {
            // Above U+FFFF a character takes two units. For U+1F600, v is 0xF600 and the units are
            // 0xD83D and 0xDE00, so it fills two bytes on the wire, 0x3D and 0x00.
            const char32_t v = cp - 0x10000;
            out(static_cast<char16_t>(0xD800 + (v >> 10)));
            out(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
}

// Most texts on the wire are ASCII (ids, hashes, device names, most nicks):
// their wire form is their own bytes, found by one pass a compiler turns
// into wide compares rather than a decode per character.
bool IsAscii(std::string_view s) {
    unsigned char any = 0;
    // The OR of all bytes reaches 0x80 exactly when one of them has its top bit set. There is no
    // early exit, and an empty text counts as ASCII.
    for (const char c : s) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Number of UTF-16 code units of the text, at most `maxUnits`.
std::size_t CountUnits(std::string_view utf8, std::size_t maxUnits) {
    std::size_t n = 0;
    ForEachCodeUnit(utf8, [&](char16_t) { ++n; });
    // The limit is applied after a full count, so a cut can fall between the two units of a
    // surrogate pair.
    return std::min(n, maxUnits);
}

// Writes the low byte of each code unit to dst, stopping after `units` bytes.
void EncodeInto(std::uint8_t* dst, std::string_view utf8, std::size_t units) {
    // Units past the limit are decoded but not stored. A `units` above the text's own count would
    // leave the end of dst untouched.
    std::size_t k = 0;
    ForEachCodeUnit(utf8, [&](char16_t u) {
        if (k < units) dst[k++] = static_cast<std::uint8_t>(u & 0xFF);
    });
}

}  // namespace

// ---- Guid ----

std::string Guid::ToString() const {
    // Text order of the wire bytes: the first three groups are little-endian.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string s;
    s.reserve(36);
    for (int k = 0; k < 16; ++k) {
        // Dashes go before bytes 4, 6, 8 and 10, which makes the 8-4-4-4-12 digit groups.
        if (k == 4 || k == 6 || k == 8 || k == 10) s.push_back('-');
        const std::uint8_t b = bytes[kOrder[k]];
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 0x0F]);
    }
    return s;
}

// Collects sixteen bytes in text order first and rearranges them at the end. Braces are taken off
// only around the dashed form; 32 bare digits inside braces make 34 characters and are refused.
std::optional<Guid> Guid::Parse(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    std::uint8_t textOrder[16];
    int n = 0;
    if (text.size() == 36) {
        // With the four dashes confirmed, both accepted lengths leave 32 digits, so `textOrder`
        // cannot overflow. A dash anywhere else fails as a bad hex digit.
        for (std::size_t pos : {8u, 13u, 18u, 23u}) {
            if (text[pos] != '-') return std::nullopt;
        }
    } else if (text.size() != 32) {
        return std::nullopt;
    }
    // -1 means that the next digit is the high half of a byte.
    int hi = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.size() == 36 && (i == 8 || i == 13 || i == 18 || i == 23)) continue;
        const int v = HexValue(text[i]);
        if (v < 0) return std::nullopt;
        if (hi < 0) {
            hi = v;
        } else {
            textOrder[n++] = static_cast<std::uint8_t>((hi << 4) | v);
            hi = -1;
        }
    }
    if (n != 16) return std::nullopt;
    Guid g;
    // The same table as in ToString, used for storing instead of loading, so the two undo each
    // other. Text starting 03020100 is stored as 00 01 02 03. A change to one table needs the same
    // change in the other.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int k = 0; k < 16; ++k) g.bytes[kOrder[k]] = textOrder[k];
    return g;
}

// The bytes are already in wire order, so nothing is swapped, unlike in Parse.
Guid Guid::FromBytes(std::span<const std::uint8_t, 16> wire) {
    Guid g;
    std::copy(wire.begin(), wire.end(), g.bytes.begin());
    return g;
}

bool Guid::IsEmpty() const {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// ---- FPacket: construction ----

FPacket::FPacket(int buffsize)
    : Packet(static_cast<std::size_t>(std::max(buffsize, 0))),
      iOffset(0),
      basebuffsize(std::max(buffsize, 0)) {}

// A step of 0 marks a wrapped payload: if something is appended after all, Grow extends it by just
// the bytes needed.
FPacket::FPacket(std::vector<std::uint8_t> buf) noexcept
    : Packet(std::move(buf)), iOffset(0), basebuffsize(0) {}

// Only the cursor and the growth step change. Packet keeps its size and old bytes, which later
// writes overwrite and which Payload leaves out as long as they lie beyond the cursor.
void FPacket::Reset(int buffsize) {
    iOffset = 0;
    basebuffsize = std::max(buffsize, 0);
}

// The growth step stays as it was, whereas the constructor that takes a buffer sets it to 0.
void FPacket::Reset(std::vector<std::uint8_t> buf) noexcept {
    Packet = std::move(buf);
    iOffset = 0;
}

// ---- FPacket: reading ----

void FPacket::NeedFailed(std::size_t n, const char* what) const {
    // Need runs before the cursor moves, so the offset reported is where the failed read began.
    throw PacketError(std::string("FPacket: ") + what + " needs " + std::to_string(n) +
                      " byte(s) at offset " + std::to_string(iOffset) + " of " +
                      std::to_string(Packet.size()));
}

float FPacket::ReadSingle() {
    return std::bit_cast<float>(ReadLE<std::uint32_t>("ReadSingle"));
}

std::string FPacket::ReadString(int len) {
    // Has to come before the cast to size_t below, which would turn a negative length into a huge
    // one and hide the real cause.
    if (len < 0) {
        throw PacketError("FPacket: ReadString with negative length " + std::to_string(len) +
                          " at offset " + std::to_string(iOffset));
    }
    Need(static_cast<std::size_t>(len), "ReadString");
    // The cursor moves first and the text is the `len` bytes before it.
    iOffset += len;
    return DecodeWire(std::span<const std::uint8_t>(Packet.data() + (iOffset - len),
                                                    static_cast<std::size_t>(len)));
}

// The count is signed, so 0xFF 0xFF reads as -1 and ReadString throws. By then the cursor has
// passed the count; it is not put back.
std::string FPacket::ReadStr16() {
    const std::int16_t len = ReadInt16();
    return ReadString(len);
}

std::string FPacket::ReadStr8() {
    const std::uint8_t len = ReadByte();
    return ReadString(len);
}

// ---- FPacket: writing ----

bool FPacket::HasRoom(std::size_t n) const noexcept {
    // Subtracts rather than adding n to the cursor, so a large n cannot wrap round; the size
    // comparison before it keeps the difference from going below zero.
    return iOffset >= 0 && static_cast<std::size_t>(iOffset) <= Packet.size() &&
           Packet.size() - static_cast<std::size_t>(iOffset) >= n;
}

// Rounds the needed size up to a whole number of steps. With a step of 128, a cursor at 120 and 20
// more bytes, 140 are needed and the buffer becomes 256. If the cursor had been set past the end,
// the gap is filled with zeros.
void FPacket::Grow(std::size_t n) {
    if (HasRoom(n)) return;
    if (iOffset < 0) throw PacketError("FPacket: write with a negative cursor");
    const auto need = static_cast<std::uint64_t>(iOffset) + n;
    // The cursor is an int32, so a message past this limit could not be addressed. The sum is made
    // in 64 bits so that the test itself does not overflow.
    if (need > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("FPacket: message larger than 2^31 bytes");
    }
    if (Packet.size() >= need) return;
    std::uint64_t capacity;
    if (basebuffsize > 0) {
        const auto step = static_cast<std::uint64_t>(basebuffsize);
        capacity = (need + step - 1) / step * step;
    } else {
        // A wrapped received payload has no growth step; grow to what is needed.
        capacity = need;
    }
    // resize keeps the old bytes at the start, as the copy into a new buffer does.
    Packet.resize(static_cast<std::size_t>(capacity));
}

// `buff` must not point into this Packet, because Grow may move the buffer before the copy. The
// empty case skips memcpy, whose pointers could be null.
void FPacket::AddByteA(std::span<const std::uint8_t> buff) {
    Grow(buff.size());
    if (!buff.empty()) {
        std::memcpy(Packet.data() + iOffset, buff.data(), buff.size());
    }
    iOffset += static_cast<std::int32_t>(buff.size());
}

template <typename T>
void FPacket::AddLE(T v) {
    using U = std::make_unsigned_t<T>;
    // Shifting the unsigned form gives the two's complement bytes of a negative number: an int16
    // of -2 is written as FE FF.
    const auto u = static_cast<U>(v);
    // The same growth rule as AddByteA, without a temporary.
    if (!HasRoom(sizeof(T))) Grow(sizeof(T));
    // Taken after Grow, which may have moved the buffer.
    std::uint8_t* dst = Packet.data() + iOffset;
    for (std::size_t k = 0; k < sizeof(T); ++k) dst[k] = static_cast<std::uint8_t>(u >> (8 * k));
    iOffset += static_cast<std::int32_t>(sizeof(T));
}

void FPacket::AddByte(std::uint8_t b) {
    AddLE(b);
}
void FPacket::AddSByte(std::int8_t b) {
    AddLE(b);
}
void FPacket::AddInt16(std::int16_t s) {
    AddLE(s);
}
void FPacket::AddUInt16(std::uint16_t s) {
    AddLE(s);
}
void FPacket::AddInt32(std::int32_t i) {
    AddLE(i);
}
void FPacket::AddUInt32(std::uint32_t i) {
    AddLE(i);
}
void FPacket::AddInt64(std::int64_t u) {
    AddLE(u);
}
void FPacket::AddUInt64(std::uint64_t u) {
    AddLE(u);
}
// Sends the float's bit pattern as a 32-bit integer, the inverse of ReadSingle: 1.0 is 0x3F800000,
// written 00 00 80 3F.
void FPacket::AddSingle(float f) {
    AddLE(std::bit_cast<std::uint32_t>(f));
}

void FPacket::AddString(std::string_view utf8) {
    if (IsAscii(utf8)) {
        AddAscii(utf8, utf8.size());
        return;
    }
    AddWire(utf8, CountUnits(utf8, std::numeric_limits<std::size_t>::max()));
}

// `units` must not exceed the text's WireLength: the cursor moves by `units` whether or not the
// text filled them.
void FPacket::AddWire(std::string_view utf8, std::size_t units) {
    Grow(units);
    EncodeInto(Packet.data() + iOffset, utf8, units);
    iOffset += static_cast<std::int32_t>(units);
}

// The copy reads `units` bytes from the text, so `units` may be at most its length.
void FPacket::AddAscii(std::string_view ascii, std::size_t units) {
    Grow(units);
    if (units > 0) std::memcpy(Packet.data() + iOffset, ascii.data(), units);
    iOffset += static_cast<std::int32_t>(units);
}

void FPacket::AddGuid(const Guid& id) {
    AddByteA(id.bytes);
}

// The count is in wire bytes, not UTF-8 bytes, and must be known before the text is written. "é"
// takes two bytes in UTF-8 but goes out as 01 00 E9. Stopping at 32767 also keeps the count
// positive for ReadStr16, which reads it as signed.
void FPacket::AddStr16(std::string_view utf8) {
    constexpr std::size_t kMax = std::numeric_limits<std::int16_t>::max();
    if (IsAscii(utf8)) {
        const std::size_t units = std::min(utf8.size(), kMax);
        AddInt16(static_cast<std::int16_t>(units));
        AddAscii(utf8, units);
        return;
    }
    const std::size_t units = CountUnits(utf8, kMax);
    AddInt16(static_cast<std::int16_t>(units));
    AddWire(utf8, units);
}

// Works like AddStr16 with a one-byte count, hence the cut at 255.
void FPacket::AddStr8(std::string_view utf8) {
    constexpr std::size_t kMax = std::numeric_limits<std::uint8_t>::max();
    if (IsAscii(utf8)) {
        const std::size_t units = std::min(utf8.size(), kMax);
        AddByte(static_cast<std::uint8_t>(units));
        AddAscii(utf8, units);
        return;
    }
    const std::size_t units = CountUnits(utf8, kMax);
    AddByte(static_cast<std::uint8_t>(units));
    AddWire(utf8, units);
}

// ---- FPacket: images ----

std::span<const std::uint8_t> FPacket::Payload() const noexcept {
    // `iOffset` is a public field and can be set to anything, so it is clamped to the buffer. The
    // span points into Packet and is invalid once a write makes the buffer grow.
    const auto n = static_cast<std::size_t>(
        std::clamp<std::int64_t>(iOffset, 0, static_cast<std::int64_t>(Packet.size())));
    return {Packet.data(), n};
}

std::vector<std::uint8_t> FPacket::PayloadBytes() const& {
    const auto p = Payload();
    return {p.begin(), p.end()};
}

std::vector<std::uint8_t> FPacket::PayloadBytes() && {
    // The length must be taken before the move empties Packet. Clearing Packet and the cursor
    // afterwards leaves a valid, empty message.
    const auto n = Payload().size();
    std::vector<std::uint8_t> out = std::move(Packet);
    Packet.clear();
    if (out.size() != n) out.resize(n);
    iOffset = 0;
    return out;
}

std::vector<std::uint8_t> FPacket::Packet4Socket() const {
    const auto p = Payload();
    // The length covers the payload without markers or length field: 300 is sent as 2C 01. It
    // comes straight from the cursor, so it matches the bytes that follow only while the cursor
    // lies inside the buffer and is at most 65535.
    const auto len = static_cast<std::uint32_t>(iOffset);
    std::vector<std::uint8_t> out;
    out.reserve(p.size() + FrameOverhead);
    out.push_back(PACKET_START1);
    out.push_back(PACKET_START2);
    out.push_back(static_cast<std::uint8_t>(len & 0xFF));
    out.push_back(static_cast<std::uint8_t>((len >> 8) & 0xFF));
    out.insert(out.end(), p.begin(), p.end());
    out.push_back(PACKET_END1);
    out.push_back(PACKET_END2);
    return out;
}

// ---- wire strings ----

std::vector<std::uint8_t> FPacket::EncodeWire(std::string_view utf8) {
    if (IsAscii(utf8)) return {utf8.begin(), utf8.end()};
    // WireLength and EncodeInto walk the text by the same rules, so the buffer is filled exactly.
    std::vector<std::uint8_t> out(WireLength(utf8));
    EncodeInto(out.data(), utf8, out.size());
    return out;
}

std::size_t FPacket::WireLength(std::string_view utf8) {
    if (IsAscii(utf8)) return utf8.size();
    return CountUnits(utf8, std::numeric_limits<std::size_t>::max());
}

std::string FPacket::DecodeWire(std::span<const std::uint8_t> bytes) {
    // Counts the bytes from 0x80 up. Each becomes two bytes in UTF-8, so the result's size is
    // known before anything is written.
    std::size_t high = 0;
    for (const std::uint8_t b : bytes) high += b >> 7;
    // Plain ASCII, the usual nick or text, is its own UTF-8: one copy.
    if (high == 0) return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string out(bytes.size() + high, '\0');
    std::size_t k = 0;
    for (const std::uint8_t b : bytes) {
        if (b < 0x80) {
            out[k++] = static_cast<char>(b);
        } else {
            // An ISO-8859-1 byte equals its code point, so its top two bits go into the lead byte
            // and the other six into the second: 0xE9 becomes 0xC3 0xA9.
            out[k++] = static_cast<char>(0xC0 | (b >> 6));
            out[k++] = static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

}  // namespace FTServerCore
