/*
 * Reads the content tables from JSON files, checks them strictly and then serves lookups that
 * answer null where there is no record. LoadWith pulls each file through a reader function, the
 * one thing in which Load and LoadFromDir differ. Records passes each array element to a Read
 * function through a RecordReader, and a broken rule is thrown as a Fault. LoadWith catches it,
 * adds the file name, logs it and returns an error. The tables reach the result only after every
 * file has passed.
 */
#include "economy/tables/ContentTables.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "net/Define.h"

namespace economy {

using nlohmann::json;

namespace {

// A new file needs its path here, an entry in FileNames() and a loading step in LoadWith; nothing
// ties the three together.
constexpr std::string_view kRoles = "tables/roles.json";
constexpr std::string_view kRoleCards = "tables/rolecards.json";
constexpr std::string_view kRoleCamps = "tables/rolecamps.json";
constexpr std::string_view kPacks = "tables/packs.json";
constexpr std::string_view kMasks = "tables/masks.json";
constexpr std::string_view kTombs = "tables/tombs.json";
constexpr std::string_view kFrames = "tables/frames.json";
constexpr std::string_view kEmotes = "tables/emotes.json";
constexpr std::string_view kGifts = "tables/gifts.json";
constexpr std::string_view kBoosts = "tables/boosts.json";
constexpr std::string_view kRanks = "tables/ranks.json";
constexpr std::string_view kGems = "tables/gems.json";
constexpr std::string_view kCoins = "tables/coins.json";
constexpr std::string_view kPassLevel = "tables/passlevel.json";
constexpr std::string_view kSeasons = "tables/passcultseasons.json";

// A fault inside one file; the file name is added where the file is read.
struct Fault {
    // The place within the file, such as "Masks[3]"; empty when the fault concerns the file as a
    // whole.
    std::string record;
    std::string message;
};

// Shows an offending value with its JSON type. A dump of 41 characters or more is cut to 37 plus
// three dots, 40 in all, so that a large array in the wrong place does not swamp the message.
std::string Describe(const json& v) {
    std::string text = v.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return std::string(v.type_name()) + " " + text;
}

std::string Quoted(std::string_view name) {
    return "field \"" + std::string(name) + "\"";
}

// Reads the fields of one record object and remembers which it read, so that
// a misspelt or stray field is refused rather than silently ignored.
class RecordReader {
  public:
    // A value that is no object is refused here, so that the error names the real problem; find()
    // on an array or a number would only make the first field look missing.
    RecordReader(const json& v, std::string where) : obj_(v), where_(std::move(where)) {
        if (!obj_.is_object()) throw Fault{where_, "must be an object, found " + Describe(obj_)};
    }

    const std::string& Where() const { return where_; }

    std::string Text(std::string_view name) {
        const json& v = Field(name);
        if (!v.is_string()) Fail(name, "must be a string", v);
        return v.get<std::string>();
    }

    // Rarity letters are single ASCII letters; the wire carries them as one byte.
    char16_t Letter(std::string_view name) {
        const json& v = Field(name);
        if (!v.is_string()) Fail(name, "must be a one-letter string", v);
        const auto& s = v.get_ref<const std::string&>();
        // The size counts bytes, so an empty string, two letters, or an accented letter (two bytes
        // in UTF-8) are all refused.
        if (s.size() != 1 || static_cast<unsigned char>(s[0]) >= 0x80) {
            Fail(name, "must be a one-letter string", v);
        }
        return static_cast<char16_t>(s[0]);
    }

    std::uint8_t Byte(std::string_view name) {
        return static_cast<std::uint8_t>(
            Integer(name, 0, 255, "must be a whole number from 0 to 255"));
    }

    std::int32_t Int32(std::string_view name) {
        return static_cast<std::int32_t>(Integer(name, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max(),
                                                 "must be a signed 32-bit whole number"));
    }

