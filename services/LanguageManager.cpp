/*
 * Loads texts from files of "key;text" lines into two maps, one for the chosen language and one
 * for the template that lookups fall back on, and masks banned words in sentences. Start has to
 * run first: it lists the language files, and choosing a language is checked against that list. A
 * language change stores the choice, refills the current map and then refreshes the registered
 * labels that are active. Lookups and word checks only read what was loaded.
 */
#include "services/LanguageManager.h"

#include <algorithm>
#include <string_view>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "services/LanguageLabel.h"
#include "services/TextCase.h"

namespace services {
namespace {

constexpr const char* kLanguagePref = "Language";
constexpr const char* kLanguageFolder = "Language";
constexpr const char* kLanguageNameKey = "IDS_LANGUAGENAME";

// An empty line counts as blank too, since nothing is found in it. '\n' is not in the set because
// the text is already split at it.
bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

// Calls fn(lineNumber, line) for every line that is not blank, without the
// '\r' of files saved with Windows line ends; stops when fn returns false.
// Returns whether every line was visited.
template <typename Fn>
bool ForEachLine(std::string_view text, Fn&& fn) {
    // A byte-order mark would otherwise become part of the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Blank lines are counted although they are skipped, so the numbers in the log match those of
    // a text editor.
    size_t number = 0;
    while (!text.empty()) {
        ++number;
        // A last line without '\n' gives npos: substr then takes the whole remainder, and the text
        // is emptied to end the loop.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (IsBlank(line)) continue;
        if (!fn(number, line)) return false;
    }
    return true;
}

// The code a device language maps to. Spanish speakers get Portuguese: the
// nearest language the game ships.
std::string CodeForSystemLanguage(const std::string& system) {
    // Names are matched exactly, case included. Any other name, an empty one too, gives en-gb.
    if (system == "Belarusian" || system == "Russian" || system == "Ukrainian") return "ru-ru";
    if (system == "Dutch") return "nl-nl";
    if (system == "French") return "fr-fr";
    if (system == "German") return "de-de";
    if (system == "Portuguese" || system == "Spanish") return "pt-br";
    if (system == "Turkish") return "tr-tr";
    return "en-gb";
}

}  // namespace

LanguageManager::LanguageManager(engine::Engine& engine) : engine_(engine) {}

// Labels are not owned here and may outlive the manager, so their pointers back to it are cleared.
LanguageManager::~LanguageManager() {
    for (LanguageLabel* label : labels_) label->manager_ = nullptr;
}

// Returns false when a text file in use is malformed or there is no language at all. A missing
// file is not a failure.
bool LanguageManager::Start() {
    supportedLanguages.clear();
    languageNames.clear();
    for (const std::string& code : engine_.resources().ListTexts(kLanguageFolder)) {
        supportedLanguages.push_back(code);
        // The code stands in for a missing name so that the drop-down options
        // stay parallel to supportedLanguages.
        LanguageOption option{code, "LanguageFlags/" + code};
        // Only the name is wanted here, so reading stops at the first line with its key.
        // "IDS_LANGUAGENAME;Deutsch;x" gives "Deutsch": the text ends at the second ';' if there
        // is one.
        if (auto text = engine_.resources().ReadText(std::string(kLanguageFolder) + "/" + code)) {
            ForEachLine(*text, [&](size_t, std::string_view line) {
                const size_t semi = line.find(';');
                if (semi == std::string_view::npos || line.substr(0, semi) != kLanguageNameKey)
                    return true;
                std::string_view rest = line.substr(semi + 1);
                option.name = std::string(rest.substr(0, rest.find(';')));
                return false;
            });
        }
        languageNames.push_back(std::move(option));
    }

    // Needs the list filled above. The template is loaded before the language is changed, so the
    // fallback texts are in place when the labels refresh.
    const std::string lang = LoadLanguage(kLanguagePref);
    if (!LoadDefaultLanguageTemplate()) return false;
    if (!ChangeCurrentLanguage(lang)) return false;
    return LoadBlackList();
}

bool LanguageManager::LoadDefaultLanguageTemplate() {
    templateLanguage.clear();
    return LoadFile(defaultLanguageTemplate, templateLanguage);
}

bool LanguageManager::LoadBlackList() {
    blackList.clear();
    banned_.clear();
    auto text = engine_.resources().ReadText("BlackList");
    if (!text) {
        engine::Log("LanguageManager: BlackList not found, no words are banned");
        return true;
    }
    // A line that is not blank holds something other than spaces and tabs, so both searches
    // succeed. Words are stored in lower case because IsBanned looks them up that way.
    ForEachLine(*text, [&](size_t, std::string_view line) {
        const size_t first = line.find_first_not_of(" \t");
        const size_t last = line.find_last_not_of(" \t");
        blackList.push_back(Utf8ToLower(line.substr(first, last - first + 1)));
        banned_.insert(blackList.back());
        return true;
    });
    return true;
}

// Adds to `into` without clearing it, so callers empty it first. On a malformed line it returns
// false, and the entries read before that line stay.
bool LanguageManager::LoadFile(const std::string& code,
                               std::unordered_map<std::string, std::string>& into) const {
    const std::string name = std::string(kLanguageFolder) + "/" + code;
    auto text = engine_.resources().ReadText(name);
    if (!text) {
        // Not a load error: the texts of that file are simply absent and
        // GetText falls back as it does for any missing key.
        engine::Log("LanguageManager: {} not found", name);
        return true;
    }
    return ForEachLine(*text, [&](size_t number, std::string_view line) {
        const size_t semi = line.find(';');
        if (semi == std::string_view::npos) {
            engine::Log("LanguageManager: {} line {}: no ';', loading stopped", name, number);
            return false;
        }
        std::string_view rest = line.substr(semi + 1);
        std::string key(line.substr(0, semi));
        // emplace never overwrites: on a repeated key the first text is kept and loading ends.
        if (!into.emplace(key, std::string(rest.substr(0, rest.find(';')))).second) {
            engine::Log("LanguageManager: {} line {}: key {} repeated, loading stopped", name,
                        number, key);
            return false;
        }
        return true;
    });
}

// The current language wins, then the template, then the key itself. A key present with an empty
// text counts as found and gives an empty string.
std::string LanguageManager::GetText(const std::string& key) const {
    if (auto it = curLanguage.find(key); it != curLanguage.end()) return it->second;
    if (auto it = templateLanguage.find(key); it != templateLanguage.end()) return it->second;
    return key;
}

// With the single parameter "Ann", "{0} votes for {1}" becomes "Ann votes for {1}".
std::string LanguageManager::GetText(const std::string& key,
                                     const std::vector<std::string>& par) const {
    const std::string* text = nullptr;
    if (auto it = curLanguage.find(key); it != curLanguage.end()) {
        text = &it->second;
    } else if (auto it2 = templateLanguage.find(key); it2 != templateLanguage.end()) {
        text = &it2->second;
    } else {
        return key;
    }
    // {n} with n naming a parameter is replaced; anything else, a placeholder
    // without a parameter included, stays as written rather than failing the
    // whole text.
    std::string out;
    out.reserve(text->size());
    for (size_t i = 0; i < text->size();) {
        if ((*text)[i] == '{') {
            size_t j = i + 1;
            size_t index = 0;
            // At most three digits are read, which keeps index below 1000 and clear of overflow.
            // "{007}" names parameter 7, while "{0007}" stays as written because its fourth digit
            // is not '}'.
            while (j < text->size() && j - i <= 3 && (*text)[j] >= '0' && (*text)[j] <= '9') {
                index = index * 10 + static_cast<size_t>((*text)[j] - '0');
                ++j;
            }
            if (j > i + 1 && j < text->size() && (*text)[j] == '}' && index < par.size()) {
                // The scan resumes after the '}', so braces inside a parameter are not expanded in
                // turn.
                out += par[index];
                i = j + 1;
                continue;
            }
        }
        out += (*text)[i];
        ++i;
    }
    return out;
}

bool LanguageManager::IsSupported(const std::string& lang) const {
    return std::find(supportedLanguages.begin(), supportedLanguages.end(), lang) !=
           supportedLanguages.end();
}

// The stored choice comes first, then the device language, then the default. The default is
// returned unchecked, as ChangeCurrentLanguage has its own fallbacks.
std::string LanguageManager::LoadLanguage(const std::string& languagePref) const {
    const std::string stored = engine_.prefs().GetString(languagePref, "None");
    if (IsSupported(stored)) return stored;
    const std::string mapped = CodeForSystemLanguage(engine_.platform().SystemLanguage());
    if (IsSupported(mapped)) return mapped;
    return defaultLanguageTemplate;
}

// An unsupported code falls back to the default and then to the first language listed, so
// currentLanguage can differ from `lang`. Only an empty list leaves it unchanged.
bool LanguageManager::ChangeCurrentLanguage(const std::string& lang) {
    if (IsSupported(lang)) {
        currentLanguage = lang;
    } else if (IsSupported(defaultLanguageTemplate)) {
        currentLanguage = defaultLanguageTemplate;
    } else if (!supportedLanguages.empty()) {
        currentLanguage = supportedLanguages.front();
    } else {
        engine::Log("LanguageManager: no language files, cannot choose a language");
        return false;
    }
    SaveLanguage(currentLanguage);
    // Without this, keys left from the previous language would count as repeated and stop the
    // load.
    curLanguage.clear();
    if (!LoadFile(currentLanguage, curLanguage)) return false;
    RefreshLabels();
    return true;
}

// `i` is a position in supportedLanguages, and so in languageNames, which runs parallel to it.
bool LanguageManager::ChangeCurrentLanguage(int i) {
    if (i < 0 || static_cast<size_t>(i) >= supportedLanguages.size()) return false;
    const std::string lang = supportedLanguages[static_cast<size_t>(i)];
    if (!ChangeCurrentLanguage(lang)) return false;
    engine_.prefs().Save();
    return true;
}

void LanguageManager::SaveLanguage(const std::string& lang) {
    engine_.prefs().SetString(kLanguagePref, lang);
    engine_.prefs().Save();
}

bool LanguageManager::IsBanned(const std::string& word) const {
    // Both readings of the capital I, so that "SİK" and "SIK" both find "sik"
    // and an English "BAD" still finds "bad".
    const std::string plain = Utf8ToLower(word);
    if (banned_.contains(plain)) return true;
    // The second reading differs only for a plain 'I', so other words need one lookup.
    if (word.find('I') == std::string::npos) return false;
    return banned_.contains(Utf8ToLower(word, true));
}

// Words are split at spaces alone, so "bad," is looked up with its comma. Every space is kept:
// with "bad" banned, "a  bad b" becomes "a  *** b".
std::string LanguageManager::ClearBlackListWords(const std::string& sentence) const {
    std::string out;
    out.reserve(sentence.size());
    size_t start = 0;
    while (true) {
        const size_t end = sentence.find(' ', start);
        const std::string word =
            sentence.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!word.empty() && IsBanned(word)) {
            // size() would count bytes, and "SİK" takes four of them.
            out.append(Utf8Length(word), '*');
        } else {
            out += word;
        }
        // Leaving before the space is added keeps the output from gaining one at the end.
        if (end == std::string::npos) break;
        out += ' ';
        start = end + 1;
    }
    return out;
}

void LanguageManager::Register(LanguageLabel* label) {
    labels_.push_back(label);
}

// Removes every entry of this label and does nothing when it was not registered.
void LanguageManager::Unregister(LanguageLabel* label) {
    labels_.erase(std::remove(labels_.begin(), labels_.end(), label), labels_.end());
}

// Inactive labels can be skipped because they fill themselves when enabled. Refresh must not
// register or unregister labels, since that would change the list during the loop.
void LanguageManager::RefreshLabels() {
    for (LanguageLabel* label : labels_) {
        if (label->ActiveInTree()) label->Refresh();
    }
}

}  // namespace services
