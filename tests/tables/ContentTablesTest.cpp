/*
 * Checks the content tables from three sides: the shipped JSON loads and fits the role numbers,
 * lookups refuse indexes outside their table, and a damaged file is refused with an error naming
 * file and record. Tests that only read shipped data share one load through Shipped(). The
 * malformed cases each parse their own copy with ShippedDocs, break one thing in memory and send
 * it through the loader with LoadDocs, so the files on disk stay as they are. The tests for kind
 * letters and pack ids fill a ContentTables by hand and need no files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "economy/tables/ContentTables.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "net/Define.h"

using economy::ContentTables;
using economy::RoleTeam;
using economy::TablesResult;
using nlohmann::json;
namespace Define = FTServerCore::Define;

namespace {

// QV_SOURCE_DIR has to be defined by the build. Whatever the tests read from disk is found under
// this path.
const std::filesystem::path kContent = std::filesystem::path(QV_SOURCE_DIR) / "content";

// Binary mode keeps the bytes as they are, line endings included. A file that can't be opened
// gives an empty string and no error, so the failure shows up later, as a parse exception in
// ShippedDocs or a key not found in the language text.
std::string ReadFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped files, parsed, so that a case can break one thing in one of them.
std::map<std::string, json> ShippedDocs() {
    std::map<std::string, json> docs;
    // The names come from the loader's own list, so a newly listed table is picked up here without
    // a change.
    for (auto name : ContentTables::FileNames()) {
        docs[std::string(name)] = json::parse(ReadFileText(kContent / std::string(name)));
    }
    return docs;
}

// Serves the documents to the loader from memory, turned back into text. A name absent from the
// map gives nullopt, which is how a case plays a missing file.
TablesResult LoadDocs(const std::map<std::string, json>& docs) {
    return ContentTables::LoadWith([&](std::string_view file) -> std::optional<std::string> {
        auto it = docs.find(std::string(file));
        if (it == docs.end()) return std::nullopt;
        return it->second.dump();
    });
}

// Loads once, on first use, and keeps the result for the run. If the load failed, each test that
// calls this is marked failed and gets empty tables, so the returned reference is valid either
// way; tests must therefore assert a size or pointer before indexing.
const ContentTables& Shipped() {
    static const TablesResult r = ContentTables::LoadFromDir(kContent);
    static const ContentTables none;
    if (!r.ok()) ADD_FAILURE() << r.error.ToString();
    return r.ok() ? *r.tables : none;
}

}  // namespace

TEST(TablesShipped, LoadsWithoutErrorThroughEitherPath) {
    // Capturing starts before both loads, so even a warning from a load that succeeds fails the
    // test.
    engine::LogCapture log;
    TablesResult fromDir = ContentTables::LoadFromDir(kContent);
    ASSERT_TRUE(fromDir.ok()) << fromDir.error.ToString();
    TablesResult fromResources = ContentTables::Load(engine::Resources(kContent));
    ASSERT_TRUE(fromResources.ok()) << fromResources.error.ToString();
    // One count and one whole table serve as samples that both paths read the same data.
    EXPECT_EQ(fromResources.tables->Masks.size(), fromDir.tables->Masks.size());
    EXPECT_EQ(fromResources.tables->PassLevel, fromDir.tables->PassLevel);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(TablesShipped, HasEnoughRecordsForEveryScreen) {
    const ContentTables& t = Shipped();
    // Lower bounds let content grow without touching this test. The badge count further down is
    // exact, because the rating steps fix it: one below 800, six starting at 800, 1200, 1600,
    // 2000, 2400 and 2800, and one from 3200 up, which makes 8.
    EXPECT_GE(t.Masks.size(), 12u);
    EXPECT_GE(t.Frames.size(), 8u);
    EXPECT_GE(t.Tombs.size(), 6u);
    EXPECT_GE(t.Emotes.size(), 5u);
    EXPECT_FALSE(t.Packs.empty());
    EXPECT_FALSE(t.Boosts.empty());
    EXPECT_FALSE(t.Gifts.empty());
    EXPECT_FALSE(t.Coins.empty());
    EXPECT_FALSE(t.PassLevel.empty());
    EXPECT_FALSE(t.ImgRoleChaos.empty());
    EXPECT_FALSE(t.ImgRoleCosmos.empty());
    // Rating badges run from below 800 to 3200 and up in steps of 400.
    EXPECT_EQ(t.Ranks.size(), 8u);
    ASSERT_NE(t.SeasonAt(1), nullptr);
    EXPECT_FALSE(t.SeasonAt(1)->PassCult.empty());
}

TEST(TablesShipped, GemBundlesMatchTheStoreProducts) {
    std::vector<int> counts;
    for (const auto& g : Shipped().Gems) counts.push_back(g.count);
    // The comparison covers order as well as values, so swapping two bundles fails too.
    EXPECT_EQ(counts, (std::vector<int>{5, 35, 80, 150, 200, 650}));
}

TEST(TablesShipped, RoleCardsFollowTheRoleNumbers) {
    const ContentTables& t = Shipped();
    // A card's index is its role number. Ten cards are needed for roles 1 to 9 because card 0
    // belongs to none of them, and the loop starts at 1.
    ASSERT_EQ(t.RoleCards.size(), 10u);
    // Searched as raw text below. The line break before the key and the semicolon after it make
    // the match cover a whole key at the start of a line, so a longer key with the same ending or
    // beginning doesn't count.
    const std::string lang = ReadFileText(kContent / "Language" / "en-gb.txt");
    for (int role = 1; role <= 9; ++role) {
        const auto& card = t.RoleCards[static_cast<std::size_t>(role)];
        EXPECT_EQ(card.RoleName, *Define::RoleName(role));
        EXPECT_EQ(card.RoleTeam, Define::IsEvilRole(role) ? RoleTeam::BAD : RoleTeam::GOOD) << role;
        // The role panel shows the description under this key.
        EXPECT_NE(lang.find("\n" + card.RoleInfoKey() + ";"), std::string::npos)
            << card.RoleInfoKey();
    }
}

TEST(TablesShipped, RolePackPicturesEveryRoleByName) {
    const auto* pack = Shipped().EmotePackAt(ContentTables::RolePicturePack);
    ASSERT_NE(pack, nullptr);
    // Must stop the test on a mismatch, since the loop indexes the list without a check.
    ASSERT_EQ(pack->Emotes.size(), 9u);
    for (int role = 1; role <= 9; ++role) {
        // Roles count from 1 and the list from 0: role 1 is emote 0, role 9 is emote 8.
        EXPECT_EQ(pack->Emotes[static_cast<std::size_t>(role - 1)].EmoteName,
                  *Define::RoleName(role));
    }
}

// Every accessor refuses an index outside its table instead of reading past it.
TEST(TablesAccess, OutOfRangeIndexesGiveNothing) {
    const ContentTables& t = Shipped();
    const int masks = static_cast<int>(t.Masks.size());
    EXPECT_EQ(t.MaskAt(0), t.Masks.data());
    // Tables are probed just below the first index or just past the last one, where an off-by-one
    // would show.
    EXPECT_EQ(t.MaskAt(-1), nullptr);
    EXPECT_EQ(t.MaskAt(masks), nullptr);
    EXPECT_EQ(t.TombAt(static_cast<int>(t.Tombs.size())), nullptr);
    EXPECT_EQ(t.FrameAt(255), nullptr);
    EXPECT_EQ(t.BoostAt(-3), nullptr);
    EXPECT_EQ(t.GiftAt(static_cast<int>(t.Gifts.size())), nullptr);
    EXPECT_EQ(t.CoinAt(static_cast<int>(t.Coins.size())), nullptr);
    // The plain numbers here and below follow the sizes checked above: 6 gem bundles, 8 badges, 10
    // role cards and 9 emotes in pack 4. They have to change together with those tables.
    EXPECT_EQ(t.GemAt(6), nullptr);
    EXPECT_EQ(t.RankAt(8), nullptr);
    EXPECT_NE(t.RankAt(7), nullptr);
    EXPECT_EQ(t.RoleCardAt(10), nullptr);
    EXPECT_NE(t.RoleCardAt(0), nullptr);
    EXPECT_EQ(t.PassLevelAt(static_cast<int>(t.PassLevel.size())), nullptr);
    EXPECT_NE(t.EmoteAt(4, 8), nullptr);
    EXPECT_EQ(t.EmoteAt(4, 9), nullptr);
    EXPECT_EQ(t.EmoteAt(-1, 0), nullptr);
    EXPECT_EQ(t.EmoteAt(static_cast<int>(t.Emotes.size()), 0), nullptr);
    // Seasons count from 1.
    EXPECT_EQ(t.SeasonAt(0), nullptr);
    // Season 1 is element 0, so the season equal to the table's size is still valid and size + 1
    // is the first one refused.
    EXPECT_EQ(t.SeasonAt(1), t.PassCultSeasons.data());
    EXPECT_EQ(t.SeasonAt(static_cast<int>(t.PassCultSeasons.size()) + 1), nullptr);
}

// The tables get different sizes, so a letter tied to the wrong one fails at its upper edge. B and
// F share a limit because backgrounds are looked up in Frames: with 2 frames the last index is 1,
// whereas Boosts, with 1 record, stops at 0 and answers to C.
TEST(TablesAccess, KindLetterSelectsTheTable) {
    ContentTables t;
    t.Frames.resize(2);
    t.Boosts.resize(1);
    t.Emotes.resize(3);
    t.Masks.resize(4);
    t.Tombs.resize(5);
    struct Case {
        char16_t kind;
        int last;  // highest valid index
    };
    for (Case c : {Case{u'B', 1}, Case{u'F', 1}, Case{u'C', 0}, Case{u'E', 2}, Case{u'M', 3},
                   Case{u'T', 4}}) {
        EXPECT_TRUE(t.HasRecord(c.kind, c.last)) << static_cast<char>(c.kind);
        EXPECT_FALSE(t.HasRecord(c.kind, c.last + 1)) << static_cast<char>(c.kind);
        EXPECT_FALSE(t.HasRecord(c.kind, -1)) << static_cast<char>(c.kind);
    }
    EXPECT_FALSE(t.HasRecord(u'X', 0));
    // Letters are case-sensitive: 'm' is refused although 'M' has four records.
    EXPECT_FALSE(t.HasRecord(u'm', 0));
}

TEST(TablesAccess, PackByIdFindsTheFirstMatch) {
    ContentTables t;
    // Id 3 appears twice, on "a" and "c", so the result shows which of them wins.
    t.Packs = {{"a", 3, "", ""}, {"b", 1, "", ""}, {"c", 3, "", ""}};
    ASSERT_NE(t.PackByID(3), nullptr);
    EXPECT_EQ(t.PackByID(3)->PackName, "a");
    EXPECT_EQ(t.PackByID(1)->PackName, "b");
    EXPECT_EQ(t.PackByID(0), nullptr);
    EXPECT_EQ(t.PackByID(300), nullptr);
}

// One broken thing per case; the load must refuse it, naming file and record.
struct BrokenCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Must be spelt as in ContentTables::FileNames(), the keys of the parsed documents.
    const char* file;
    std::function<void(json&)> breakIt;  // null: the file is missing
    const char* record;                  // expected record ("" = the whole file)
    const char* message;                 // a part of the expected message
};

class TablesMalformed : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(TablesMalformed, IsRefusedWithAClearError) {
    const BrokenCase& c = GetParam();
    // Parsed afresh for each case, so one case's damage can't reach the next.
    auto docs = ShippedDocs();
    if (c.breakIt) {
        // at() throws on a misspelt file name, where operator[] would add an empty document and
        // hide the mistake.
        c.breakIt(docs.at(c.file));
    } else {
        docs.erase(c.file);
    }
    engine::LogCapture log;
    TablesResult r = LoadDocs(docs);
    // Stops here if the load succeeded, since the error fields mean something only after a
    // refusal.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error.file, c.file);
    EXPECT_EQ(r.error.record, c.record);
    // File and record must match exactly, but the message only has to contain the expected part,
    // so its wording can grow around it.
    EXPECT_NE(r.error.message.find(c.message), std::string::npos) << r.error.message;
    EXPECT_TRUE(log.Contains(r.error.ToString())) << r.error.ToString();
}

// Raw text in place of a document, for the cases that are not JSON at all.
std::function<void(json&)> Text(const char* text) {
    // With exceptions turned off, parse returns a discarded value for broken text. LoadDocs then
    // dumps that value as "<discarded>", which is what the loader gets to read, and it isn't valid
    // JSON either.
    return [text](json& doc) { doc = json::parse(text, nullptr, false); };
}

// The edits rely on the shipped files having the records they index: assigning past the end of a
// JSON array pads it with nulls, and the case would then test something else. Limits are hit by
// one step: 256 for a byte, -1 below it, 2147483648 for a signed 32-bit number. Dropping emote 8
// leaves the role pack with eight pictures for nine roles, and cutting the packs down to four
// leaves indexes 0 to 3, so pack 4 is gone. An empty record means the error concerns the file as a
// whole.
INSTANTIATE_TEST_SUITE_P(
    Tables, TablesMalformed,
    ::testing::Values(
        BrokenCase{"MissingFile", "tables/masks.json", nullptr, "", "missing"},
        BrokenCase{"NotJson", "tables/tombs.json", Text("[{\"TombName\": "), "", "not valid JSON"},
        BrokenCase{"ObjectInsteadOfArray", "tables/frames.json",
                   [](json& d) { d = json::object(); }, "", "must be an array of Frames records"},
        BrokenCase{"RecordNotAnObject", "tables/masks.json", [](json& d) { d[2] = 7; }, "Masks[2]",
                   "must be an object"},
        BrokenCase{"MissingField", "tables/masks.json", [](json& d) { d[3].erase("Rank"); },
                   "Masks[3]", "missing field \"Rank\""},
        BrokenCase{"UnknownField", "tables/gifts.json", [](json& d) { d[0]["Colour"] = "red"; },
                   "Gifts[0]", "unknown field \"Colour\""},
        BrokenCase{"TextNotString", "tables/masks.json", [](json& d) { d[0]["MaskName"] = 5; },
                   "Masks[0]", "field \"MaskName\" must be a string"},
        BrokenCase{"LetterTooLong", "tables/tombs.json", [](json& d) { d[1]["Rank"] = "CR"; },
                   "Tombs[1]", "one-letter"},
        BrokenCase{"LetterEmpty", "tables/frames.json", [](json& d) { d[1]["Rank"] = ""; },
                   "Frames[1]", "one-letter"},
        BrokenCase{"ByteTooLarge", "tables/frames.json", [](json& d) { d[0]["FrameID"] = 256; },
                   "Frames[0]", "0 to 255"},
        BrokenCase{"ByteNegative", "tables/packs.json", [](json& d) { d[0]["PackID"] = -1; },
                   "Packs[0]", "0 to 255"},
        BrokenCase{"Int32TooLarge", "tables/coins.json",
                   [](json& d) { d[1]["price"] = 2147483648LL; }, "Coins[1]", "signed 32-bit"},
        BrokenCase{"FractionForWholeNumber", "tables/gems.json",
                   [](json& d) { d[0]["count"] = 1.5; }, "Gems[0]", "signed 32-bit"},
        BrokenCase{"BoolAsText", "tables/masks.json", [](json& d) { d[0]["isGold"] = "yes"; },
                   "Masks[0]", "true or false"},
        BrokenCase{"UnknownTeam", "tables/roles.json", [](json& d) { d[1]["RoleTeam"] = "EVIL"; },
                   "Roles[1]", "\"GOOD\", \"BAD\" or \"NONE\""},
        BrokenCase{"NineRoleCards", "tables/rolecards.json", [](json& d) { d.erase(9); }, "",
                   "cards 0 to 9"},
        BrokenCase{"RoleCardInTheWrongCamp", "tables/rolecards.json",
                   [](json& d) { d[2]["RoleTeam"] = "GOOD"; }, "RoleCards[2]", "\"BAD\""},
        BrokenCase{"CampCardMissing", "tables/rolecamps.json",
                   [](json& d) { d.erase("ImgRoleCosmos"); }, "",
                   "missing field \"ImgRoleCosmos\""},
        BrokenCase{"EmotePackWithoutEmotes", "tables/emotes.json",
                   [](json& d) { d[1]["Emotes"] = json::array(); }, "Emotes[1]",
                   "at least one emote"},
        BrokenCase{"BrokenEmote", "tables/emotes.json",
                   [](json& d) { d[0]["Emotes"][2].erase("EmoteImg"); }, "Emotes[0].Emotes[2]",
                   "missing field \"EmoteImg\""},
        BrokenCase{"RolePackShort", "tables/emotes.json", [](json& d) { d[4]["Emotes"].erase(8); },
                   "Emotes[4]", "one emote per role"},
        BrokenCase{"NoRolePack", "tables/emotes.json",
                   [](json& d) {
                       while (d.size() > 4) d.erase(d.size() - 1);
                   },
                   "", "pack 4 pictures the roles"},
        BrokenCase{"NoRankBadges", "tables/ranks.json", [](json& d) { d = json::array(); }, "",
                   "at least one badge"},
        BrokenCase{"RankNotSprite", "tables/ranks.json", [](json& d) { d[3] = 3; }, "Ranks[3]",
                   "sprite id string"},
        BrokenCase{"NoSeason", "tables/passcultseasons.json", [](json& d) { d = json::array(); },
                   "", "at least one season"},
        BrokenCase{"SeasonPictureNotSprite", "tables/passcultseasons.json",
                   [](json& d) { d[0]["PassCult"][1] = nullptr; }, "PassCultSeasons[0].PassCult[1]",
                   "sprite id string"},
        BrokenCase{"SeasonWithoutLevels", "tables/passcultseasons.json",
                   [](json& d) { d[0]["PassCult"] = json::array(); }, "PassCultSeasons[0]",
                   "at least one level"}),
    [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });
