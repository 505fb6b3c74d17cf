#pragma once
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace FTServerCore {

// A read past the end of a message, or a string read with a negative length.
// The main loop catches it, logs what() and goes on with the next message.
class PacketError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A 16-byte identifier kept in wire order, which is the mixed-endian GUID
// order: bytes 0-3 are the first text group little-endian, 4-5 and 6-7 the
// second and third groups little-endian, 8-15 the rest in text order.
struct Guid {
    std::array<std::uint8_t, 16> bytes{};

    // Lower-case 8-4-4-4-12 text form, e.g. 03020100-0504-0706-0809-0a0b0c0d0e0f.
    std::string ToString() const;
    // Accepts the 8-4-4-4-12 form in either case (optionally in braces) or 32
    // bare hex digits; anything else gives nullopt.
    static std::optional<Guid> Parse(std::string_view text);
    static Guid FromBytes(std::span<const std::uint8_t, 16> wire);

    bool IsEmpty() const;
    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;
};

// One protocol message: a growable byte buffer with a single cursor. Built by
// a sender with Add*, or wrapped around a received payload and read back with
// Read* in the same order. Knows nothing of categories.
class FPacket {
  public:
    static constexpr int PacketSize = 128;
    static constexpr std::uint8_t PACKET_START1 = 0xAA;
    static constexpr std::uint8_t PACKET_START2 = 0x55;
    static constexpr std::uint8_t PACKET_END1 = 0x55;
    static constexpr std::uint8_t PACKET_END2 = 0xAA;
    // Markers plus the 16-bit length field around every payload.
    static constexpr std::size_t FrameOverhead = 6;

    // The payload buffer: its size is the capacity, not the amount written.
    std::vector<std::uint8_t> Packet;
    // Next write position while building, next byte to read while reading.
    std::int32_t iOffset = 0;
    // Growth step; the capacity is a whole multiple of it after a growth.
    std::int32_t basebuffsize = 0;

    // A fresh message of `buffsize` bytes; senders pass PacketSize.
    explicit FPacket(int buffsize = PacketSize);
    // Wraps a received payload; pass an rvalue and the bytes are not copied.
    explicit FPacket(std::vector<std::uint8_t> buf) noexcept;

    void Reset(int buffsize);
    void Reset(std::vector<std::uint8_t> buf) noexcept;
    void ResetOffset() noexcept { iOffset = 0; }

    // Bytes left between the cursor and the end of Packet.
    std::size_t Remaining() const noexcept {
        if (iOffset < 0 || static_cast<std::size_t>(iOffset) >= Packet.size()) return 0;
        return Packet.size() - static_cast<std::size_t>(iOffset);
    }

    // The fixed-width reads sit here so that a message read field by field
    // compiles down to bounds checks and loads, without a call per field.
    std::uint8_t ReadByte() { return ReadLE<std::uint8_t>("ReadByte"); }
    std::int8_t ReadSByte() { return ReadLE<std::int8_t>("ReadSByte"); }
    std::int16_t ReadInt16() { return ReadLE<std::int16_t>("ReadInt16"); }
    std::uint16_t ReadUInt16() { return ReadLE<std::uint16_t>("ReadUInt16"); }
    std::int32_t ReadInt32() { return ReadLE<std::int32_t>("ReadInt32"); }
    std::uint32_t ReadUInt32() { return ReadLE<std::uint32_t>("ReadUInt32"); }
    float ReadSingle();
    std::int64_t ReadInt64() { return ReadLE<std::int64_t>("ReadInt64"); }
    std::uint64_t ReadUInt64() { return ReadLE<std::uint64_t>("ReadUInt64"); }
    // `len` bytes read as ISO-8859-1 and returned as UTF-8. Throws PacketError
    // for a negative length or one that runs past the end; the cursor is then
    // left where it was.
    std::string ReadString(int len);
    Guid ReadGuid() {
        Need(16, "ReadGuid");
        Guid g;
        std::memcpy(g.bytes.data(), Packet.data() + iOffset, g.bytes.size());
        iOffset += static_cast<std::int32_t>(g.bytes.size());
        return g;
    }
    // Int16 character count, then that many bytes.
    std::string ReadStr16();
    // Byte character count, then that many bytes.
    std::string ReadStr8();

    void AddByte(std::uint8_t b);
    void AddSByte(std::int8_t b);
    void AddInt16(std::int16_t s);
    void AddUInt16(std::uint16_t s);
    void AddInt32(std::int32_t i);
    void AddUInt32(std::uint32_t i);
    void AddSingle(float f);
    void AddInt64(std::int64_t u);
    void AddUInt64(std::uint64_t u);
    // The UTF-8 text as UTF-16 code units, one byte (the low 8 bits) each.
    // No length, no terminator.
    void AddString(std::string_view utf8);
    void AddByteA(std::span<const std::uint8_t> buff);
    void AddGuid(const Guid& id);
    // Int16 count of characters (= bytes on the wire), then the string. A text
    // longer than 32767 code units is cut there so the count stays true.
    void AddStr16(std::string_view utf8);
    // Byte count, then the string; cut at 255 code units.
    void AddStr8(std::string_view utf8);

    // The payload written so far: a trimmed copy of the first iOffset bytes.
    // (The names of this and Packet4Socket drop the leading underscore the
    // system writes them with: an underscore and a capital are reserved in C++.)
    std::vector<std::uint8_t> PayloadBytes() const&;
    // From an expiring message: the buffer itself when the cursor equals the
    // capacity (no copy), otherwise the buffer cut to iOffset bytes.
    std::vector<std::uint8_t> PayloadBytes() &&;
    // The payload written so far, without a copy.
    std::span<const std::uint8_t> Payload() const noexcept;
    // The framed wire image: AA 55, length (low 16 bits of iOffset, LE),
    // payload, 55 AA.
    std::vector<std::uint8_t> Packet4Socket() const;

    // Wire form of a UTF-8 text: one low byte per UTF-16 code unit. Invalid
    // UTF-8 bytes become U+FFFD (written as FD).
    static std::vector<std::uint8_t> EncodeWire(std::string_view utf8);
    // Number of wire bytes (= UTF-16 code units) of a UTF-8 text.
    static std::size_t WireLength(std::string_view utf8);
    // ISO-8859-1 bytes to UTF-8.
    static std::string DecodeWire(std::span<const std::uint8_t> bytes);

  private:
    // Checks that n bytes can be read at the cursor; throws PacketError naming `what`.
    void Need(std::size_t n, const char* what) const {
        if (iOffset < 0 || static_cast<std::size_t>(iOffset) > Packet.size() ||
            Packet.size() - static_cast<std::size_t>(iOffset) < n) [[unlikely]]
            NeedFailed(n, what);
    }
    [[noreturn]] void NeedFailed(std::size_t n, const char* what) const;
    bool HasRoom(std::size_t n) const noexcept;
    // Makes room for n more bytes at the cursor by the growth rule.
    void Grow(std::size_t n);
    // Appends the first `units` wire bytes of the text.
    void AddWire(std::string_view utf8, std::size_t units);
    // The same for a text known to be ASCII: a copy of its first `units` bytes.
    void AddAscii(std::string_view ascii, std::size_t units);
    template <typename T>
    T ReadLE(const char* what) {
        using U = std::make_unsigned_t<T>;
        Need(sizeof(T), what);
        const std::uint8_t* at = Packet.data() + iOffset;
        U v = 0;
        for (std::size_t k = 0; k < sizeof(T); ++k)
            v |= static_cast<U>(static_cast<U>(at[k]) << (8 * k));
        iOffset += static_cast<std::int32_t>(sizeof(T));
        return static_cast<T>(v);
    }
    template <typename T>
    void AddLE(T v);
};

}  // namespace FTServerCore
