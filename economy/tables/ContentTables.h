#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "economy/tables/Records.h"

namespace engine {
class Resources;
}

namespace economy {

// The first fault found while loading the tables: which file, which record
// (empty when the whole file is at fault) and what is wrong.
struct TablesError {
    std::string file;
    std::string record;
    std::string message;

    // "tables/masks.json: Masks[3]: field "Rank" must be ..."
    std::string ToString() const;
};

struct TablesResult;

// Every cosmetic record table of the client, read once at start from
// content/tables/*.json and fixed afterwards. Numbers from the wire and from
// the profile index these tables; use the *At accessors, which return nullptr
// for an index outside the table, rather than indexing the vectors directly.
class ContentTables {
  public:
    // Each file in the order it is loaded, relative to the content folder.
    static const std::vector<std::string_view>& FileNames();

    // Reads every table through the resources (the client).
    static TablesResult Load(const engine::Resources& resources);
    // Reads every table from `contentDir`/tables/ (the development server,
    // which runs without an engine).
    static TablesResult LoadFromDir(const std::filesystem::path& contentDir);
    // Reads every table through `read`, which returns the text of a file named
    // as in FileNames(), or nothing when there is no such file.
    using FileReader = std::function<std::optional<std::string>(std::string_view file)>;
    static TablesResult LoadWith(const FileReader& read);

    std::vector<Role> Roles;          // by role number, 0 = unknown, like RoleCards
    std::vector<RoleCard> RoleCards;  // by role number 1..9; 0 is the face-down card
    Sprite ImgRoleChaos;              // camp card of roles 1 to 3
    Sprite ImgRoleCosmos;             // camp card of roles 4 to 9
    std::vector<Pack> Packs;
    std::vector<Mask> Masks;
    std::vector<Tomb> Tombs;
    std::vector<Frame> Frames;
    std::vector<EmotePack> Emotes;
    std::vector<Gift> Gifts;
    std::vector<Boost> Boosts;
    std::vector<Sprite> Ranks;  // ladder badges by rank index
    std::vector<Gem> Gems;
    std::vector<Coin> Coins;
    std::vector<Sprite> PassLevel;                // by level - 1
    std::vector<PassCultSeason> PassCultSeasons;  // by season number - 1

    // The emote pack whose emote at index role - 1 pictures each role.
    static constexpr int RolePicturePack = 4;

    const Role* RoleAt(int role) const;
    const RoleCard* RoleCardAt(int role) const;
    const Mask* MaskAt(int index) const;
    const Tomb* TombAt(int index) const;
    const Frame* FrameAt(int index) const;
    const EmotePack* EmotePackAt(int index) const;
    const Emote* EmoteAt(int pack, int emote) const;
    const Boost* BoostAt(int index) const;
    const Gift* GiftAt(int index) const;
    const Coin* CoinAt(int index) const;
    const Gem* GemAt(int index) const;
    const Sprite* RankAt(int rank) const;
    const Sprite* PassLevelAt(int index) const;
    // The record of season number `season`, counted from 1.
    const PassCultSeason* SeasonAt(int season) const;
    // The first Pack whose PackID is `groupId`.
    const Pack* PackByID(int groupId) const;

    // Whether the table that kind letter `kind` selects holds a record at
    // `index` (B and F: Frames, C: Boosts, E: Emotes, M: Masks, T: Tombs). Any
    // other letter selects no table.
    bool HasRecord(char16_t kind, int index) const;
};

// Either the loaded tables or the fault that stopped the load.
struct TablesResult {
    std::optional<ContentTables> tables;
    TablesError error;

    bool ok() const { return tables.has_value(); }
};

}  // namespace economy
