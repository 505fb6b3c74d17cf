#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "economy/ShopPacketHandler.h"
#include "economy/tables/ContentTables.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "net/FPacket.h"
#include "protocol/Shop.h"

using namespace economy;
using FTServerCore::FPacket;
using Bytes = std::vector<std::uint8_t>;
namespace Define = FTServerCore::Define;
namespace shop = protocol::shop;

namespace {

struct RecordingEffects : ShopEffects {
    int ownedChanged = 0;
    std::vector<std::string> confirmed;
    void OwnedItemsChanged() override { ++ownedChanged; }
    void ConfirmPendingPurchase(const std::string& productID) override {
        confirmed.push_back(productID);
    }
};

// Three masks, two frames, one pack record (group 1).
ContentTables SmallTables() {
    ContentTables t;
    t.Masks.resize(3);
    t.Frames.resize(2);
    t.Tombs.resize(1);
    t.Emotes.resize(1);
    t.Boosts.resize(1);
    t.Packs = {{"Starter", 1, "pack_1_banner", "pack_1"}};
    return t;
}

struct Shop : ::testing::Test {
    engine::LogCapture quiet;  // the handler reports content mismatches
    ContentTables tables = SmallTables();
    Items items;
    ItemGroupTable groups;
    OwnedItems owned;
    RecordingEffects effects;
    ShopPacketHandler handler{items, groups, owned, tables, effects};

    // Dispatches a whole payload as the main loop does: the category byte is
    // read first, then the handler takes the rest.
    protocol::Outcome Receive(const Bytes& payload) {
        FPacket p{Bytes(payload)};
        EXPECT_EQ(p.ReadByte(), Define::FT_SHOP);
        return handler.Handle(p);
    }
};

// The wire form of a catalogue entry.
shop::Item Wire(const Item& i) {
    return {i.ID,          static_cast<std::uint8_t>(i.Type),
            i.GameID,      static_cast<std::uint8_t>(i.Rank),
            i.GroupID,     i.InShop,
            i.InLevelPass, i.InCultPass,
            i.Price,       i.IsCoin,
            i.Season};
}

Bytes ListOf(std::initializer_list<Item> items, std::initializer_list<ItemGroup> groups) {
    shop::List m;
    for (const Item& i : items) m.items.push_back(Wire(i));
    for (const ItemGroup& g : groups) m.groups.push_back({g.ID, g.Price, g.Discount});
    return protocol::Encode(m).PayloadBytes();
}

Bytes OwnedOf(std::vector<std::int16_t> ids) {
    return protocol::Encode(shop::Owned{.items = std::move(ids)}).PayloadBytes();
}

// SHOP_LIST with two items and one group, every field distinct.
const Bytes kList = {
    0x06, 0x01,              // FT_SHOP, SHOP_LIST
    0x02, 0x00,              // N = 2
    0x0A, 0x00,              // ID 10
    'M',  0x02, 'R',  0x01,  // Type, GameID 2, Rank, GroupID 1
    0x01, 0x00, 0x00,        // InShop, InLevelPass, InCultPass
    0xE8, 0x03, 0x00, 0x00,  // Price 1000
    0x01, 0x00,              // IsCoin, Season 0
    0xFF, 0x7F,              // ID 32767
    'F',  0x01, 'X',  0x00,  // Type, GameID 1, Rank, GroupID 0
    0x00, 0x00, 0x01,        // InShop, InLevelPass, InCultPass
    0x9C, 0xFF, 0xFF, 0xFF,  // Price -100
    0x00, 0x02,              // IsCoin, Season 2
    0x01,                    // G = 1
    0x01,                    // group ID 1
    0x64, 0x00, 0x00, 0x00,  // Price 100
    0x3C, 0x00, 0x00, 0x00,  // Discount 60
};
const Item kMask{10, u'M', 2, u'R', 1, true, false, false, 1000, true, 0};
const Item kFrame{32767, u'F', 1, u'X', 0, false, false, true, -100, false, 2};
const ItemGroup kGroup{1, 100, 60};

}  // namespace

TEST_F(Shop, ListIsReadFieldByFieldAndTheBuilderWritesTheSameBytes) {
    Receive(kList);
    ASSERT_EQ(items.size(), 2u);
    ASSERT_NE(items.Find(10), nullptr);
    EXPECT_EQ(*items.Find(10), kMask);
    ASSERT_NE(items.Find(32767), nullptr);
    EXPECT_EQ(*items.Find(32767), kFrame);
    EXPECT_EQ(items.InOrder()[0].ID, 10);  // arrival order
    ASSERT_NE(groups.Find(1), nullptr);
    EXPECT_EQ(*groups.Find(1), kGroup);
    // The catalogue changes no screen by itself.
    EXPECT_EQ(effects.ownedChanged, 0);

    EXPECT_EQ(ListOf({kMask, kFrame}, {kGroup}), kList);
}

