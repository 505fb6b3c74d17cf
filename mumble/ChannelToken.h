#pragma once
#include <string>
#include <string_view>

namespace mumble {

// The access token a player presents to the voice server for one room
// channel: HMAC-SHA256 of the channel's name under the player's account
// secret, in lower-case hex. The game server, which sees the secret when the
// player sits down, lists the tokens of those allowed in a channel in its
// access rules; a client can make its own token and nobody else's. A secret,
// like the one it comes from: never logged.
std::string ChannelToken(std::string_view accountSecret, std::string_view channel);

}  // namespace mumble