    bool Bool(std::string_view name) {
        const json& v = Field(name);
        if (!v.is_boolean()) Fail(name, "must be true or false", v);
        return v.get<bool>();
    }

    // A string other than the three names, and a value that is no string, both fall through to
    // Fail, which throws; hence no return at the end.
    RoleTeam Team(std::string_view name) {
        const json& v = Field(name);
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            if (s == "NONE") return RoleTeam::NONE;
            if (s == "GOOD") return RoleTeam::GOOD;
            if (s == "BAD") return RoleTeam::BAD;
        }
        Fail(name, "must be \"GOOD\", \"BAD\" or \"NONE\"", v);
    }

    // The reference leads into the parsed document and is good only while that document lives.
    const json& Array(std::string_view name) {
        const json& v = Field(name);
        if (!v.is_array()) Fail(name, "must be an array", v);
        return v;
    }

    // Every field of the object must have been read.
    void Done() const {
        // Has to run after the fields were asked for, since read_ holds just the names that
        // Field() found. Names are compared exactly: a gift with "Price" beside "price" is
        // refused.
        for (const auto& [key, value] : obj_.items()) {
            if (std::find(read_.begin(), read_.end(), key) == read_.end()) {
                throw Fault{where_, "unknown " + Quoted(key)};
            }
        }
    }

  private:
    // The typed getters all come through here, so no field is optional: an absent one is a fault,
    // never a default.
    const json& Field(std::string_view name) {
        auto it = obj_.find(name);
        if (it == obj_.end()) throw Fault{where_, "missing " + Quoted(name)};
        read_.emplace_back(name);
        return *it;
    }

    // The parser stores a non-negative whole number as unsigned, and is_number_integer() is true
    // for both forms, so the unsigned test comes first. For Byte, 300 fails the upper bound, -1
    // goes to the signed branch and fails the lower one, and 3.0 is a float that matches neither
    // branch. All three end in Fail.
    std::int64_t Integer(std::string_view name, std::int64_t lo, std::int64_t hi,
                         const char* rule) {
        const json& v = Field(name);
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            // The lower bound is not tested here because both callers pass one of 0 or less; a
            // positive lower bound would need its own test.
            if (u <= static_cast<std::uint64_t>(hi)) return static_cast<std::int64_t>(u);
        } else if (v.is_number_integer()) {
            auto i = v.get<std::int64_t>();
            if (i >= lo && i <= hi) return i;
        }
        Fail(name, rule, v);
    }

    // Gives texts such as: field "price" must be a signed 32-bit whole number, found string "5".
    [[noreturn]] void Fail(std::string_view name, std::string_view rule, const json& v) const {
        throw Fault{where_, Quoted(name) + " " + std::string(rule) + ", found " + Describe(v)};
    }

    // A reference, not a copy: the JSON value must outlive the reader.
    const json& obj_;
    std::string where_;
    std::vector<std::string> read_;
};

// At("Masks", 3) gives "Masks[3]", counted from 0 like the index that MaskAt takes.
std::string At(std::string_view table, std::size_t i) {
    return std::string(table) + "[" + std::to_string(i) + "]";
}

// A file holding an array of records of one table.
template <typename F>
auto Records(const json& doc, std::string_view table, F parse) {
    using T = decltype(parse(std::declval<RecordReader&>()));
    // Concerns a file's top level, hence the empty record. The nested array of an emote pack has
    // already passed this test in Array().
    if (!doc.is_array()) {
        throw Fault{
            "", "must be an array of " + std::string(table) + " records, found " + Describe(doc)};
    }
    std::vector<T> out;
    out.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        RecordReader r(doc[i], At(table, i));
        out.push_back(parse(r));
        // Comes after the parse, so a missing or mistyped field is reported before a stray one. A
        // misspelt required field is therefore reported as missing, under its correct name.
        r.Done();
    }
    return out;
}

