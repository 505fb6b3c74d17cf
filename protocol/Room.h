#pragma once
// FT_ROOM, the lobby socket: matchmaking and custom rooms. The server's answer
// names the game server under the sub-code of the room kind asked for.
#include <cstdint>
#include <string>

#include "protocol/Message.h"

namespace protocol::room {

// ---------------------------------------------------------------- client to server

// int16 option (the stake), flag voice, byte language
template <std::uint8_t Sub>
struct FindRequest {
    static constexpr std::uint8_t category = D::FT_ROOM;
    static constexpr std::uint8_t sub = Sub;
    static constexpr const char* name = Sub == D::ROOM_NORMAL ? "ROOM_NORMAL" : "ROOM_RANKED";
    static constexpr bool hasSub = true;
    std::int16_t option = 0;
    bool voice = false;
    std::uint8_t language = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt16(option);
        p.AddByte(voice ? 1 : 0);
        p.AddByte(language);
    }
    static FindRequest Read(Reader& r) {
        FindRequest m;
        m.option = r.Int16("option");
        m.voice = r.Flag("voice");
        m.language = r.Byte("language");
        return m;
    }
    bool operator==(const FindRequest&) const = default;
};
using NormalRequest = FindRequest<D::ROOM_NORMAL>;
using RankedRequest = FindRequest<D::ROOM_RANKED>;

// byte action; 1 (create): byte option, flag voice; 2 (join): str16 code
struct CustomRequest {
    PROTOCOL_MESSAGE(FT_ROOM, ROOM_CUSTOM);
    std::uint8_t action = D::ROOM_CREATE;
    std::uint8_t option = 0;
    bool voice = false;
    std::string code{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(action);
        if (action == D::ROOM_CREATE) {
            p.AddByte(option);
            p.AddByte(voice ? 1 : 0);
        } else if (action == D::ROOM_JOIN) {
            p.AddStr16(code);
        }
    }
    static CustomRequest Read(Reader& r) {
        CustomRequest m;
        m.action = r.Byte("action");
        if (m.action == D::ROOM_CREATE) {
            m.option = r.Byte("option");
            m.voice = r.Flag("voice");
        } else if (m.action == D::ROOM_JOIN) {
            m.code = r.Str16("code");
        }
        return m;
    }
    bool operator==(const CustomRequest&) const = default;
};

// byte answer (1 go back into the match, 2 stay out)
struct ContinueRequest {
    PROTOCOL_MESSAGE(FT_ROOM, ROOM_CONTINUE);
    std::uint8_t answer = 1;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(answer);
    }
    static ContinueRequest Read(Reader& r) { return {.answer = r.Byte("answer")}; }
    bool operator==(const ContinueRequest&) const = default;
};

// ---------------------------------------------------------------- server to client

// str16 host, uint16 port, [custom rooms: str16 code]
template <std::uint8_t Sub>
struct GameServer {
    static constexpr std::uint8_t category = D::FT_ROOM;
    static constexpr std::uint8_t sub = Sub;
    static constexpr const char* name = Sub == D::ROOM_NORMAL   ? "ROOM_NORMAL"
                                        : Sub == D::ROOM_RANKED ? "ROOM_RANKED"
                                                                : "ROOM_CUSTOM";
    static constexpr bool hasSub = true;
    static constexpr bool hasCode = Sub == D::ROOM_CUSTOM;
    std::string host{};
    // All 16 bits: ports above 32767 are valid.
    std::uint16_t port = 0;
    std::string code{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr16(host);
        p.AddUInt16(port);
        if constexpr (hasCode) p.AddStr16(code);
    }
    static GameServer Read(Reader& r) {
        GameServer m;
        m.host = r.Str16("host");
        m.port = r.UInt16("port");
        if constexpr (hasCode) m.code = r.Str16("code");
        return m;
    }
    bool operator==(const GameServer&) const = default;
};
using Normal = GameServer<D::ROOM_NORMAL>;
using Ranked = GameServer<D::ROOM_RANKED>;
using Custom = GameServer<D::ROOM_CUSTOM>;

// byte reason (REFUSE_*)
struct Refused {
    PROTOCOL_MESSAGE(FT_ROOM, ROOM_REFUSED);
    std::uint8_t reason = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(reason);
    }
    static Refused Read(Reader& r) { return {.reason = r.Byte("reason")}; }
    bool operator==(const Refused&) const = default;
};

// (nothing): a match the player left is still running
struct Continue {
    PROTOCOL_MESSAGE(FT_ROOM, ROOM_CONTINUE);
    void Write(FPacket& p) const { Header(p, category, sub); }
    static Continue Read(Reader&) { return {}; }
    bool operator==(const Continue&) const = default;
};

}  // namespace protocol::room
