#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/FPacket.h"

namespace devserver {

// What the catalogue needs to know of the client's content: how many records
// each table has and their rarity letters, so that every catalogue GameID is
// a valid index into the client's own table of that kind.
struct ContentSummary {
    std::vector<char> maskRanks;   // Masks, by GameID
    std::vector<char> frameRanks;  // Frames (frames and backgrounds), by GameID
    std::vector<char> tombRanks;   // Tombs, by GameID
    struct EmotePack {
        std::uint8_t packId = 0;
        int emotes = 1;
        bool sold = true;  // false for packs that are content, not merchandise
    };
    std::vector<EmotePack> emotePacks;   // Emotes, by GameID
    std::vector<std::uint8_t> packIds;   // Packs: the group ids of the packs
    std::vector<std::uint8_t> boostIds;  // Boosts (chalice offers), by GameID
    std::vector<int> giftPrices;         // Gifts, by position
    struct CoinBundle {
        int count = 0;  // coins received
        int price = 0;  // gems paid
    };
    std::vector<CoinBundle> coins;  // Coins, by position
    std::vector<int> gemCounts;     // Gems: the store bundles, by gem count
    int rankBadges = 8;             // Ranks: ladder badges
    std::vector<int> cultLevels;    // PassCultSeasons: the levels of each, by season - 1

    // A small stand-in used when the content tables cannot be read, so that
    // the server still starts; its ids agree with nothing but itself.
    static ContentSummary Fallback();
};

struct CatalogueItem {
    std::int16_t id = 0;
    char type = 'M';
    std::uint8_t gameId = 0;
    char rank = 'C';
    std::uint8_t group = 0;  // 0: in no pack
    bool inShop = false;
    bool inLevelPass = false;
    bool inCultPass = false;
    std::int32_t price = 0;
    bool isCoin = true;
    std::uint8_t season = 0;
    int chalices = 0;  // kind C: chalices the offer gives
};

struct CatalogueGroup {
    std::uint8_t id = 0;
    std::int32_t price = 0;
    std::int32_t discount = 0;  // gems actually charged
};

// The cosmetic catalogue and the other price lists of the lobby.
class Catalogue {
  public:
    static Catalogue Build(const ContentSummary& content);

    const CatalogueItem* Find(std::int16_t id) const;
    const CatalogueGroup* FindGroup(int id) const;
    std::vector<const CatalogueItem*> GroupItems(int group) const;
    // The catalogue entry of kind `type` with this GameID.
    const CatalogueItem* ByGameId(char type, int gameId) const;
    // Entries every new account owns and wears (GameID 0 of each kind).
    std::vector<std::int16_t> Starters() const;

    const std::vector<CatalogueItem>& Items() const { return items_; }
    const std::vector<CatalogueGroup>& Groups() const { return groups_; }
    const ContentSummary& Content() const { return content_; }

    // SHOP_LIST: Int16 N, N 15-byte items, byte G, G 9-byte groups.
    FTServerCore::FPacket ListMessage() const;

  private:
    std::vector<CatalogueItem> items_;
    std::vector<CatalogueGroup> groups_;
    std::map<std::int16_t, std::size_t> byId_;
    ContentSummary content_;
};

// Prices of the economy that are not catalogue entries.
inline constexpr int kNameChangePrice = 15000;  // coins
inline constexpr int kCultPassPrice = 85;       // gems
inline constexpr int kStartCoins = 2000;
// Experience for the day's first finished match, and again for its
// advertisement. Experience, not coins: a match's balance change stays the
// one its result shows.
inline constexpr int kDailyExp = 100;
inline constexpr int kStartGems = 50;
// Gems for the next cult level after `cultLevel` levels: rises every five.
constexpr int CultLevelPrice(int cultLevel) {
    return (cultLevel / 5) * 5 + 5;
}

}  // namespace devserver