TEST_F(Shop, OnlyAFlagByteOfOneReadsTrue) {
    Bytes msg = kList;
    msg[10] = 2;    // InShop
    msg[11] = 255;  // InLevelPass
    msg[12] = 1;    // InCultPass
    msg[17] = 2;    // IsCoin
    Receive(msg);
    const Item* i = items.Find(10);
    ASSERT_NE(i, nullptr);
    EXPECT_FALSE(i->InShop);
    EXPECT_FALSE(i->InLevelPass);
    EXPECT_TRUE(i->InCultPass);
    EXPECT_FALSE(i->IsCoin);
}

TEST_F(Shop, ListReplacesTheWholeCatalogue) {
    Receive(kList);
    Receive({0x06, 0x01, 0x00, 0x00, 0x00});  // N = 0, G = 0
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(groups.empty());

    Receive(kList);
    // A negative count lists no item; the groups after it are still read.
    Receive({0x06, 0x01, 0xFF, 0xFF, 0x01, 0x07, 0x0A, 0, 0, 0, 0x05, 0, 0, 0});
    EXPECT_TRUE(items.empty());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(*groups.Find(7), (ItemGroup{7, 10, 5}));
}

TEST_F(Shop, RepeatedIdKeepsTheLaterRecordInTheFirstPlace) {
    Item a2 = kMask;
    a2.Price = 5;
    engine::LogCapture log;
    Receive(ListOf({kMask, kFrame, a2}, {{1, 10, 9}, {1, 20, 19}}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items.InOrder()[0].ID, kMask.ID);
    EXPECT_EQ(items.InOrder()[0].Price, 5);
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.Find(1)->Price, 20);
    EXPECT_TRUE(log.Contains("item ids sent twice, the later one kept: 10"));
}

// An index the content does not have is kept as the server sent it but never
// reaches a table: every listing skips it.
TEST_F(Shop, EntriesWithoutARecordAreShownNowhere) {
    engine::LogCapture log;
    Receive(ListOf(
        {
            {1, u'M', 2, u'C', 0, true, false, false, 10, true, 0},    // last mask: shown
            {2, u'M', 3, u'C', 0, true, false, false, 10, true, 0},    // one past the masks
            {3, u'F', 255, u'C', 0, true, false, false, 10, true, 0},  // far past the frames
            {4, u'Z', 0, u'C', 0, true, false, false, 10, true, 0},    // a kind with no table
            {5, u'F', 1, u'C', 0, true, false, false, 10, true, 0},
        },
        {{1, 100, 60}, {9, 100, 60}}));  // group 9 has no pack record

    EXPECT_EQ(items.size(), 5u);
    EXPECT_NE(items.Find(2), nullptr);
    EXPECT_EQ(items.FindShown(2, tables), nullptr);
    EXPECT_EQ(items.FindShown(3, tables), nullptr);
    EXPECT_EQ(items.FindShown(4, tables), nullptr);
    EXPECT_NE(items.FindShown(1, tables), nullptr);
    EXPECT_EQ(items.ShopGrid(ItemType::Mask, tables), (std::vector<std::int16_t>{1}));
    EXPECT_EQ(items.ShopGrid(ItemType::Frame, tables), (std::vector<std::int16_t>{5}));
    EXPECT_EQ(groups.Shown(tables), (std::vector<std::uint8_t>{1}));
    EXPECT_TRUE(log.Contains("shown nowhere: 2, 3, 4"));
    EXPECT_TRUE(log.Contains("no pack record are shown nowhere: 9"));

    // An owned id the catalogue lacks, or whose entry has no record, is not in the locker.
    Receive(OwnedOf({2, 77, 1, 3, 5}));
    EXPECT_EQ(owned.OfKind(ItemType::Mask, items, tables), (std::vector<std::int16_t>{1}));
    EXPECT_EQ(owned.OfKind(ItemType::Frame, items, tables), (std::vector<std::int16_t>{5}));
}

