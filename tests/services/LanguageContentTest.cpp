// The shipped language files: they load cleanly, agree with each other and
// cover every text key the client's code uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "services/LanguageManager.h"

namespace fs = std::filesystem;

namespace {

// Members are built in declaration order, so the engine must stay above the manager that is
// constructed from it. Config is static because it runs before either exists.
struct Shipped {
    Shipped() : engine(Config()), manager(engine) {}
    static engine::EngineConfig Config() {
        engine::EngineConfig c;
        c.contentDir = fs::path(QV_SOURCE_DIR) / "content";
        return c;
    }
    engine::Engine engine;
    services::LanguageManager manager;
};

// Returns a set, so order and repeats don't matter: "{1} {0} {0}" gives {0} and {1}. A translation
// may therefore move its placeholders, but not drop or add one.
std::set<std::string> Placeholders(const std::string& text) {
    static const std::regex re(R"(\{[0-9]+\})");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        found.insert(it->str());
    }
    return found;
}

}  // namespace

TEST(LanguageShipped, LoadsWithoutErrors) {
    Shipped s;
    // Created before Start so that what loading logs is captured; any captured line, whatever it
    // says, fails the test.
    engine::LogCapture log;
    ASSERT_TRUE(s.manager.Start());
    for (const auto& line : log.Lines()) ADD_FAILURE() << line;

    EXPECT_EQ(s.manager.supportedLanguages, (std::vector<std::string>{"en-gb", "tr-tr"}));
    // Fatal on a mismatch, because the next lines index both entries.
    ASSERT_EQ(s.manager.languageNames.size(), 2u);
    EXPECT_EQ(s.manager.languageNames[0].name, "English");
    EXPECT_EQ(s.manager.languageNames[1].name, "Türkçe");
    // An empty list would let the loop below pass without testing a word. Each listed word must
    // come back from the filter with nothing but asterisks left.
    EXPECT_FALSE(s.manager.blackList.empty());
    for (const auto& word : s.manager.blackList)
        EXPECT_EQ(s.manager.ClearBlackListWords(word).find_first_not_of('*'), std::string::npos)
            << word;

    ASSERT_TRUE(s.manager.ChangeCurrentLanguage("tr-tr"));
    for (const auto& line : log.Lines()) ADD_FAILURE() << line;
}

TEST(LanguageShipped, EnglishAndTurkishHaveTheSameKeysAndPlaceholders) {
    Shipped s;
    ASSERT_TRUE(s.manager.Start());
    ASSERT_TRUE(s.manager.ChangeCurrentLanguage("tr-tr"));
    const auto& en = s.manager.templateLanguage;
    const auto& tr = s.manager.curLanguage;

    for (const auto& [key, text] : en) {
        auto it = tr.find(key);
        if (it == tr.end()) {
            ADD_FAILURE() << key << " missing in tr-tr";
            continue;
        }
        EXPECT_EQ(Placeholders(text), Placeholders(it->second)) << key;
        EXPECT_FALSE(it->second.empty()) << key;
    }
    // The loop above finds only keys that Turkish lacks; this one finds those that exist in
    // Turkish alone.
    for (const auto& [key, text] : tr) {
        if (!en.count(key)) ADD_FAILURE() << key << " missing in en-gb";
    }
}

TEST(LanguageShipped, EveryKeyUsedInCodeIsInEnglish) {
    Shipped s;
    ASSERT_TRUE(s.manager.Start());
    const auto& en = s.manager.templateLanguage;

    // Matches plain text, so keys in comments count too, and a literal prefix such as "IDS_DAY_"
    // completed at run time would be looked up as it stands.
    static const std::regex re("IDS_[A-Z0-9_]+");
    std::map<std::string, std::string> missing;  // key -> first file using it
    size_t scanned = 0;
    for (const char* folder : {"session", "match", "local", "tutorial", "voice", "economy",
                               "social", "shop", "services", "app"}) {
        const fs::path root = fs::path(QV_SOURCE_DIR) / folder;
        if (!fs::is_directory(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            ++scanned;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream buf;
            buf << in.rdbuf();
            // Kept in a named string because the regex iterators point into it; a temporary would
            // be gone before the loop ran.
            const std::string code = buf.str();
            for (auto it = std::sregex_iterator(code.begin(), code.end(), re);
                 it != std::sregex_iterator(); ++it) {
                if (!en.count(it->str()))
                    missing.emplace(it->str(), fs::relative(entry.path(), QV_SOURCE_DIR).string());
            }
        }
    }
    // Absent folders are skipped silently, so without this a wrong source path would pass with
    // nothing scanned.
    EXPECT_GT(scanned, 0u);
    for (const auto& [key, file] : missing)
        ADD_FAILURE() << key << " (used in " << file << ") is not in en-gb";
}
