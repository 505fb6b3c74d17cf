/*
 * Drives the language manager through real files in a temporary folder: choosing a language at
 * start-up, looking up and formatting texts, stopping at malformed files, switching at run time
 * and masking banned words. Most tests write their files, call Make and then Start, and look at
 * the manager's public tables, the stored preference, the captured log or a label's text. Labels
 * are created before or after Start on purpose, because that decides whether they first show a key
 * or a translated text. The last test covers the letter-case helpers directly and needs no
 * manager.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "services/LanguageLabel.h"
#include "services/TextCase.h"
#include "tests/services/LanguageFixture.h"

using services::LanguageLabel;
using services::LanguageManager;

namespace {

// IDS_ONLYEN is left out of the Turkish table below, which lets tests see the fall back to the
// template.
const char* kEnglish = "IDS_LANGUAGENAME;English\nIDS_HELLO;Hello\nIDS_ONLYEN;Fallback\n";
const char* kTurkish = "IDS_LANGUAGENAME;Türkçe\nIDS_HELLO;Merhaba\n";

}  // namespace

// These add nothing to the fixture; they only give each group its own suite name in the test
// output.
class LanguageChoice : public LanguageFixture {};
class LanguageText : public LanguageFixture {};
class LanguageLoadErrors : public LanguageFixture {};
class LanguageSwitch : public LanguageFixture {};
class LanguageBlackList : public LanguageFixture {};

// --- choosing the language at start-up

struct StartCase {
    // The language name the fake platform reports, such as "German", not a file code such as
    // "de-de".
    const char* device;
    const char* storedPref;  // nullptr: none stored
    std::vector<std::string> files;
    const char* expected;
};

// LanguageFixture already derives from testing::Test, so only the parameter interface is mixed in;
// TestWithParam would bring in a second Test base.
class LanguageStartup : public LanguageFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(LanguageStartup, ResolvesStoredThenDeviceLanguage) {
    const StartCase& c = GetParam();
    // Each file's text is its own code, so looking up IDS_WHO reveals which file was really
    // loaded.
    for (const auto& code : c.files)
        WriteLanguage(code, "IDS_LANGUAGENAME;" + code + "\nIDS_WHO;" + code + "\n");
    LanguageManager& lm = Make(c.device);
    // Must happen between Make and Start, since Start reads the stored choice.
    if (c.storedPref) engine->prefs().SetString("Language", c.storedPref);

    ASSERT_TRUE(lm.Start());
    EXPECT_EQ(lm.currentLanguage, c.expected);
    EXPECT_EQ(lm.GetText("IDS_WHO"), c.expected);
    // The resolved language is written back: a stored "xx-xx" on a Turkish device ends up as
    // "tr-tr".
    EXPECT_EQ(engine->prefs().GetString("Language"), c.expected);
}

// The last row writes tr-tr before de-de and still expects de-de, so "first listed" means order by
// code, not order of creation.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageStartup,
                         ::testing::Values(
                             // a stored choice wins over the device
                             StartCase{"German", "tr-tr", {"de-de", "en-gb", "tr-tr"}, "tr-tr"},
                             // Spanish speakers get Portuguese when it ships, else the fallback
                             StartCase{"Spanish", nullptr, {"en-gb", "pt-br"}, "pt-br"},
                             StartCase{"Spanish", nullptr, {"en-gb", "tr-tr"}, "en-gb"},
                             StartCase{"Ukrainian", nullptr, {"en-gb", "ru-ru"}, "ru-ru"},
                             StartCase{"Turkish", "xx-xx", {"en-gb", "tr-tr"}, "tr-tr"},
                             StartCase{"Japanese", nullptr, {"en-gb", "tr-tr"}, "en-gb"},
                             // without the fallback file the first listed language is used
                             StartCase{"French", nullptr, {"tr-tr", "de-de"}, "de-de"}));

TEST_F(LanguageChoice, NamesStayParallelToCodes) {
    WriteLanguage("en-gb", kEnglish);
    // A file without a name line is listed under its code. Leaving it out of languageNames would
    // shift the later entries, and index 2 would no longer mean tr-tr in both lists.
    WriteLanguage("nl-nl", "IDS_HELLO;Hallo\n");  // no name line
    WriteLanguage("tr-tr", kTurkish);
    LanguageManager& lm = Make();
    ASSERT_TRUE(lm.Start());

    ASSERT_EQ(lm.supportedLanguages, (std::vector<std::string>{"en-gb", "nl-nl", "tr-tr"}));
    ASSERT_EQ(lm.languageNames.size(), 3u);
    EXPECT_EQ(lm.languageNames[0].name, "English");
    EXPECT_EQ(lm.languageNames[1].name, "nl-nl");
    EXPECT_EQ(lm.languageNames[2].name, "Türkçe");
    EXPECT_EQ(lm.languageNames[2].flag, "LanguageFlags/tr-tr");

    // the drop-down index picks the language shown at that index
    ASSERT_TRUE(lm.ChangeCurrentLanguage(2));
    EXPECT_EQ(lm.currentLanguage, "tr-tr");
}

TEST_F(LanguageChoice, WithoutAnyFileFails) {
    // The banned words are present on disk, so the empty blackList below shows that Start gave up
    // before loading them.
    Write("BlackList.txt", "bad\n");
    LanguageManager& lm = Make();
    engine::LogCapture log;
    EXPECT_FALSE(lm.Start());
    EXPECT_TRUE(lm.currentLanguage.empty());
    EXPECT_TRUE(lm.blackList.empty());
    EXPECT_TRUE(log.Contains("no language"));
    // With no table loaded, a lookup ends at its last resort, the key itself.
    EXPECT_EQ(lm.GetText("IDS_HELLO"), "IDS_HELLO");
}

// --- texts

TEST_F(LanguageText, FallsBackToTemplateThenKey) {
    WriteLanguage("en-gb", kEnglish);
    WriteLanguage("tr-tr", kTurkish);
    LanguageManager& lm = Make("Turkish");
    ASSERT_TRUE(lm.Start());

    EXPECT_EQ(lm.GetText("IDS_HELLO"), "Merhaba");
    EXPECT_EQ(lm.GetText("IDS_ONLYEN"), "Fallback");
    EXPECT_EQ(lm.GetText("IDS_NOWHERE"), "IDS_NOWHERE");
    // Passing parameters does not change the fallback: an unknown key still comes back as it is.
    EXPECT_EQ(lm.GetText("IDS_NOWHERE", {"x"}), "IDS_NOWHERE");
}

TEST_F(LanguageText, FormatsPlaceholders) {
    WriteLanguage("en-gb",
                  "IDS_WON;{0} won\n"
                  "IDS_TWO;{1} and {0}, {0} again\n"
                  "IDS_SHORT;{0} and {1}\n"
                  "IDS_BRACES;{name} {} {0\n");
    LanguageManager& lm = Make();
    ASSERT_TRUE(lm.Start());

    EXPECT_EQ(lm.GetText("IDS_WON", {"Ayşe"}), "Ayşe won");
    // Parameters are chosen by number, not by position in the text, and one may be used
    // repeatedly: {0} is "a" both times and {1} is "b".
    EXPECT_EQ(lm.GetText("IDS_TWO", {"a", "b"}), "b and a, a again");
    // a placeholder without its parameter stays visible instead of breaking the text
    EXPECT_EQ(lm.GetText("IDS_SHORT", {"a"}), "a and {1}");
    // Only digits between a closed pair of braces count as a placeholder, so a name, an empty pair
    // and an unclosed brace are kept literally.
    EXPECT_EQ(lm.GetText("IDS_BRACES", {"a"}), "{name} {} {0");
    // the plain form leaves placeholders alone
    EXPECT_EQ(lm.GetText("IDS_WON"), "{0} won");
}

// The sample mixes a byte order mark, both kinds of line ending, blank lines and a last line
// without a newline. None of these may end up in a key or a text.
TEST_F(LanguageText, FileFormat) {
    WriteLanguage("en-gb",
                  "\xEF\xBB\xBFIDS_FIRST;first\r\n"
                  "IDS_X;a;b\r\n"
                  "\r\n"
                  "   \t\n"
                  "IDS_EMPTY;\n"
                  "IDS_RICH;<color=#FF0000FF>red</color><br>next\n"
                  "IDS_LAST;no newline at the end");
    LanguageManager& lm = Make();
    ASSERT_TRUE(lm.Start());

    // Had the byte order mark stayed in front of the first key, this lookup would return
    // "IDS_FIRST" instead.
    EXPECT_EQ(lm.GetText("IDS_FIRST"), "first");
    // The text ends at the second semicolon, so ";b" is dropped.
    EXPECT_EQ(lm.GetText("IDS_X"), "a");
    // An empty text counts as found, so it does not fall back to the key.
    EXPECT_EQ(lm.GetText("IDS_EMPTY"), "");
    EXPECT_EQ(lm.GetText("IDS_RICH"), "<color=#FF0000FF>red</color><br>next");
    EXPECT_EQ(lm.GetText("IDS_LAST"), "no newline at the end");
    // Five keys from seven lines: the empty line and the one with only blanks add no entry.
    EXPECT_EQ(lm.curLanguage.size(), 5u);
}

// --- load errors

struct LoadErrorCase {
    // Becomes the test's name suffix, so it needs to be unique and free of punctuation.
    const char* name;
    const char* badLine;
    const char* logPart;
};

class LanguageLoadError : public LanguageFixture,
                          public ::testing::WithParamInterface<LoadErrorCase> {};

// The English file is sound, so the template loads and the error strikes in the current language.
// What was read before the bad line stays usable; what follows it is never read.
TEST_P(LanguageLoadError, InCurrentFileStopsAtTheLineAndSkipsTheRest) {
    const LoadErrorCase& c = GetParam();
    WriteLanguage("en-gb", kEnglish);
    WriteLanguage("tr-tr",
                  std::string("IDS_HELLO;Merhaba\n\nIDS_A;bir\n") + c.badLine + "\nIDS_B;iki\n");
    Write("BlackList.txt", "bad\n");
    LanguageManager& lm = Make("Turkish");
    // an enabled label built before start-up: a language change would refresh it
    LanguageLabel label("label", lm, "IDS_HELLO");

    engine::LogCapture log;
    EXPECT_FALSE(lm.Start());

    EXPECT_EQ(lm.currentLanguage, "tr-tr");
    EXPECT_EQ(lm.GetText("IDS_HELLO"), "Merhaba");
    EXPECT_EQ(lm.GetText("IDS_A"), "bir");
    // IDS_B follows the bad line and English lacks it too, so only the key is left to return.
    EXPECT_EQ(lm.GetText("IDS_B"), "IDS_B");
    // the label refresh and the banned-word step did not run
    EXPECT_EQ(label.text, "IDS_HELLO");
    EXPECT_TRUE(lm.blackList.empty());
    // One line only: loading stops at the first error instead of reporting several.
    ASSERT_EQ(log.Lines().size(), 1u);
    // The blank second line is counted, which makes the bad line number 4, as an editor would show
    // it.
    EXPECT_NE(log.Lines()[0].find("Language/tr-tr line 4"), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(c.logPart), std::string::npos) << log.Lines()[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageLoadError,
    ::testing::Values(LoadErrorCase{"NoSemicolon", "IDS_BROKEN text", "no ';'"},
                      LoadErrorCase{"RepeatedKey", "IDS_HELLO;Selam", "IDS_HELLO repeated"}),
    [](const auto& info) { return std::string(info.param.name); });

// The template is loaded before a current language is settled, so an error there leaves
// currentLanguage empty even though the Turkish file is sound. Entries above the broken line stay
// in the template.
TEST_F(LanguageLoadErrors, InTemplateStopsStartup) {
    WriteLanguage("en-gb", "IDS_HELLO;Hello\nbroken\nIDS_ONLYEN;x\n");
    WriteLanguage("tr-tr", kTurkish);
    LanguageManager& lm = Make("Turkish");
    engine::LogCapture log;
    EXPECT_FALSE(lm.Start());

    EXPECT_EQ(lm.templateLanguage.count("IDS_HELLO"), 1u);
    EXPECT_EQ(lm.templateLanguage.count("IDS_ONLYEN"), 0u);
    EXPECT_TRUE(lm.currentLanguage.empty());
    EXPECT_TRUE(log.Contains("Language/en-gb line 2"));
}

TEST_F(LanguageLoadErrors, OnChangeKeepsLabelsAsTheyWere) {
    WriteLanguage("en-gb", kEnglish);
    // The third line repeats IDS_HELLO, so this file fails only after its first greeting has been
    // stored.
    WriteLanguage("tr-tr", "IDS_LANGUAGENAME;Türkçe\nIDS_HELLO;Merhaba\nIDS_HELLO;again\n");
    LanguageManager& lm = Make();
    ASSERT_TRUE(lm.Start());
    LanguageLabel label("label", lm, "IDS_HELLO");
    ASSERT_EQ(label.text, "Hello");

    // The failed change has already replaced the current table but returns before refreshing
    // labels. New lookups therefore give "Merhaba" while the existing label keeps "Hello".
    EXPECT_FALSE(lm.ChangeCurrentLanguage("tr-tr"));
    EXPECT_EQ(lm.GetText("IDS_HELLO"), "Merhaba");
    EXPECT_EQ(label.text, "Hello");
}

// --- switching

TEST_F(LanguageSwitch, ByIndexStoresAndIgnoresBadIndexes) {
    WriteLanguage("en-gb", kEnglish);
    WriteLanguage("tr-tr", kTurkish);
    // Preferences are put on disk here because the test reads the file back later.
    LanguageManager& lm = Make("English", true);
    ASSERT_TRUE(lm.Start());
    ASSERT_EQ(lm.currentLanguage, "en-gb");

    // With two languages the valid indexes are 0 and 1, so these are the nearest values outside on
    // either side.
    EXPECT_FALSE(lm.ChangeCurrentLanguage(-1));
    EXPECT_FALSE(lm.ChangeCurrentLanguage(2));
    EXPECT_EQ(lm.currentLanguage, "en-gb");

    ASSERT_TRUE(lm.ChangeCurrentLanguage(1));
    EXPECT_EQ(lm.GetText("IDS_HELLO"), "Merhaba");
    // A second Prefs object reads the file afresh, proving that the change was saved and not
    // merely held in the engine's memory.
    engine::Prefs onDisk((dir / "prefs.json").string());
    ASSERT_TRUE(onDisk.Load());
    EXPECT_EQ(onDisk.GetString("Language"), "tr-tr");

    // an unknown code falls back to the template language
    ASSERT_TRUE(lm.ChangeCurrentLanguage("xx-xx"));
    EXPECT_EQ(lm.currentLanguage, "en-gb");
}

TEST_F(LanguageSwitch, LabelsFollowWhileActive) {
    WriteLanguage("en-gb", kEnglish);
    WriteLanguage("tr-tr", kTurkish);
    LanguageManager& lm = Make();
    ASSERT_TRUE(lm.Start());

    ui::Node root("root");
    auto& shown = root.Add<LanguageLabel>("shown", lm, "IDS_HELLO");
    ui::Node& hiddenParent = root.Add<ui::Node>("hidden");
    auto& hidden = hiddenParent.Add<LanguageLabel>("label", lm, "IDS_HELLO");
    // Hiding the parent is enough to disable the label below it, which then misses language
    // changes.
    hiddenParent.SetActive(false);
    EXPECT_EQ(shown.text, "Hello");

    ASSERT_TRUE(lm.ChangeCurrentLanguage("tr-tr"));
    EXPECT_EQ(shown.text, "Merhaba");
    EXPECT_EQ(hidden.text, "Hello");  // refreshed only once it is enabled again
    hiddenParent.SetActive(true);
    EXPECT_EQ(hidden.text, "Merhaba");

    shown.SetKey("IDS_ONLYEN");
    EXPECT_EQ(shown.text, "Fallback");

    // a destroyed label leaves the registry
    root.RemoveChild(&shown);
    // The reference shown must not be used after the removal, so only the remaining label is
    // checked.
    ASSERT_TRUE(lm.ChangeCurrentLanguage("en-gb"));
    EXPECT_EQ(hidden.text, "Hello");
}

TEST_F(LanguageSwitch, LabelOutlivingItsManagerIsHarmless) {
    WriteLanguage("en-gb", kEnglish);
    // The manager is used through the fixture's pointer, because the test has to destroy it while
    // the label lives on.
    Make();
    ASSERT_TRUE(manager->Start());
    LanguageLabel label("label", *manager, "IDS_HELLO");
    manager.reset();
    // Without a manager the new key is stored but cannot be looked up, so the text stays at
    // "Hello" instead of becoming "Fallback".
    label.SetKey("IDS_ONLYEN");
    label.OnEnable();
    EXPECT_EQ(label.text, "Hello");
    EXPECT_EQ(label.key, "IDS_ONLYEN");
}

// --- banned words

TEST_F(LanguageBlackList, MasksWholeWords) {
    WriteLanguage("en-gb", kEnglish);
    Write("BlackList.txt", "bad\r\nGöt\n\n  sik \n");
    LanguageManager& lm = Make();
    ASSERT_TRUE(lm.Start());
    // Entries are trimmed and lower-cased and blank lines dropped, so matching can compare
    // lower-case forms.
    EXPECT_EQ(lm.blackList, (std::vector<std::string>{"bad", "göt", "sik"}));

    // A word is what stands between spaces and must equal an entry in full, so "bad!" and "badly"
    // stay as they are. Runs of spaces survive unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Bad day, bad!", "*** day, bad!"},
        {"bad bad", "*** ***"},
        {"BAD", "***"},
        {"", ""},
        {"  bad  bad", "  ***  ***"},
        {"badly bad.", "badly bad."},
        // one asterisk per character, not per byte
        {"göt GÖT", "*** ***"},
        // both readings of the Turkish capitals; the dotless ı is another letter
        {"SİK SIK sık", "*** *** sık"},
    };
    for (const auto& [in, out] : cases) {
        const std::string masked = lm.ClearBlackListWords(in);
        EXPECT_EQ(masked, out) << in;
        // Lengths are compared in characters: "göt" takes four bytes but must give three
        // asterisks.
        EXPECT_EQ(services::Utf8Length(masked), services::Utf8Length(in)) << in;
    }
}

TEST(LanguageTextCase, LowersAsciiLatinTurkishAndCyrillic) {
    EXPECT_EQ(services::Utf8ToLower("ABC xyz 09"), "abc xyz 09");
    EXPECT_EQ(services::Utf8ToLower("ÇĞİÖŞÜ"), "çğiöşü");
    EXPECT_EQ(services::Utf8ToLower("ISPARTA", true), "ısparta");
    EXPECT_EQ(services::Utf8ToLower("ISPARTA"), "isparta");
    EXPECT_EQ(services::Utf8ToLower("ПРИВЕТ Ёж"), "привет ёж");
    EXPECT_EQ(services::Utf8ToLower("ÀÉÑ Ÿ Ł"), "àéñ ÿ ł");
    // bytes that are not UTF-8 pass through and count one each
    EXPECT_EQ(services::Utf8ToLower("A\xFF"
                                    "B"),
              "a\xFF"
              "b");
    // Three characters from four bytes: "a", the stray byte and the two-byte "ğ".
    EXPECT_EQ(services::Utf8Length("a\xFFğ"), 3u);
}
