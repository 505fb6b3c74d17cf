/*
 * Keeps the sign-in pair in the preferences; a value never saved loads as an empty string, which
 * the start-up treats as no sign-in.
 */
#include "session/Account.h"

#include "engine/Prefs.h"

namespace {
const char* const kUserID = "UserID";
const char* const kUserHash = "UserHash";
}  // namespace

void Account::SaveID(const std::string& ID, const std::string& Hash) {
    prefs_.SetString(kUserID, ID);
    prefs_.SetString(kUserHash, Hash);
    prefs_.Save();
}

void Account::LoadID(std::string& ID, std::string& Hash) const {
    ID = prefs_.GetString(kUserID, "");
    Hash = prefs_.GetString(kUserHash, "");
}
