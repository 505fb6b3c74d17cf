#pragma once
// FT_LOGIN: accounts on the lobby socket, and the opening message of a game
// socket (FT_LOGIN with its fields straight after the category).
#include <cstdint>
#include <string>

#include "protocol/Message.h"

namespace protocol::login {

// ---------------------------------------------------------------- client to server

// str16 nick, str16 deviceId, str16 reserved
struct RegisterRequest {
    PROTOCOL_MESSAGE(FT_LOGIN, LOGIN_REGISTER);
    std::string nick{};
    std::string deviceId{};
    std::string reserved{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr16(nick);
        p.AddStr16(deviceId);
        p.AddStr16(reserved);
    }
    static RegisterRequest Read(Reader& r) {
        RegisterRequest m;
        m.nick = r.Str16("nick");
        m.deviceId = r.Str16("deviceId");
        m.reserved = r.Str16("reserved");
        return m;
    }
    bool operator==(const RegisterRequest&) const = default;
};

// str16 id, str16 hash, str16 deviceId, str16 reserved, str16 deviceModel,
// str16 operatingSystem
struct SignInRequest {
    PROTOCOL_MESSAGE(FT_LOGIN, LOGIN_SIGNIN);
    std::string id{};
    std::string hash{};
    std::string deviceId{};
    std::string reserved{};
    std::string deviceModel{};
    std::string operatingSystem{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        for (const std::string* s :
             {&id, &hash, &deviceId, &reserved, &deviceModel, &operatingSystem})
            p.AddStr16(*s);
    }
    static SignInRequest Read(Reader& r) {
        SignInRequest m;
        m.id = r.Str16("id");
        m.hash = r.Str16("hash");
        m.deviceId = r.Str16("deviceId");
        m.reserved = r.Str16("reserved");
        m.deviceModel = r.Str16("deviceModel");
        m.operatingSystem = r.Str16("operatingSystem");
        return m;
    }
    bool operator==(const SignInRequest&) const = default;
};

// byte provider, str16 token
struct SocialRequest {
    PROTOCOL_MESSAGE(FT_LOGIN, LOGIN_SOCIAL);
    std::uint8_t provider = 0;
    std::string token{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(provider);
        p.AddStr16(token);
    }
    static SocialRequest Read(Reader& r) {
        SocialRequest m;
        m.provider = r.Byte("provider");
        m.token = r.Str16("token");
        return m;
    }
    bool operator==(const SocialRequest&) const = default;
};

// (no sub-code) str16 id, str16 hash, int16 coinOption: the first message on a game socket
struct GameOpen {
    PROTOCOL_MESSAGE_NO_SUB(FT_LOGIN);
    std::string id{};
    std::string hash{};
    std::int16_t coinOption = 0;

    void Write(FPacket& p) const {
        p.AddByte(category);
        p.AddStr16(id);
        p.AddStr16(hash);
        p.AddInt16(coinOption);
    }
    static GameOpen Read(Reader& r) {
        GameOpen m;
        m.id = r.Str16("id");
        m.hash = r.Str16("hash");
        m.coinOption = r.Int16("coinOption");
        return m;
    }
    bool operator==(const GameOpen&) const = default;
};

// ---------------------------------------------------------------- server to client

// byte result; result 1 (SUCCESS): str16 id, str16 hash. The social sign-in answers 2
// when no account has that social account yet.
template <std::uint8_t Sub>
struct Account {
    static constexpr std::uint8_t category = D::FT_LOGIN;
    static constexpr std::uint8_t sub = Sub;
    static constexpr const char* name =
        Sub == D::LOGIN_REGISTER ? "LOGIN_REGISTER" : "LOGIN_SOCIAL";
    static constexpr bool hasSub = true;
    std::uint8_t result = D::SUCCESS;
    std::string id{};
    std::string hash{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(result);
        if (result != D::SUCCESS) return;
        p.AddStr16(id);
        p.AddStr16(hash);
    }
    static Account Read(Reader& r) {
        Account m;
        m.result = r.Byte("result");
        if (m.result != D::SUCCESS) return m;
        m.id = r.Str16("id");
        m.hash = r.Str16("hash");
        return m;
    }
    bool operator==(const Account&) const = default;
};
using Register = Account<D::LOGIN_REGISTER>;
using Social = Account<D::LOGIN_SOCIAL>;

// byte result; result 1 (SUCCESS): int32 version (the server's)
struct SignIn {
    PROTOCOL_MESSAGE(FT_LOGIN, LOGIN_SIGNIN);
    std::uint8_t result = D::SUCCESS;
    std::int32_t version = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(result);
        if (result == D::SUCCESS) p.AddInt32(version);
    }
    static SignIn Read(Reader& r) {
        SignIn m;
        m.result = r.Byte("result");
        if (m.result == D::SUCCESS) m.version = r.Int32("version");
        return m;
    }
    bool operator==(const SignIn&) const = default;
};

}  // namespace protocol::login