// Every cut of a valid list is dropped before the stores change: the
// catalogue from before stays whole.
TEST_F(Shop, TruncatedListIsDroppedAndTheOldCatalogueStays) {
    for (std::size_t len = 2; len < kList.size(); ++len) {
        SCOPED_TRACE(len);
        items.Clear();
        items.Put(kFrame);
        const protocol::Outcome o =
            Receive(Bytes(kList.begin(), kList.begin() + static_cast<long>(len)));
        EXPECT_TRUE(o.Dropped());
        EXPECT_EQ(o.sub, Define::SHOP_LIST);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(*items.Find(kFrame.ID), kFrame);
        EXPECT_TRUE(groups.empty());
    }
}

TEST_F(Shop, TruncatedListNamesTheFieldThatFailed) {
    const struct {
        std::size_t len;
        const char* field;
    } cases[] = {
        {3, "count"},                      // half a count
        {25, "count"},                     // inside the second item: the count promised more
        {34, "groupCount"},                // both items, no group count
        {kList.size() - 1, "groupCount"},  // the group promised more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.len);
        const protocol::Outcome o =
            Receive(Bytes(kList.begin(), kList.begin() + static_cast<long>(c.len)));
        ASSERT_TRUE(o.Dropped());
        EXPECT_STREQ(o.field, c.field);
    }
}

TEST_F(Shop, OwnedListKeepsOrderAndRepeatsAndRefreshesTheShop) {
    const Bytes msg = {0x06, 0x02, 0x03, 0x00, 0x05, 0x00, 0x05, 0x00, 0xFE, 0xFF};
    Receive(msg);
    EXPECT_EQ(owned.List(), (std::vector<std::int16_t>{5, 5, -2}));
    EXPECT_EQ(effects.ownedChanged, 1);
    EXPECT_EQ(OwnedOf({5, 5, -2}), msg);

    EXPECT_TRUE(Receive({0x06, 0x02, 0x00, 0x80}).Handled());  // N = -32768: an empty list
    EXPECT_TRUE(owned.empty());
    EXPECT_EQ(effects.ownedChanged, 2);
}

TEST_F(Shop, TruncatedOwnedListChangesNothingAndRefreshesNothing) {
    owned.Add(99);
    const protocol::Outcome o = Receive({0x06, 0x02, 0x03, 0x00, 0x05, 0x00, 0x06, 0x00, 0x07});
    ASSERT_TRUE(o.Dropped());
    EXPECT_STREQ(o.field, "count");
    EXPECT_EQ(owned.List(), (std::vector<std::int16_t>{99}));
    EXPECT_EQ(effects.ownedChanged, 0);
}

TEST_F(Shop, GemPurchaseAnswerConfirmsTheProduct) {
    const Bytes msg = {0x06, 0x06, 0x05, 0x00, 'g', 'e', 'm', '3', '5'};
    Receive(msg);
    EXPECT_EQ(effects.confirmed, (std::vector<std::string>{"gem35"}));
    EXPECT_EQ(protocol::Encode(shop::BuyGem{.product = "gem35"}).PayloadBytes(), msg);

    const protocol::Outcome o = Receive({0x06, 0x06, 0x05, 0x00, 'g', 'e'});
    ASSERT_TRUE(o.Dropped());
    EXPECT_STREQ(o.field, "product");
    EXPECT_EQ(effects.confirmed.size(), 1u);
}

TEST_F(Shop, OtherSubCodesAreIgnored) {
    Receive(kList);
    for (std::uint8_t sub :
         {Define::SHOP_BUYITEM, Define::SHOP_BUYPACK, Define::SHOP_BUYCOIN, Define::SHOP_BUYCHALICE,
          Define::SHOP_BUYCULTLEVEL, std::uint8_t{0}, std::uint8_t{200}}) {
        EXPECT_TRUE(Receive({0x06, sub, 0x00, 0x00, 0x00}).Ignored());
    }
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_EQ(effects.ownedChanged, 0);
    const protocol::Outcome none = Receive({0x06});  // no sub-code at all
    ASSERT_TRUE(none.Dropped());
    EXPECT_STREQ(none.field, "sub-code");
}

TEST(ShopBuilders, CountsThatDoNotFitTheWireAreCut) {
    shop::List many;
    many.groups.resize(300);
    for (std::size_t i = 0; i < many.groups.size(); ++i)
        many.groups[i].id = static_cast<std::uint8_t>(i);
    const Bytes b = protocol::Encode(many).PayloadBytes();
    ASSERT_EQ(b.size(), 2u + 2u + 1u + 255u * 9u);
    EXPECT_EQ(b[4], 255);
}