// `table` labels a single bad element, `where` the array as a whole. A file whose top level is the
// array passes no `where`, which leaves the fault without a record.
std::vector<Sprite> Sprites(const json& doc, std::string_view table, std::string_view where = {}) {
    if (!doc.is_array()) {
        throw Fault{std::string(where), "must be an array of sprite ids, found " + Describe(doc)};
    }
    std::vector<Sprite> out;
    out.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (!doc[i].is_string()) {
            throw Fault{At(table, i), "must be a sprite id string, found " + Describe(doc[i])};
        }
        out.push_back(doc[i].get<std::string>());
    }
    return out;
}

// As in the other Read functions, the first field that is missing or of the wrong type ends the
// whole load. A field added to the JSON must also be read here, or Done() refuses the file.
Role ReadRole(RecordReader& r) {
    Role x;
    x.RoleName = r.Text("RoleName");
    x.RoleImage = r.Text("RoleImage");
    x.RoleHint = r.Text("RoleHint");
    x.RoleTeam = r.Team("RoleTeam");
    return x;
}

RoleCard ReadRoleCard(RecordReader& r) {
    RoleCard x;
    x.RoleName = r.Text("RoleName");
    x.RoleCardImage = r.Text("RoleCardImage");
    x.RoleTeam = r.Team("RoleTeam");
    return x;
}

Pack ReadPack(RecordReader& r) {
    Pack x;
    x.PackName = r.Text("PackName");
    x.PackID = r.Byte("PackID");
    x.Banner = r.Text("Banner");
    x.Texture = r.Text("Texture");
    return x;
}

Boost ReadBoost(RecordReader& r) {
    Boost x;
    x.PackName = r.Text("PackName");
    x.PackID = r.Byte("PackID");
    x.Banner = r.Text("Banner");
    x.Texture = r.Text("Texture");
    return x;
}

Mask ReadMask(RecordReader& r) {
    Mask x;
    x.MaskName = r.Text("MaskName");
    x.Rank = r.Letter("Rank");
    x.MaskFBX = r.Text("MaskFBX");
    x.Texture = r.Text("Texture");
    x.isGold = r.Bool("isGold");
    return x;
}

Tomb ReadTomb(RecordReader& r) {
    Tomb x;
    x.TombName = r.Text("TombName");
    x.Rank = r.Letter("Rank");
    x.TombFBX = r.Text("TombFBX");
    x.Texture = r.Text("Texture");
    return x;
}

Frame ReadFrame(RecordReader& r) {
    Frame x;
    x.FrameName = r.Text("FrameName");
    // FrameAt() goes by the record's place in the file, not by this id. The same holds for PackID
    // in boosts and emote packs, so reordering those files changes what an index means.
    x.FrameID = r.Byte("FrameID");
    x.Rank = r.Letter("Rank");
    x.FrameBack = r.Text("FrameBack");
    x.FrameOut = r.Text("FrameOut");
    x.ShopBG = r.Text("ShopBG");
    x.ShopFR = r.Text("ShopFR");
    return x;
}

EmotePack ReadEmotePack(RecordReader& r) {
    EmotePack x;
    x.PackName = r.Text("PackName");
    x.PackID = r.Byte("PackID");
    x.Banner = r.Text("Banner");
    x.Texture = r.Text("Texture");
    // Gives faults in nested records their full path: the first emote of the third pack is
    // "Emotes[2].Emotes[0]".
    std::string where = r.Where() + ".Emotes";
    x.Emotes = Records(r.Array("Emotes"), where, [](RecordReader& e) {
        Emote m;
        m.EmoteName = e.Text("EmoteName");
        m.EmoteImg = e.Text("EmoteImg");
        return m;
    });
    // Every screen that shows a pack shows one of its emotes.
    if (x.Emotes.empty())
        throw Fault{r.Where(), Quoted("Emotes") + " must hold at least one emote"};
    return x;
}

