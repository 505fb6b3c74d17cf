/*
 * Checks the catalogue, ownership and group stores directly, without any packets. Listings join
 * three things: the entry's kind letter, its flags, and whether its GameID indexes an existing
 * content record. Ownership queries then combine the owned ids with that catalogue, so the same
 * Items and ContentTables are passed into each call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "economy/ItemGroupTable.h"
#include "economy/Items.h"
#include "economy/OwnedItems.h"
#include "economy/tables/ContentTables.h"

using namespace economy;
using Ids = std::vector<std::int16_t>;

namespace {

// Sets only what the listings depend on. Rank is fixed at C, and the price, currency and season
// stay as Item constructs them.
Item Entry(std::int16_t id, char16_t kind, std::uint8_t gameId, bool inShop, bool levelPass = false,
           bool cultPass = false, std::uint8_t group = 0) {
    Item i;
    i.ID = id;
    i.Type = kind;
    i.GameID = gameId;
    i.Rank = u'C';
    i.GroupID = group;
    i.InShop = inShop;
    i.InLevelPass = levelPass;
    i.InCultPass = cultPass;
    return i;
}

// The records stay blank because only the table sizes matter here: with four frames, GameID 0 to 3
// is valid and 4 is not.
ContentTables Tables() {
    ContentTables t;
    t.Masks.resize(4);
    t.Frames.resize(4);
    t.Emotes.resize(2);
    t.Boosts.resize(2);
    return t;
}

}  // namespace

// A letter outside C, R, E, L and M has no badge but still gets look 0, so the look index can be
// used without a check. Matching is case-sensitive: the small m counts as unknown.
TEST(ItemsRarity, LettersMapToBadgeAndLookIndexes) {
    struct Case {
        char16_t letter;
        std::optional<int> badge;
        int look;
    };
    for (Case c :
         {Case{u'C', 0, 0}, Case{u'R', 1, 1}, Case{u'E', 2, 2}, Case{u'L', 3, 3}, Case{u'M', 4, 4},
          Case{u'X', std::nullopt, 0}, Case{u'm', std::nullopt, 0}, Case{0, std::nullopt, 0}}) {
        EXPECT_EQ(RarityBadgeIndex(c.letter), c.badge) << static_cast<int>(c.letter);
        EXPECT_EQ(RarityLookIndex(c.letter), c.look) << static_cast<int>(c.letter);
    }
}

// Grid tabs list the shop entries first and the pass entries after them, each
// in arrival order; an entry that is both appears in both passes.
TEST(ItemsListing, GridTabsListShopThenPassEntries) {
    ContentTables t = Tables();
    Items items;
    items.Put(Entry(1, u'F', 0, false, true));        // level pass
    items.Put(Entry(2, u'F', 1, true));               // shop
    items.Put(Entry(3, u'F', 2, true, false, true));  // shop and cult pass
    items.Put(Entry(4, u'M', 0, true));               // another kind
    items.Put(Entry(5, u'F', 3, false));              // neither: listed nowhere
    items.Put(Entry(6, u'B', 0, true));               // background on the same Frame record
    // The shop pass yields 2 and 3, the pass-entry pass 1 and 3, so 3 is listed twice. Entry 6
    // shares GameID 0 with entry 1 and is kept out by its kind alone.
    EXPECT_EQ(items.ShopGrid(ItemType::Frame, t), (Ids{2, 3, 1, 3}));
    EXPECT_EQ(items.ShopGrid(ItemType::Background, t), (Ids{6}));
    EXPECT_EQ(items.ShopGrid(ItemType::Tomb, t), Ids{});
}

// Entry 2 has a valid record but is only in the level pass, so unlike a grid tab the banner tab
// omits it. Entry 4 is in the shop, but its GameID 2 is past the two emote records.
TEST(ItemsListing, BannerTabsListOnlyShopEntries) {
    ContentTables t = Tables();
    Items items;
    items.Put(Entry(1, u'E', 0, true));
    items.Put(Entry(2, u'E', 1, false, true));
    items.Put(Entry(3, u'C', 1, true));
    items.Put(Entry(4, u'E', 2, true));  // no third emote pack
    EXPECT_EQ(items.ShopBanners(ItemType::EmotePack, t), (Ids{1}));
    EXPECT_EQ(items.ShopBanners(ItemType::Chalice, t), (Ids{3}));
}

// A pack is owned when no catalogue entry of its group is missing from the owned ids; nothing
// records the pack itself.
TEST(OwnedQueries, PackOwnershipFollowsItsEntries) {
    Items items;
    items.Put(Entry(1, u'M', 0, false, false, false, 3));
    items.Put(Entry(2, u'F', 0, false, false, false, 3));
    items.Put(Entry(3, u'M', 1, true, false, false, 4));
    OwnedItems owned;
    owned.Add(1);
    EXPECT_TRUE(owned.IsOwned(1));
    EXPECT_FALSE(owned.IsOwned(2));
    EXPECT_FALSE(owned.IsPackOwned(3, items));  // one of two entries
    owned.Add(2);
    EXPECT_TRUE(owned.IsPackOwned(3, items));
    EXPECT_FALSE(owned.IsPackOwned(4, items));
    // A group that no entry uses counts as owned.
    EXPECT_TRUE(owned.IsPackOwned(9, items));
    // With an empty catalogue no entry can be missing, so the answer is true for a group nobody
    // has bought. A true result therefore does not prove that the player holds anything.
    EXPECT_TRUE(owned.IsPackOwned(9, Items{}));
}

TEST(OwnedQueries, LockerListsOwnedEntriesOfAKindInOwnedOrder) {
    ContentTables t = Tables();
    Items items;
    items.Put(Entry(1, u'M', 0, true));
    items.Put(Entry(2, u'M', 1, true));
    items.Put(Entry(3, u'E', 0, true));
    OwnedItems owned;
    // Id 2 is added twice and stays twice: the mask list comes out as 2, 1, 2, neither sorted nor
    // reduced to distinct ids.
    for (std::int16_t id : {2, 3, 1, 2}) owned.Add(id);
    EXPECT_EQ(owned.OfKind(ItemType::Mask, items, t), (Ids{2, 1, 2}));
    EXPECT_EQ(owned.OfKind(ItemType::EmotePack, items, t), (Ids{3}));
    EXPECT_EQ(owned.OfKind(ItemType::Frame, items, t), Ids{});
}

// Find takes a wider integer than the stored byte. Cut down to a byte, 256 would become 0 and -1
// would become 255; both of those groups are present, so a missing range check would show up here.
TEST(ItemsStore, GroupTableFindsOnlyByteIds) {
    ItemGroupTable g;
    g.Put({0, 1, 1});
    g.Put({255, 2, 2});
    EXPECT_NE(g.Find(0), nullptr);
    EXPECT_NE(g.Find(255), nullptr);
    EXPECT_EQ(g.Find(256), nullptr);
    EXPECT_EQ(g.Find(-1), nullptr);
    EXPECT_EQ(g.Find(7), nullptr);
    g.Clear();
    EXPECT_EQ(g.Find(0), nullptr);
    EXPECT_TRUE(g.empty());
}
