#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "session/EmoteBar.h"
#include "session/Friend.h"
#include "session/PlayerProfile.h"

namespace engine {
class Prefs;
}

// Who the player is: the profile the lobby sends, the friends, the linked
// social accounts, the saved sign-in and the in-match emote bar, plus what
// the player asked the lobby for last.
class Account {
  public:
    explicit Account(engine::Prefs& prefs) : prefs_(prefs) {}

    // The saved sign-in (the "UserID" and "UserHash" preferences); both are
    // written to disk at once.
    void SaveID(const std::string& ID, const std::string& Hash);
    void LoadID(std::string& ID, std::string& Hash) const;

    PlayerProfile profile;
    std::vector<Friend> Friends;
    // Linked social accounts: SocialProvider value -> what the server shows for it.
    std::map<uint8_t, std::string> linkedAccounts;
    EmoteBar emotesInGame{};
    int16_t LastSelectedCoin = 0;  // option of the last normal or ranked request
    std::string temppw;            // code of the custom room being entered

  private:
    engine::Prefs& prefs_;
};