Gift ReadGift(RecordReader& r) {
    Gift x;
    x.giftID = r.Byte("giftID");
    x.giftName = r.Text("giftName");
    x.texture = r.Text("texture");
    x.price = r.Int32("price");
    return x;
}

Coin ReadCoin(RecordReader& r) {
    Coin x;
    x.coinImg = r.Text("coinImg");
    x.coinImgPopUp = r.Text("coinImgPopUp");
    x.count = r.Int32("count");
    x.price = r.Int32("price");
    return x;
}

Gem ReadGem(RecordReader& r) {
    Gem x;
    x.gemImg = r.Text("gemImg");
    x.gemImgPopUp = r.Text("gemImgPopUp");
    x.count = r.Int32("count");
    return x;
}

PassCultSeason ReadSeason(RecordReader& r) {
    PassCultSeason x;
    x.MainLogo = r.Text("MainLogo");
    x.PageLogo = r.Text("PageLogo");
    std::string where = r.Where() + ".PassCult";
    // A bad picture is labelled with the nested path, such as "PassCultSeasons[0].PassCult[4]".
    x.PassCult = Sprites(r.Array("PassCult"), where, r.Where());
    // The cult bar shows the season's last picture once the player is past it.
    if (x.PassCult.empty()) {
        throw Fault{r.Where(), Quoted("PassCult") + " must hold a picture for at least one level"};
    }
    return x;
}

// A role number is used directly as an index into the cards, so their order in the file matters.
// The count is tested first because the loop below indexes by role. Comparing each card's team
// with IsEvilRole then catches a good role's card standing in an evil role's place, or the
// reverse.
void CheckRoleCards(const std::vector<RoleCard>& cards) {
    if (cards.size() != 10) {
        throw Fault{
            "",
            "RoleCards must hold the cards 0 to 9 (the face-down card and one per role), found " +
                std::to_string(cards.size())};
    }
    for (int role = FTServerCore::Define::ROLE_GHOST;
         role <= FTServerCore::Define::ROLE_PHILOSOPHER; ++role) {
        RoleTeam want = FTServerCore::Define::IsEvilRole(role) ? RoleTeam::BAD : RoleTeam::GOOD;
        if (cards[static_cast<std::size_t>(role)].RoleTeam != want) {
            throw Fault{
                At("RoleCards", static_cast<std::size_t>(role)),
                std::string(Quoted("RoleTeam")) + " must be " +
                    (want == RoleTeam::BAD ? "\"BAD\" (roles 1 to 3)" : "\"GOOD\" (roles 4 to 9)")};
        }
    }
}

// One pack has a second job: its emotes picture the roles, so it needs at least one for each entry
// of strRoles. The number of packs is tested before packs[kPack] is touched, and with <= because
// position kPack exists only when there are kPack + 1 packs.
void CheckEmotePacks(const std::vector<EmotePack>& packs) {
    constexpr auto kPack = static_cast<std::size_t>(ContentTables::RolePicturePack);
    if (packs.size() <= kPack) {
        throw Fault{"", "Emotes must hold at least " + std::to_string(kPack + 1) + " packs: pack " +
                            std::to_string(kPack) + " pictures the roles, found " +
                            std::to_string(packs.size())};
    }
    const auto roles = FTServerCore::Define::strRoles.size();
    if (packs[kPack].Emotes.size() < roles) {
        throw Fault{At("Emotes", kPack), "the role pack must hold one emote per role (" +
                                             std::to_string(roles) + "), found " +
                                             std::to_string(packs[kPack].Emotes.size())};
    }
}

// The bounds test behind the index accessors: with 5 records, 0 to 4 give a pointer, and -1 or 5
// give null. The pointer leads into the vector, so it is good only while the tables object lives
// and that vector is unchanged.
template <typename T>
const T* Checked(const std::vector<T>& v, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= v.size()) return nullptr;
    return &v[static_cast<std::size_t>(index)];
}

}  // namespace

