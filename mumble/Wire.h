#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The voice server's TCP stream cut into messages, its variable-length
// integers and the voice packets its tunnel carries. Pure functions and one
// state machine: the connection, the tests and the fuzz target all use them.
namespace mumble {

// The control message types by their protocol number.
enum class MessageType : std::uint16_t {
    Version = 0,
    UDPTunnel = 1,
    Authenticate = 2,
    Ping = 3,
    Reject = 4,
    ServerSync = 5,
    ChannelRemove = 6,
    ChannelState = 7,
    UserRemove = 8,
    UserState = 9,
    BanList = 10,
    TextMessage = 11,
    PermissionDenied = 12,
    ACL = 13,
    QueryUsers = 14,
    CryptSetup = 15,
    ContextActionModify = 16,
    ContextAction = 17,
    UserList = 18,
    VoiceTarget = 19,
    PermissionQuery = 20,
    CodecVersion = 21,
    UserStats = 22,
    RequestBlob = 23,
    ServerConfig = 24,
    SuggestConfig = 25,
};
constexpr std::uint16_t kLastMessageType = 25;

// The name of a known type, "unknown" otherwise (for log lines).
std::string_view TypeName(std::uint16_t type);

// Six bytes: the big-endian type, then the big-endian body length.
constexpr std::size_t kHeaderBytes = 6;
// No message this client takes is anywhere near this; the largest the server
// sends are channel descriptions and user pictures well under a megabyte.
constexpr std::uint32_t kMaxMessageBytes = 8u * 1024 * 1024;

// Appends one framed message to `out`.
void AppendFrame(std::vector<std::uint8_t>& out, MessageType type,
                 std::span<const std::uint8_t> body);

// Cuts a byte stream into messages. A message of an unknown type or longer
// than kMaxMessageBytes is skipped as its bytes arrive, with one log line, and
// the stream goes on after it: the header says where the next one begins.
// A body is grown as its bytes come in, never allocated at the claimed size.
class MessageReader {
  public:
    struct Message {
        std::uint16_t type = 0;
        std::vector<std::uint8_t> body;
    };

    // Takes every byte; finished messages are appended to `out` in order.
    void Feed(std::span<const std::uint8_t> bytes, std::vector<Message>& out);
    // Messages skipped for their type or their length.
    std::uint64_t Skipped() const { return skipped_; }
    bool MidMessage() const { return headerHave_ != 0 || inBody_; }

  private:
    std::uint8_t header_[kHeaderBytes]{};
    std::size_t headerHave_ = 0;
    bool inBody_ = false;
    bool skipping_ = false;
    std::uint16_t type_ = 0;
    std::size_t remaining_ = 0;
    std::vector<std::uint8_t> body_;
    std::uint64_t skipped_ = 0;
};

// The protocol's variable-length integers: 1 to 4 bytes for 7 to 28 bits,
// a marker byte and 4 or 8 bytes for 32 and 64 bits, a marker for "the
// inverse of the varint that follows" and single bytes for -1 to -4.
void AppendVarint(std::vector<std::uint8_t>& out, std::int64_t value);
// Reads one varint at `pos` and moves `pos` past it; nullopt (pos unchanged)
// when it runs past the end or nests one negation inside another, which no
// encoder writes.
std::optional<std::int64_t> ReadVarint(std::span<const std::uint8_t> bytes, std::size_t& pos);

// Voice packet codecs (the top three bits of the header byte).
enum class VoiceCodec : std::uint8_t { CeltAlpha = 0, Ping = 1, Speex = 2, CeltBeta = 3, Opus = 4 };
// The target in the low five bits: 0 talks into one's own channel, 1 to 30
// are targets set up with VoiceTarget, 31 is the server's loopback.
constexpr std::uint8_t kTargetNormal = 0;
constexpr std::uint8_t kTargetLoopback = 31;
// The Opus length field keeps 13 bits for the length and one for "last frame
// of this transmission".
constexpr std::size_t kMaxOpusBytes = 0x1FFF;
constexpr std::int64_t kOpusTerminator = 0x2000;

// One Opus frame in the tunnel's (legacy) voice format. From the server the
// packet names its speaker's session after the header; to the server it
// does not.
struct VoicePacket {
    std::uint8_t target = kTargetNormal;
    std::uint32_t session = 0;
    std::int64_t sequence = 0;
    std::vector<std::uint8_t> opus;
    bool last = false;
};

enum class Direction { ToServer, FromServer };

// Nullopt when the packet cannot be written: a target above 31, a negative
// sequence, or an Opus frame longer than the length field holds.
std::optional<std::vector<std::uint8_t>> EncodeVoice(const VoicePacket& packet, Direction dir);
// A voice-channel ping (the codec field says Ping) carrying `timestamp`.
// Sent through the tunnel it tells the server to send our voice through the
// tunnel too: until it has seen one, it sends voice by datagram.
std::vector<std::uint8_t> EncodeVoicePing(std::int64_t timestamp);

// Nullopt, with the reason in `why`, for a packet that is truncated, names a
// codec other than Opus, a session out of range, a negative sequence or a
// length past its end. Bytes after the frame (the speaker's position) are
// ignored.
std::optional<VoicePacket> DecodeVoice(std::span<const std::uint8_t> bytes, Direction dir,
                                       std::string* why = nullptr);

}  // namespace mumble
