/*
 * Turns the voice server's TCP stream into messages and back, and packs Opus frames into the voice
 * packets that travel inside them. On receipt, a MessageReader keeps its place between Feed calls
 * and hands out finished bodies, and DecodeVoice then parses a tunnelled one. Sending goes the
 * other way: EncodeVoice or EncodeVoicePing builds a body and AppendFrame puts the header before
 * it. Both voice directions rest on the varint pair, whose writer and reader must agree on the
 * marker bytes. The reader object is the only state; the rest works on its arguments alone.
 */
#include "mumble/Wire.h"

#include <algorithm>
#include <array>

#include "engine/Log.h"

namespace mumble {

namespace {

// Indexed by type number, so the order must follow MessageType exactly. A new type needs its name
// here and a higher kLastMessageType; an entry left out would give an empty name.
constexpr std::array<std::string_view, kLastMessageType + 1> kNames = {
    "Version",         "UDPTunnel",           "Authenticate",     "Ping",        "Reject",
    "ServerSync",      "ChannelRemove",       "ChannelState",     "UserRemove",  "UserState",
    "BanList",         "TextMessage",         "PermissionDenied", "ACL",         "QueryUsers",
    "CryptSetup",      "ContextActionModify", "ContextAction",    "UserList",    "VoiceTarget",
    "PermissionQuery", "CodecVersion",        "UserStats",        "RequestBlob", "ServerConfig",
    "SuggestConfig"};

// A body grows by at most this much ahead of the bytes that fill it.
constexpr std::size_t kBodyStep = 64 * 1024;

// Writes the low `bytes` bytes of v, highest first, and drops what lies above them. AppendPositive
// relies on that: it puts the top bits in the marker byte and passes the whole value here for the
// rest.
void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Picks the shortest form: the leading one bits of the first byte tell how many bytes follow, and
// its free bits hold the top of the value. 300 is 0x12C, so it goes out as 0x81 0x2C.
void AppendPositive(std::vector<std::uint8_t>& out, std::uint64_t v) {
    if (v < 0x80) {
        out.push_back(static_cast<std::uint8_t>(v));
    } else if (v < 0x4000) {
        out.push_back(static_cast<std::uint8_t>(0x80 | (v >> 8)));
        AppendBigEndian(out, v, 1);
    } else if (v < 0x200000) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (v >> 16)));
        AppendBigEndian(out, v, 2);
    } else if (v < 0x10000000) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (v >> 24)));
        AppendBigEndian(out, v, 3);
    } else if (v <= 0xFFFFFFFFu) {
        // From here on the marker has no room for value bits, so the number follows whole.
        out.push_back(0xF0);
        AppendBigEndian(out, v, 4);
    } else {
        out.push_back(0xF4);
        AppendBigEndian(out, v, 8);
    }
}

}  // namespace

std::string_view TypeName(std::uint16_t type) {
    return type <= kLastMessageType ? kNames[type] : std::string_view("unknown");
}

// The length counts the body alone, not the six header bytes, and has 32 bits, so a body must stay
// below 4 GiB.
void AppendFrame(std::vector<std::uint8_t>& out, MessageType type,
                 std::span<const std::uint8_t> body) {
    AppendBigEndian(out, static_cast<std::uint16_t>(type), 2);
    AppendBigEndian(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
}

// Alternates between collecting six header bytes and consuming `remaining_` body bytes. Both
// counts are members, so a message may be split across calls at any byte, and one call may finish
// several messages.
void MessageReader::Feed(std::span<const std::uint8_t> bytes, std::vector<Message>& out) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (!inBody_) {
            header_[headerHave_++] = bytes[at++];
            if (headerHave_ < kHeaderBytes) continue;
            headerHave_ = 0;
            type_ = static_cast<std::uint16_t>(header_[0] << 8 | header_[1]);
            const std::uint32_t length = std::uint32_t(header_[2]) << 24 |
                                         std::uint32_t(header_[3]) << 16 |
                                         std::uint32_t(header_[4]) << 8 | header_[5];
            remaining_ = length;
            // A skipped message still sets `remaining_`, because its body has to be counted off to
            // find the next header.
            skipping_ = type_ > kLastMessageType || length > kMaxMessageBytes;
            if (skipping_) {
                ++skipped_;
                engine::Log("mumble: skipped message of type {} ({}), {} bytes{}", type_,
                            TypeName(type_), length,
                            length > kMaxMessageBytes ? ", longer than allowed" : "");
            } else {
                body_.clear();
                body_.reserve(std::min<std::size_t>(length, kBodyStep));
            }
            inBody_ = true;
        }
        // Runs straight after the header too, even with no input left. A message with an empty
        // body is therefore finished here with a take of 0, without waiting for another byte.
        const std::size_t take = std::min(remaining_, bytes.size() - at);
        if (!skipping_) body_.insert(body_.end(), bytes.begin() + at, bytes.begin() + at + take);
        at += take;
        remaining_ -= take;
        if (remaining_ != 0) continue;
        inBody_ = false;
        if (!skipping_) out.push_back(Message{type_, std::move(body_)});
        // The body may just have been moved from, which leaves its contents unspecified, so it is
        // set to empty.
        body_ = {};
    }
}

// A negative value is stored as its bitwise inverse, which is never negative and, unlike a sign
// change, cannot overflow for the smallest int64. -1 to -4 give inverses 0 to 3 and fit in one
// byte, 0xFC to 0xFF; -5 becomes 0xF8 0x04.
void AppendVarint(std::vector<std::uint8_t>& out, std::int64_t value) {
    if (value >= 0) return AppendPositive(out, static_cast<std::uint64_t>(value));
    const std::uint64_t inverse = ~static_cast<std::uint64_t>(value);
    if (inverse <= 3) {
        out.push_back(static_cast<std::uint8_t>(0xFC | inverse));
        return;
    }
    out.push_back(0xF8);
    AppendPositive(out, inverse);
}

