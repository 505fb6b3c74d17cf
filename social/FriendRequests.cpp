/*
 * Turns each friend request into one encoded packet and hands it to the server link. Accepting and
 * removing go through Send, where the caller picks the connection; an invitation is tied to the
 * game connection and a profile request to the lobby.
 */
#include "social/FriendRequests.h"

#include "protocol/Friend.h"
#include "session/ServerLink.h"

namespace friends = protocol::friends;

namespace friendrequests {

namespace {
void Send(ServerLink& link, const FTServerCore::FPacket& p, bool lobby) {
    if (lobby)
        link.SendLobby(p);
    else
        link.SendGame(p);
}
}  // namespace

void Accept(ServerLink& link, const FTServerCore::Guid& id, bool lobby) {
    Send(link, protocol::Encode(friends::AcceptRequest{.id = id}), lobby);
}

void Remove(ServerLink& link, const FTServerCore::Guid& id, bool lobby) {
    Send(link, protocol::Encode(friends::RemoveRequest{.id = id}), lobby);
}

void Invite(ServerLink& link, const FTServerCore::Guid& id) {
    link.SendGame(protocol::Encode(friends::InviteRequest{.id = id}));
}

void Profile(ServerLink& link, const FTServerCore::Guid& id) {
    link.SendLobby(protocol::Encode(friends::ProfileRequest{.id = id}));
}

}  // namespace friendrequests
