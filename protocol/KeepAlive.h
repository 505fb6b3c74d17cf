#pragma once
// FT_ALIVETIMER, both sockets: the single category byte that tells the peer
// the connection is still there.
#include "protocol/Message.h"

namespace protocol::keepalive {

// (no sub-code, nothing)
struct KeepAlive {
    PROTOCOL_MESSAGE_NO_SUB(FT_ALIVETIMER);

    void Write(FPacket& p) const { p.AddByte(category); }
    static KeepAlive Read(Reader&) { return {}; }
    bool operator==(const KeepAlive&) const = default;
};

}  // namespace protocol::keepalive