// Gives "tables/masks.json: Masks[3]: ..." for a fault in a record and "tables/masks.json:
// missing" for one of the whole file.
std::string TablesError::ToString() const {
    std::string s = file;
    if (!record.empty()) s += ": " + record;
    s += ": " + message;
    return s;
}

const std::vector<std::string_view>& ContentTables::FileNames() {
    static const std::vector<std::string_view> names = {
        kRoles, kRoleCards, kRoleCamps, kPacks, kMasks, kTombs,     kFrames,  kEmotes,
        kGifts, kBoosts,    kRanks,     kGems,  kCoins, kPassLevel, kSeasons,
    };
    return names;
}

TablesResult ContentTables::LoadWith(const FileReader& read) {
    // Filled as a local, so a fault halfway through leaves no partly loaded tables with the
    // caller.
    ContentTables t;
    std::string_view current;
    auto doc = [&](std::string_view file) -> json {
        // Set before the read, so that a fault in reading, parsing or checking names this file. A
        // check on a finished table must therefore run before the next doc() call, as
        // CheckRoleCards and CheckEmotePacks do.
        current = file;
        std::optional<std::string> text = read(file);
        if (!text) throw Fault{"", "missing"};
        try {
            // A parse error is turned into a Fault because the handler at the end of the load
            // catches no other type.
            return json::parse(*text);
        } catch (const json::exception& e) {
            throw Fault{"", std::string("not valid JSON: ") + e.what()};
        }
    };

    TablesResult result;
    try {
        // The temporary document lasts until the end of this statement, long enough for the
        // readers that refer to it. The records keep copies of its strings.
        t.Roles = Records(doc(kRoles), "Roles", ReadRole);
        t.RoleCards = Records(doc(kRoleCards), "RoleCards", ReadRoleCard);
        CheckRoleCards(t.RoleCards);
        {
            // This file is one object, not an array, so Records does not fit. The document needs a
            // name because `r` keeps a reference to it; a temporary passed to the constructor
            // would be gone before the first Text() call.
            json camps = doc(kRoleCamps);
            RecordReader r(camps, "");
            t.ImgRoleChaos = r.Text("ImgRoleChaos");
            t.ImgRoleCosmos = r.Text("ImgRoleCosmos");
            r.Done();
        }
        t.Packs = Records(doc(kPacks), "Packs", ReadPack);
        t.Masks = Records(doc(kMasks), "Masks", ReadMask);
        t.Tombs = Records(doc(kTombs), "Tombs", ReadTomb);
        t.Frames = Records(doc(kFrames), "Frames", ReadFrame);
        t.Emotes = Records(doc(kEmotes), "Emotes", ReadEmotePack);
        CheckEmotePacks(t.Emotes);
        t.Gifts = Records(doc(kGifts), "Gifts", ReadGift);
        t.Boosts = Records(doc(kBoosts), "Boosts", ReadBoost);
        t.Ranks = Sprites(doc(kRanks), "Ranks");
        // Sprites and Records accept an empty array, so a table that needs an entry has to say so
        // after loading. PassLevel has no such rule and may be empty.
        if (t.Ranks.empty()) throw Fault{"", "Ranks must hold at least one badge"};
        t.Gems = Records(doc(kGems), "Gems", ReadGem);
        t.Coins = Records(doc(kCoins), "Coins", ReadCoin);
        t.PassLevel = Sprites(doc(kPassLevel), "PassLevel");
        t.PassCultSeasons = Records(doc(kSeasons), "PassCultSeasons", ReadSeason);
        if (t.PassCultSeasons.empty())
            throw Fault{"", "PassCultSeasons must hold at least one season"};
    } catch (const Fault& f) {
        // The first fault ends the load, so a file with several mistakes reports them one run at a
        // time.
        result.error = TablesError{std::string(current), f.record, f.message};
        engine::Log("content tables not loaded: {}", result.error.ToString());
        return result;
    }
    result.tables = std::move(t);
    return result;
}

