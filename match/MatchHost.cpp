/*
 * Forwards both text lookups to the LanguageManager that the implementing client supplies through
 * the virtual language() accessor.
 */
#include "match/MatchHost.h"

#include "services/LanguageManager.h"

namespace match {

std::string MatchHost::GetText(const std::string& key) const {
    return language().GetText(key);
}

std::string MatchHost::GetText(const std::string& key, const std::vector<std::string>& par) const {
    return language().GetText(key, par);
}

}  // namespace match
