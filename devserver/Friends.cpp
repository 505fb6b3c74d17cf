// Friends, on either socket: the list, requests, invitations and profiles.
#include "devserver/Nick.h"
#include "devserver/ServerImpl.h"
#include "net/Define.h"
#include "protocol/Notice.h"

namespace devserver {

namespace D = FTServerCore::Define;
using FTServerCore::Guid;
namespace friends = protocol::friends;
namespace notice = protocol::notice;

namespace {

Guid IdOf(const std::string& account) {
    // Text that does not parse as a Guid gives a default one instead of an error.
    auto g = Guid::Parse(account);
    return g ? *g : Guid{};
}

}  // namespace

const Table& Server::Impl::FriendTable() {
    static const Table t = [] {
        Table t = NewTable("FT_FRIEND");
        OnConn<friends::ListRequest>(t);
        OnConn<friends::AcceptRequest>(t);
        OnConn<friends::RemoveRequest>(t);
        OnConn<friends::InviteRequest>(t);
        OnConn<friends::AddRequest>(t);
        OnConn<friends::ProfileRequest>(t);
        return t;
    }();
    return t;
}

// A player sitting in a room that waits for its match is at the table too,
// though the client left the lobby for it: a friend sees them in a match.
int Server::Impl::FriendStatus(const std::string& id) {
    // Matches and rooms are looked up before the lobby, so an account found in both shows 2. The
    // lobby alone gives 1, and neither gives 0.
    if (playingIn.count(id)) return 2;
    for (const auto& [rid, room] : rooms)
        for (const Seat& s : room->seats)
            if (s.used && !s.bot && !s.gone && s.connId != 0 && s.account == id) return 2;
    if (lobbyOf.count(id)) return 1;
    return 0;
}

std::vector<friends::Entry> Server::Impl::FriendEntries(const std::string& id) {
    auto list = store.Friends(id);
    // A longer list is cut to its first 255 entries in the answer only; the store is not touched.
    if (list.size() > 255) list.resize(255);
    std::vector<friends::Entry> entries;
    entries.reserve(list.size());
    for (const auto& fr : list) {
        // A request this account has yet to answer goes out as status 3, whatever its sender is
        // doing at the moment.
        entries.push_back(
            {.id = IdOf(fr.id),
             .nick = NickLong(fr.nick, fr.nickQueue),
             .status = static_cast<std::uint8_t>(fr.pendingFromThem ? 3 : FriendStatus(fr.id))});
    }
    return entries;
}

void Server::Impl::On(Conn& c, const friends::ListRequest&) {
    Send(c, friends::List{.friends = FriendEntries(c.account)});
}

void Server::Impl::On(Conn& c, const friends::AcceptRequest& m) {
    Transaction tx(store);
    if (!tx.Begun()) {
        LogLimited("storage", "friend accept not stored: " + store.Error());
    } else if (!store.AcceptRequest(m.id.ToString(), c.account)) {
        // Without a request to accept, the handler stops here: nothing is committed and no list
        // goes out. The storage failures on either side of this branch do go on to send the list.
        Log("friend accept ignored: no request");
        return;
    } else if (!tx.Commit()) {
        LogLimited("storage", "friend accept not stored: " + store.Error());
    }
    // The list as stored, whichever way it went.
    if (c.kind == ConnKind::Lobby)
        Send(c, protocol::lobby::Friends{.friends = FriendEntries(c.account)});
}

void Server::Impl::On(Conn& c, const friends::RemoveRequest& m) {
    Transaction tx(store);
    // When RemoveFriend returns false the commit is skipped, and the lobby still gets the list as
    // it stands in the store.
    if (tx.Begun() && store.RemoveFriend(c.account, m.id.ToString()) && !tx.Commit())
        LogLimited("storage", "friend removal not stored: " + store.Error());
    if (!tx.Begun()) LogLimited("storage", "friend removal not stored: " + store.Error());
    if (c.kind == ConnKind::Lobby)
        Send(c, protocol::lobby::Friends{.friends = FriendEntries(c.account)});
}

// From a custom room: the friend's lobby connection hears of it.
void Server::Impl::On(Conn& c, const friends::InviteRequest& m) {
    const std::string other = m.id.ToString();
    Room* room = RoomOf(c);
    // Only friends can be invited, and only into a custom room, since that is the type a player
    // can join by code. The inviter gets no answer when this fails; it is only logged.
    if (!room || room->type != D::ROOM_CUSTOM || !store.AreFriends(c.account, other)) {
        LogLimited("invitation", "invitation refused: not a friend, or not from a custom room");
        return;
    }
    auto l = lobbyOf.find(other);
    auto me = store.Load(c.account);
    // The invitation travels over the friend's lobby connection, so without one there is nowhere
    // to send it. It is not kept for later.
    if (l == lobbyOf.end() || !me) {
        LogLimited("invitation", "invitation not sent: the friend is not in the lobby");
        return;
    }
    SendTo(l->second, protocol::Encode(friends::Invite{.nick = NickLong(me->nick, me->nickQueue),
                                                       .code = room->code}));
}

// From a room: befriend the player in that seat.
void Server::Impl::On(Conn& c, const friends::AddRequest& m) {
    const std::string& me = c.account;
    Room* room = RoomOf(c);
    if (!room) return;
    const Seat& s = room->seats[m.seat];
    // Bots, empty seats and the player's own seat cannot be befriended, and neither a friendship
    // nor a request already made is stored twice.
    if (!s.used || s.bot || s.account == me || store.AreFriends(me, s.account) ||
        store.HasRequest(me, s.account)) {
        Send(c, notice::FriendAddFail{});
        return;
    }
    Transaction tx(store);
    // The three steps run in order and stop at the first that fails, so success is reported only
    // once the request is committed.
    if (!tx.Begun() || !store.AddRequest(me, s.account) || !tx.Commit()) {
        LogLimited("storage", "friend request not stored: " + store.Error());
        Send(c, notice::FriendAddFail{});
        return;
    }
    Send(c, notice::FriendAddSuccess{});
    auto meAcc = store.Load(me);
    // The other player is told at once only while their seat has a connection; otherwise the
    // stored request is all that is left for them.
    if (s.connId && meAcc) {
        SendTo(s.connId, protocol::Encode(friends::Add{
                             .id = IdOf(me), .nick = NickLong(meAcc->nick, meAcc->nickQueue)}));
    }
}

void Server::Impl::On(Conn& c, const friends::ProfileRequest& m) {
    auto o = store.Load(m.id.ToString());
    // An account that cannot be loaded gets no reply at all.
    if (!o) return;
    friends::Profile p;
    p.nick = o->nick;
    p.nickQueue = o->nickQueue;
    p.mask = static_cast<std::uint8_t>(o->mask);
    p.frame = static_cast<std::uint8_t>(o->frame);
    p.background = static_cast<std::uint8_t>(o->background);
    p.showRank = o->showRank ? 1 : 0;
    p.rank = static_cast<std::uint8_t>(RankOf(o->rating));
    p.level = o->level;
    p.exp = o->exp;
    p.levelExp = LevelExp(o->level);
    p.bestRole = static_cast<std::uint8_t>(o->mostPlayed);
    // The ratio is in thousandths, rounded down: 7 wins in 12 matches give 7000 / 12 = 583. An
    // account without matches shows 0 and avoids a division by zero.
    p.winRatio = static_cast<std::int16_t>(o->matches > 0 ? o->wins * 1000 / o->matches : 0);
    p.about = o->about;
    Send(c, p);
}

}  // namespace devserver
