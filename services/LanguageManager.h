#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {
class Engine;
}

namespace services {

class LanguageLabel;

// One entry of a language drop-down list.
struct LanguageOption {
    std::string name;  // the language's own name (its "IDS_LANGUAGENAME")
    std::string flag;  // sprite id "LanguageFlags/<code>"
};

// Turns text keys into the texts of the chosen language, picks that language at
// start-up, switches it at run time and masks banned words in chat text.
//
// Language files are the text resources "Language/<code>": one "KEY;text" per
// line, blank lines skipped, anything after a second ';' ignored. A line without
// ';' or a repeated key stops loading that file at that line (the entries before
// it stay) and abandons the rest of the operation that was loading it; the line
// is logged.
//
// The game manager owns the one instance; screens reach it through the manager.
class LanguageManager {
  public:
    explicit LanguageManager(engine::Engine& engine);
    ~LanguageManager();
    LanguageManager(const LanguageManager&) = delete;
    LanguageManager& operator=(const LanguageManager&) = delete;

    // Start-up: lists the languages, resolves the stored or device language,
    // loads the fallback texts, makes the language current and loads the
    // banned words. False when a load error cut it short.
    bool Start();

    // Text of `key` in the current language, else in the fallback language,
    // else the key itself.
    std::string GetText(const std::string& key) const;
    // The same with {0}, {1} ... replaced by the elements of `par`; a key that
    // neither language knows comes back unformatted.
    std::string GetText(const std::string& key, const std::vector<std::string>& par) const;

    // The language code to use for the stored preference `languagePref`
    // ("Language", or the matchmaking screen's "GameModeLanguage").
    std::string LoadLanguage(const std::string& languagePref) const;

    // Makes `lang` current (or "en-gb", or the first language, when `lang` has
    // no file), stores it, loads its texts and refreshes the active labels.
    // False when there is no language at all or the file has a load error.
    bool ChangeCurrentLanguage(const std::string& lang);
    // The drop-down form: the language at index i of `supportedLanguages`,
    // then the preferences are written. An index out of range does nothing.
    bool ChangeCurrentLanguage(int i);
    // Stores `lang` under "Language" and writes the preferences.
    void SaveLanguage(const std::string& lang);

    // `sentence` (UTF-8) with every banned word, split at single spaces, masked
    // by one '*' per character.
    std::string ClearBlackListWords(const std::string& sentence) const;

    bool IsSupported(const std::string& lang) const;

    std::vector<std::string> supportedLanguages;
    std::vector<LanguageOption> languageNames;  // parallel to supportedLanguages
    std::string currentLanguage;
    std::unordered_map<std::string, std::string> curLanguage;
    std::unordered_map<std::string, std::string> templateLanguage;
    std::string defaultLanguageTemplate = "en-gb";
    std::vector<std::string> blackList;  // lower case

  private:
    friend class LanguageLabel;
    void Register(LanguageLabel* label);
    void Unregister(LanguageLabel* label);
    void RefreshLabels();
    bool LoadDefaultLanguageTemplate();
    bool LoadBlackList();
    // Reads "Language/<code>" into `into`; false on a load error. A missing
    // file is logged and loads nothing.
    bool LoadFile(const std::string& code,
                  std::unordered_map<std::string, std::string>& into) const;
    bool IsBanned(const std::string& word) const;
    // The words of `blackList`, for a lookup per word of a sentence.
    std::unordered_set<std::string> banned_;

    engine::Engine& engine_;
    std::vector<LanguageLabel*> labels_;
};

}  // namespace services
