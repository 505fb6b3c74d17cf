// Arbitrary bytes as the voice server's TLS stream, through the connection's
// framing and dispatch without a socket: the first byte says whether the
// login has already ended and how the rest is cut into reads. The same bytes
// are read as voice packets in both directions and as a run of varints; a
// packet that decodes must encode back to one that decodes the same.
// Nothing may crash, hang, read out of bounds or allocate what a header
// claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "mumble/Connection.h"
#include "mumble/Mumble.pb.h"

namespace {

void VoiceBothWays(std::span<const std::uint8_t> bytes) {
    for (auto dir : {mumble::Direction::ToServer, mumble::Direction::FromServer}) {
        const auto p = mumble::DecodeVoice(bytes, dir);
        if (!p) continue;
        const auto again = mumble::EncodeVoice(*p, dir);
        if (!again) std::abort();
        const auto q = mumble::DecodeVoice(*again, dir);
        if (!q || q->opus != p->opus || q->sequence != p->sequence || q->session != p->session ||
            q->target != p->target || q->last != p->last)
            std::abort();
    }
}

void Varints(std::span<const std::uint8_t> bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t before = pos;
        const auto v = mumble::ReadVarint(bytes, pos);
        if (!v) {
            if (pos != before) std::abort();
            ++pos;
            continue;
        }
        std::vector<std::uint8_t> out;
        mumble::AppendVarint(out, *v);
        std::size_t back = 0;
        if (mumble::ReadVarint(out, back) != v || back != out.size()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::SetLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    static mumble::Connection c(
        mumble::Options{"127.0.0.1", 1, "fuzz", "pw", {}, "", "", "", 10, 15, 30});
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    c.AssumeLoggingIn(0);
    if (mode & 0x80) {
        qvmumble::ServerSync s;
        s.set_session(1);
        std::vector<std::uint8_t> sync;
        const std::string body = s.SerializeAsString();
        mumble::AppendFrame(
            sync, mumble::MessageType::ServerSync,
            std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
        c.Receive(sync, 0);
    }
    const std::size_t chunk = (mode & 0x7F) + 1;
    for (std::size_t at = 0; at < rest.size(); at += chunk)
        c.Receive(rest.subspan(at, std::min(chunk, rest.size() - at)), 0);
    while (c.NextEvent()) {
    }
    // What the model now holds is used as a client would use it.
    for (const auto& [session, user] : c.Users()) (void)c.MoveUser(session, user.channel);
    for (const auto& [id, channel] : c.Channels())
        (void)c.FindChannel(channel.parent, channel.name);
    VoiceBothWays(rest);
    Varints(rest);
    return 0;
}