TablesResult ContentTables::Load(const engine::Resources& resources) {
    return LoadWith([&](std::string_view file) { return resources.ReadFile(file); });
}

TablesResult ContentTables::LoadFromDir(const std::filesystem::path& contentDir) {
    return LoadWith([&](std::string_view file) -> std::optional<std::string> {
        std::error_code ec;
        std::filesystem::path p = contentDir / std::filesystem::path(std::string(file));
        // With an error code this test returns false instead of throwing. A directory or an absent
        // path thus gives no text, which LoadWith reports as "missing".
        if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
        std::ifstream in(p, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream buf;
        buf << in.rdbuf();
        if (in.bad()) return std::nullopt;
        // An empty file gives an empty text, not nullopt, so it is refused as invalid JSON and not
        // as missing.
        return buf.str();
    });
}

// This accessor and those down to PassLevelAt take a position in the file's array, counted from 0.
const Role* ContentTables::RoleAt(int role) const {
    return Checked(Roles, role);
}
const RoleCard* ContentTables::RoleCardAt(int role) const {
    return Checked(RoleCards, role);
}
const Mask* ContentTables::MaskAt(int index) const {
    return Checked(Masks, index);
}
const Tomb* ContentTables::TombAt(int index) const {
    return Checked(Tombs, index);
}
const Frame* ContentTables::FrameAt(int index) const {
    return Checked(Frames, index);
}
const EmotePack* ContentTables::EmotePackAt(int index) const {
    return Checked(Emotes, index);
}
const Boost* ContentTables::BoostAt(int index) const {
    return Checked(Boosts, index);
}
const Gift* ContentTables::GiftAt(int index) const {
    return Checked(Gifts, index);
}
const Coin* ContentTables::CoinAt(int index) const {
    return Checked(Coins, index);
}
const Gem* ContentTables::GemAt(int index) const {
    return Checked(Gems, index);
}
const Sprite* ContentTables::RankAt(int rank) const {
    return Checked(Ranks, rank);
}
const Sprite* ContentTables::PassLevelAt(int index) const {
    return Checked(PassLevel, index);
}

// Both indexes are checked in turn: a pack out of range gives null before its emotes are looked
// at.
const Emote* ContentTables::EmoteAt(int pack, int emote) const {
    const EmotePack* p = EmotePackAt(pack);
    return p ? Checked(p->Emotes, emote) : nullptr;
}

// Seasons count from 1 and the vector from 0, so season 1 is the first record and season 0 gives
// null. Testing before the subtraction also keeps the lowest int from overflowing.
const PassCultSeason* ContentTables::SeasonAt(int season) const {
    if (season < 1) return nullptr;
    return Checked(PassCultSeasons, season - 1);
}

// Searches by the PackID field, not by position: a pack with id 7 is found wherever it stands in
// the file. The first match wins, and a number outside 0 to 255 matches nothing, since PackID is a
// byte.
const Pack* ContentTables::PackByID(int groupId) const {
    for (const Pack& p : Packs) {
        if (p.PackID == groupId) return &p;
    }
    return nullptr;
}

// The letters must stay in step with the ItemType constants. They are kinds, not rarities, though
// C, E and M occur as both: HasRecord(u'M', 2) asks for a third mask. An unknown letter, zero
// included, gives false, which keeps such an item out of the listings.
bool ContentTables::HasRecord(char16_t kind, int index) const {
    switch (kind) {
        case u'B':
        case u'F':
            return FrameAt(index) != nullptr;
        case u'C':
            return BoostAt(index) != nullptr;
        case u'E':
            return EmotePackAt(index) != nullptr;
        case u'M':
            return MaskAt(index) != nullptr;
        case u'T':
            return TombAt(index) != nullptr;
        default:
            return false;
    }
}

}  // namespace economy
