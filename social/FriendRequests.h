#pragma once
// The friend requests that name another account. Accepting and refusing go
// to the lobby connection from the menus and to the game connection from a
// pop-up that may come up during a match; a connection that does not exist
// sends nothing.
#include "net/FPacket.h"

class ServerLink;

namespace friendrequests {

void Accept(ServerLink& link, const FTServerCore::Guid& id, bool lobby);
// Refuses a request, or removes a friend.
void Remove(ServerLink& link, const FTServerCore::Guid& id, bool lobby);
// Into the current room, on the game connection.
void Invite(ServerLink& link, const FTServerCore::Guid& id);
// The friend's profile, on the lobby connection.
void Profile(ServerLink& link, const FTServerCore::Guid& id);

}  // namespace friendrequests
