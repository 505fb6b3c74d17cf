/*
 * Builds and parses the notices sent to a client, each a struct whose Write puts category and
 * sub-code first and then its fields. Read begins after those two bytes, which Decode or a Table
 * has already consumed, and must take the fields in the order Write appended them. Notices without
 * fields share one template that differs by sub-code, while the others carry length-prefixed texts
 * or a 64-bit time.
 */
#pragma once
// FT_NOTICE, server to client: a text for the notice pop-up.
#include <cstdint>
#include <string>

#include "protocol/Message.h"

namespace protocol::notice {

// (nothing): the notices whose text the client holds itself
template <std::uint8_t Sub>
struct Fixed {
    static constexpr std::uint8_t category = D::FT_NOTICE;
    static constexpr std::uint8_t sub = Sub;
    // A sub-code outside this chain still compiles but is named "FT_NOTICE", so a new alias needs
    // its own branch to be told apart by name.
    static constexpr const char* name = Sub == D::NOTICE_REPORTFAIL      ? "NOTICE_REPORTFAIL"
                                        : Sub == D::NOTICE_REPORTSUCCESS ? "NOTICE_REPORTSUCCESS"
                                        : Sub == D::NOTICE_FRIENDADDFAIL ? "NOTICE_FRIENDADDFAIL"
                                        : Sub == D::NOTICE_FRIENDADDSUCCESS
                                            ? "NOTICE_FRIENDADDSUCCESS"
                                        : Sub == D::NOTICE_BANDEVICE ? "NOTICE_BANDEVICE"
                                                                     : "FT_NOTICE";
    static constexpr bool hasSub = true;

    void Write(FPacket& p) const { Header(p, category, sub); }
    // Takes no bytes from the reader, so it cannot fail on a short message.
    static Fixed Read(Reader&) { return {}; }
    bool operator==(const Fixed&) const = default;
};
using ReportFail = Fixed<D::NOTICE_REPORTFAIL>;
using ReportSuccess = Fixed<D::NOTICE_REPORTSUCCESS>;
using FriendAddFail = Fixed<D::NOTICE_FRIENDADDFAIL>;
using FriendAddSuccess = Fixed<D::NOTICE_FRIENDADDSUCCESS>;
using BanDevice = Fixed<D::NOTICE_BANDEVICE>;

// str8 text, str8 turkish (shown when the client speaks Turkish)
struct CustomLanguage {
    PROTOCOL_MESSAGE(FT_NOTICE, NOTICE_CUSTOMLANGUAGE);
    std::string text{};
    std::string turkish{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr8(text);
        p.AddStr8(turkish);
    }
    static CustomLanguage Read(Reader& r) {
        CustomLanguage m;
        m.text = r.Str8("text");
        // Both fields have the same wire form, so reading them in the other order would still
        // succeed and silently swap the two languages.
        m.turkish = r.Str8("turkish");
        return m;
    }
    bool operator==(const CustomLanguage&) const = default;
};

// str8 text
struct Custom {
    PROTOCOL_MESSAGE(FT_NOTICE, NOTICE_CUSTOM);
    std::string text{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr8(text);
    }
    static Custom Read(Reader& r) { return {.text = r.Str8("text")}; }
    bool operator==(const Custom&) const = default;
};

// int64 until (the end of the ban in 100-nanosecond ticks since 0001-01-01)
struct BanUser {
    PROTOCOL_MESSAGE(FT_NOTICE, NOTICE_BANUSER);
    std::int64_t until = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt64(until);
    }
    // Needs eight bytes; a shorter message throws a ReadError naming "until".
    static BanUser Read(Reader& r) { return {.until = r.Int64("until")}; }
    bool operator==(const BanUser&) const = default;
};

}  // namespace protocol::notice