// Works on a copy of `pos` and stores it back only on success, so a failed read leaves the
// caller's position alone. The loop goes round a second time only after a negation marker.
std::optional<std::int64_t> ReadVarint(std::span<const std::uint8_t> bytes, std::size_t& pos) {
    std::size_t at = pos;
    bool negate = false;
    for (;;) {
        if (at >= bytes.size()) return std::nullopt;
        const std::uint8_t b = bytes[at++];
        int follow = 0;
        std::uint64_t v = 0;
        // The prefixes are tested from shortest to longest, and the bits left over start the
        // value: 0x81 0x2C gives 1, then 1 << 8 | 0x2C = 300.
        if ((b & 0x80) == 0x00) {
            v = b;
        } else if ((b & 0xC0) == 0x80) {
            v = b & 0x3F, follow = 1;
        } else if ((b & 0xE0) == 0xC0) {
            v = b & 0x1F, follow = 2;
        } else if ((b & 0xF0) == 0xE0) {
            v = b & 0x0F, follow = 3;
        } else if ((b & 0xFC) == 0xF0) {
            follow = 4;
        } else if ((b & 0xFC) == 0xF4) {
            follow = 8;
        } else if ((b & 0xFC) == 0xF8) {
            if (negate) return std::nullopt;
            negate = true;
            continue;
        } else {
            // A one-byte -1 to -4; it cannot follow the negation marker either.
            if (negate) return std::nullopt;
            pos = at;
            return static_cast<std::int64_t>(~static_cast<std::uint64_t>(b & 0x03));
        }
        if (bytes.size() - at < static_cast<std::size_t>(follow)) return std::nullopt;
        for (int i = 0; i < follow; ++i) v = v << 8 | bytes[at++];
        pos = at;
        // An eight-byte value with its top bit set comes out negative even without the marker, so
        // callers have to check the sign themselves.
        return static_cast<std::int64_t>(negate ? ~v : v);
    }
}

std::optional<std::vector<std::uint8_t>> EncodeVoice(const VoicePacket& packet, Direction dir) {
    if (packet.target > kTargetLoopback || packet.sequence < 0 ||
        packet.opus.size() > kMaxOpusBytes)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(packet.opus.size() + 16);
    // Opus is 4, so the byte is 0x80 plus the target. The check above keeps the target within five
    // bits; a larger one would change the codec.
    out.push_back(
        static_cast<std::uint8_t>(static_cast<int>(VoiceCodec::Opus) << 5 | packet.target));
    if (dir == Direction::FromServer) AppendVarint(out, packet.session);
    AppendVarint(out, packet.sequence);
    // Length and last-frame flag share one varint: a final frame of 100 bytes is 0x2064, sent as
    // 0xA0 0x64.
    AppendVarint(
        out, static_cast<std::int64_t>(packet.opus.size()) | (packet.last ? kOpusTerminator : 0));
    out.insert(out.end(), packet.opus.begin(), packet.opus.end());
    return out;
}

std::vector<std::uint8_t> EncodeVoicePing(std::int64_t timestamp) {
    std::vector<std::uint8_t> out{
        static_cast<std::uint8_t>(static_cast<int>(VoiceCodec::Ping) << 5)};
    AppendVarint(out, timestamp);
    return out;
}

// Reads the fields in the order EncodeVoice writes them. `dir` must match the sender, since
// nothing in the packet tells whether a session is present.
std::optional<VoicePacket> DecodeVoice(std::span<const std::uint8_t> bytes, Direction dir,
                                       std::string* why) {
    auto fail = [why](const char* reason) -> std::optional<VoicePacket> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (bytes.empty()) return fail("empty");
    const auto codec = static_cast<VoiceCodec>(bytes[0] >> 5);
    if (codec != VoiceCodec::Opus) return fail("not an Opus packet");
    VoicePacket p;
    p.target = bytes[0] & 0x1F;
    std::size_t pos = 1;
    if (dir == Direction::FromServer) {
        const auto session = ReadVarint(bytes, pos);
        if (!session) return fail("truncated session");
        if (*session < 0 || *session > 0xFFFFFFFFll) return fail("session out of range");
        p.session = static_cast<std::uint32_t>(*session);
    }
    const auto sequence = ReadVarint(bytes, pos);
    if (!sequence) return fail("truncated sequence");
    if (*sequence < 0) return fail("negative sequence");
    p.sequence = *sequence;
    const auto header = ReadVarint(bytes, pos);
    if (!header) return fail("truncated length");
    // The largest valid header is 0x3FFF, flag and full length together. Higher bits are refused
    // here because the mask below would silently drop them.
    if (*header < 0 || *header > (kOpusTerminator | static_cast<std::int64_t>(kMaxOpusBytes)))
        return fail("length out of range");
    // kMaxOpusBytes has all its 13 bits set and so serves as the mask: 0x2064 gives 100.
    const auto length =
        static_cast<std::size_t>(*header & static_cast<std::int64_t>(kMaxOpusBytes));
    if (bytes.size() - pos < length) return fail("frame runs past the packet");
    p.last = (*header & kOpusTerminator) != 0;
    p.opus.assign(bytes.begin() + pos, bytes.begin() + pos + length);
    return p;
}

}  // namespace mumble
