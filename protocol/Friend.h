#pragma once
// FT_FRIEND: friend requests, invitations and profiles, on either socket. The
// friend list travels the same way in LOBBY_FRIENDS.
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Message.h"

namespace protocol::friends {

// guid id, str16 nick, byte status (0 offline, 1 online, 2 in a match, 3 asks to be a friend)
struct Entry {
    Guid id{};
    std::string nick{};
    std::uint8_t status = 0;
    bool operator==(const Entry&) const = default;
};

// The smallest entry: the id, an empty nick's length and the status.
inline constexpr std::size_t kEntryBytes = 16 + 2 + 1;

inline void WriteEntries(FPacket& p, const std::vector<Entry>& list) {
    p.AddByte(static_cast<std::uint8_t>(list.size()));
    for (const Entry& e : list) {
        p.AddGuid(e.id);
        p.AddStr16(e.nick);
        p.AddByte(e.status);
    }
}

inline std::vector<Entry> ReadEntries(Reader& r) {
    std::vector<Entry> list(r.Count8("count", kEntryBytes));
    for (Entry& e : list) {
        e.id = r.Id("id");
        e.nick = r.Str16("nick");
        e.status = r.Byte("status");
    }
    return list;
}

// ---------------------------------------------------------------- server to client

// byte count, count x (guid id, str16 nick, byte status)
struct List {
    PROTOCOL_MESSAGE(FT_FRIEND, FRIEND_LIST);
    std::vector<Entry> friends{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        WriteEntries(p, friends);
    }
    static List Read(Reader& r) { return {.friends = ReadEntries(r)}; }
    bool operator==(const List&) const = default;
};

// str16 nick (the inviter's long nick), str16 code (the room)
struct Invite {
    PROTOCOL_MESSAGE(FT_FRIEND, FRIEND_INVITE);
    std::string nick{};
    std::string code{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr16(nick);
        p.AddStr16(code);
    }
    static Invite Read(Reader& r) {
        Invite m;
        m.nick = r.Str16("nick");
        m.code = r.Str16("code");
        return m;
    }
    bool operator==(const Invite&) const = default;
};

// guid id, str16 nick (who asks to be a friend)
struct Add {
    PROTOCOL_MESSAGE(FT_FRIEND, FRIEND_ADD);
    Guid id{};
    std::string nick{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddGuid(id);
        p.AddStr16(nick);
    }
    static Add Read(Reader& r) {
        Add m;
        m.id = r.Id("id");
        m.nick = r.Str16("nick");
        return m;
    }
    bool operator==(const Add&) const = default;
};

// str16 nick, int32 nickQueue, byte mask, byte frame, byte background, byte showRank;
// showRank not 0: byte rank, else int32 level, int32 exp, int32 levelExp; byte bestRole,
// int16 winRatio, str16 about
struct Profile {
    PROTOCOL_MESSAGE(FT_FRIEND, FRIEND_PROFILE);
    std::string nick{};
    std::int32_t nickQueue = 0;
    std::uint8_t mask = 0, frame = 0, background = 0;
    std::uint8_t showRank = 0;
    std::uint8_t rank = 0;
    std::int32_t level = 0, exp = 0, levelExp = 0;
    std::uint8_t bestRole = 0;
    std::int16_t winRatio = 0;
    std::string about{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr16(nick);
        p.AddInt32(nickQueue);
        p.AddByte(mask);
        p.AddByte(frame);
        p.AddByte(background);
        p.AddByte(showRank);
        if (showRank != 0) {
            p.AddByte(rank);
        } else {
            p.AddInt32(level);
            p.AddInt32(exp);
            p.AddInt32(levelExp);
        }
        p.AddByte(bestRole);
        p.AddInt16(winRatio);
        p.AddStr16(about);
    }
    static Profile Read(Reader& r) {
        Profile m;
        m.nick = r.Str16("nick");
        m.nickQueue = r.Int32("nickQueue");
        m.mask = r.Byte("mask");
        m.frame = r.Byte("frame");
        m.background = r.Byte("background");
        m.showRank = r.Byte("showRank");
        if (m.showRank != 0) {
            m.rank = r.Byte("rank");
        } else {
            m.level = r.Int32("level");
            m.exp = r.Int32("exp");
            m.levelExp = r.Int32("levelExp");
        }
        m.bestRole = r.Byte("bestRole");
        m.winRatio = r.Int16("winRatio");
        m.about = r.Str16("about");
        return m;
    }
    bool operator==(const Profile&) const = default;
};

// ---------------------------------------------------------------- client to server

// (nothing): the list for the invitation pop-up, on the game socket
struct ListRequest {
    PROTOCOL_MESSAGE(FT_FRIEND, FRIEND_LIST);
    void Write(FPacket& p) const { Header(p, category, sub); }
    static ListRequest Read(Reader&) { return {}; }
    bool operator==(const ListRequest&) const = default;
};

// guid id: the requests that name another account
template <std::uint8_t Sub>
struct IdRequest {
    static constexpr std::uint8_t category = D::FT_FRIEND;
    static constexpr std::uint8_t sub = Sub;
    static constexpr const char* name = Sub == D::FRIEND_ACCEPT   ? "FRIEND_ACCEPT"
                                        : Sub == D::FRIEND_REMOVE ? "FRIEND_REMOVE"
                                        : Sub == D::FRIEND_INVITE ? "FRIEND_INVITE"
                                                                  : "FRIEND_PROFILE";
    static constexpr bool hasSub = true;
    Guid id{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddGuid(id);
    }
    static IdRequest Read(Reader& r) { return {.id = r.Id("id")}; }
    bool operator==(const IdRequest&) const = default;
};
using AcceptRequest = IdRequest<D::FRIEND_ACCEPT>;
using RemoveRequest = IdRequest<D::FRIEND_REMOVE>;
using InviteRequest = IdRequest<D::FRIEND_INVITE>;
using ProfileRequest = IdRequest<D::FRIEND_PROFILE>;

// seat: befriend the player in that seat of the current match
struct AddRequest {
    PROTOCOL_MESSAGE(FT_FRIEND, FRIEND_ADD);
    std::uint8_t seat = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(seat);
    }
    static AddRequest Read(Reader& r) { return {.seat = r.Seat("seat")}; }
    bool operator==(const AddRequest&) const = default;
};

}  // namespace protocol::friends
