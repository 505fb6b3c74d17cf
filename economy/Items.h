#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace economy {

class ContentTables;

// Kind letters of Item::Type. Each selects the record table that GameID
// indexes; backgrounds and frames share the Frames table.
namespace ItemType {
inline constexpr char16_t Background = u'B';
inline constexpr char16_t Chalice = u'C';  // chalice offer, Boosts
inline constexpr char16_t EmotePack = u'E';
inline constexpr char16_t Frame = u'F';
inline constexpr char16_t Mask = u'M';
inline constexpr char16_t Tomb = u'T';
}  // namespace ItemType

// One catalogue entry as the lobby server sends it. It carries no picture or
// name: those come from the record at GameID in the table of its kind.
struct Item {
    std::int16_t ID = 0;
    char16_t Type = 0;
    std::uint8_t GameID = 0;
    char16_t Rank = 0;
    std::uint8_t GroupID = 0;
    bool InShop = false;
    bool InLevelPass = false;
    bool InCultPass = false;
    std::int32_t Price = 0;
    bool IsCoin = false;
    std::uint8_t Season = 0;  // cult-pass season from 1, when InCultPass

    // Earned from a pass, never bought: shown with a pass badge, not a price.
    bool IsPassItem() const { return InLevelPass || InCultPass; }

    friend bool operator==(const Item&, const Item&) = default;
};

enum class Currency { Coin, Gem };

// The picture a price is shown with.
inline Currency PriceCurrency(const Item& item) {
    return item.IsCoin ? Currency::Coin : Currency::Gem;
}

// Rarity badge of a shop tile: C 0, R 1, E 2, L 3, M 4. Any other letter has
// no badge, and then the tile hides its currency icon too.
std::optional<int> RarityBadgeIndex(char16_t rank);
// Background and side sprites of the product pop-up: the badge index, or 0
// for a letter without one.
int RarityLookIndex(char16_t rank);

// The whole catalogue, keyed by item id, in the order the entries arrived
// (shop tabs list them in that order). Replaced by every SHOP_LIST.
//
// An entry whose GameID has no record in the table of its kind stays in the
// store, since the server sent it, but is shown nowhere: the listings below
// skip it, and FindShown() does not find it.
class Items {
  public:
    void Clear();
    // Adds an entry. An id that is already present is replaced where it stands,
    // as a keyed store does; returns false in that case.
    bool Put(const Item& item);

    const Item* Find(std::int16_t id) const;
    // Find() for an entry that may be shown: its kind selects a table and that
    // table has a record at its GameID.
    const Item* FindShown(std::int16_t id, const ContentTables& tables) const;

    // Entries in arrival order.
    const std::vector<Item>& InOrder() const { return order_; }
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }

    // A grid tab (masks, frames, backgrounds, tombs): first the entries of the
    // kind sold in the shop, then those earned from a pass, each pass in
    // arrival order. An entry that is both is listed in both passes.
    std::vector<std::int16_t> ShopGrid(char16_t kind, const ContentTables& tables) const;
    // A banner tab (emote packs, chalice offers): the entries of the kind sold
    // in the shop.
    std::vector<std::int16_t> ShopBanners(char16_t kind, const ContentTables& tables) const;
    // Every entry that belongs to item group `groupId`, shown or not.
    std::vector<std::int16_t> OfGroup(std::uint8_t groupId) const;

  private:
    std::vector<Item> order_;
    std::unordered_map<std::int16_t, std::size_t> index_;
};

}  // namespace economy
