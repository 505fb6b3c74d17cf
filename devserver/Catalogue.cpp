/*
 * Turns the sizes and rarity letters of the client's tables into the numbered price list of the
 * lobby shop, and answers lookups in it. Build does the work in one pass: it numbers the items
 * kind by kind, prices them, then ties some of them into packs, and the other methods only read
 * the result. Lookups by id go through an index of positions, while the rest scan the lists.
 * Pointers handed out lead into the catalogue's own lists, so they must not outlive it.
 */
#include "devserver/Catalogue.h"

#include "net/Define.h"
#include "protocol/Shop.h"

namespace devserver {

namespace D = FTServerCore::Define;

ContentSummary ContentSummary::Fallback() {
    ContentSummary c;
    // Entry 0 of each rank list becomes a starter that is not sold, so these lists leave seven
    // masks, four frames, four backgrounds and three tombs for the shop.
    c.maskRanks = {'C', 'C', 'R', 'R', 'E', 'E', 'L', 'M'};
    c.frameRanks = {'C', 'R', 'E', 'L', 'M'};
    c.tombRanks = {'C', 'R', 'E', 'L'};
    c.emotePacks = {{0, 4}, {1, 4}, {2, 4}};
    c.packIds = {1, 2};
    c.boostIds = {0, 1, 2};
    c.giftPrices = {10, 25, 50, 100};
    c.coins = {{1000, 10}, {5000, 45}, {12000, 100}};
    c.gemCounts = {5, 35, 80, 150, 200, 650};
    c.cultLevels = {30};
    return c;
}

namespace {

// Coin prices for the cheap rarities, gem prices for the rare ones.
void PriceByRank(CatalogueItem& it) {
    switch (it.rank) {
        case 'C':
            it.price = 500;
            it.isCoin = true;
            break;
        case 'R':
            it.price = 1500;
            it.isCoin = true;
            break;
        case 'E':
            it.price = 40;
            it.isCoin = false;
            break;
        case 'L':
            it.price = 90;
            it.isCoin = false;
            break;
        case 'M':
            it.price = 200;
            it.isCoin = false;
            break;
        // An unknown letter still gets a price. The '?' that the content loader puts for a letter
        // outside ASCII ends up here.
        default:
            it.price = 1000;
            it.isCoin = true;
            break;
    }
}

}  // namespace

Catalogue Catalogue::Build(const ContentSummary& content) {
    Catalogue cat;
    cat.content_ = content;
    std::int16_t next = 1;
    // Ids count up from 1 in the order of the calls below, so a table that grows shifts the ids of
    // the kinds after it. With the fallback content masks get 1 to 8, frames 9 to 13 and
    // backgrounds 14 to 18. The index keeps positions, not pointers, because the vector moves its
    // items as it grows.
    auto add = [&](CatalogueItem it) {
        it.id = next++;
        cat.byId_[it.id] = cat.items_.size();
        cat.items_.push_back(it);
    };
    auto addKind = [&](char type, const std::vector<char>& ranks) {
        // A GameID is one byte, so entries past 255 are left out instead of wrapping round to 0.
        for (std::size_t g = 0; g < ranks.size() && g < 256; ++g) {
            CatalogueItem it;
            it.type = type;
            it.gameId = static_cast<std::uint8_t>(g);
            it.rank = ranks[g];
            if (g == 0) {
                it.inShop = false;  // everybody starts with it
                it.price = 0;
            } else {
                it.inShop = true;
                PriceByRank(it);
            }
            add(it);
        }
    };
    addKind('M', content.maskRanks);
    addKind('F', content.frameRanks);
    addKind('B', content.frameRanks);
    addKind('T', content.tombRanks);
    for (std::size_t g = 0; g < content.emotePacks.size() && g < 256; ++g) {
        CatalogueItem it;
        it.type = 'E';
        it.gameId = static_cast<std::uint8_t>(g);
        it.rank = 'E';
        it.inShop = g != 0 && content.emotePacks[g].sold;
        it.price = g == 0 ? 0 : 60;
        it.isCoin = false;
        add(it);
    }
    for (std::size_t g = 0; g < content.boostIds.size() && g < 256; ++g) {
        CatalogueItem it;
        it.type = 'C';
        it.gameId = static_cast<std::uint8_t>(g);
        it.rank = 'R';
        it.inShop = true;
        // Offer 0 gives 1 chalice for 15 gems, offer 1 gives 5 for 75 and offer 2 gives 10 for
        // 150.
        it.chalices = g == 0 ? 1 : static_cast<int>(g) * 5;
        it.price = it.chalices * 15;
        it.isCoin = false;
        add(it);
    }
    // Pack k holds the k+1-th mask, frame and tomb (never the starters), so
    // every pack has contents and none of them is free.
    for (std::size_t k = 0; k < content.packIds.size(); ++k) {
        const std::uint8_t gid = content.packIds[k];
        if (gid == 0) continue;  // 0 means "in no pack" on our side
        CatalogueGroup grp;
        grp.id = gid;
        int full = 0;
        for (char type : {'M', 'F', 'T'}) {
            for (auto& it : cat.items_) {
                if (it.type == type && it.gameId == k + 1 && it.group == 0) {
                    it.group = gid;
                    // Packs are priced in gems, so coin prices count at 100 coins a gem. The first
                    // fallback pack holds a 500 coin mask, a 1500 coin frame and a 1500 coin tomb:
                    // 5 + 15 + 15 = 35, and the discount below is 35 * 7 / 10 = 24 in whole gems.
                    full += it.isCoin ? it.price / 100 : it.price;
                    break;
                }
            }
        }
        // Reached when no mask, frame or tomb has GameID k + 1; such a pack is left out of the
        // list.
        if (full == 0) continue;
        grp.price = full;
        grp.discount = std::max(1, full * 7 / 10);
        cat.groups_.push_back(grp);
    }
    return cat;
}

const CatalogueItem* Catalogue::Find(std::int16_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &items_[it->second];
}

const CatalogueGroup* Catalogue::FindGroup(int id) const {
    for (const auto& g : groups_) {
        if (g.id == id) return &g;
    }
    return nullptr;
}

std::vector<const CatalogueItem*> Catalogue::GroupItems(int group) const {
    std::vector<const CatalogueItem*> out;
    // 0 marks the items in no pack, so it must not be matched as if it were a pack.
    if (group == 0) return out;
    for (const auto& it : items_) {
        if (it.group == group) out.push_back(&it);
    }
    return out;
}

const CatalogueItem* Catalogue::ByGameId(char type, int gameId) const {
    for (const auto& it : items_) {
        if (it.type == type && it.gameId == gameId) return &it;
    }
    return nullptr;
}

std::vector<std::int16_t> Catalogue::Starters() const {
    std::vector<std::int16_t> out;
    for (const auto& it : items_) {
        // Boosts are skipped because their GameID 0 is an ordinary offer for sale. The fallback
        // content gives the starters 1, 9, 14, 19 and 23.
        if (it.gameId == 0 && it.type != 'C') out.push_back(it.id);
    }
    return out;
}

FTServerCore::FPacket Catalogue::ListMessage() const {
    protocol::shop::List m;
    m.items.reserve(items_.size());
    for (const auto& it : items_) {
        m.items.push_back({.id = it.id,
                           .type = static_cast<std::uint8_t>(it.type),
                           .gameId = it.gameId,
                           .rank = static_cast<std::uint8_t>(it.rank),
                           .groupId = it.group,
                           .inShop = it.inShop,
                           .inLevelPass = it.inLevelPass,
                           .inCultPass = it.inCultPass,
                           .price = it.price,
                           .isCoin = it.isCoin,
                           .season = it.season});
    }
    for (const auto& g : groups_)
        m.groups.push_back({.id = g.id, .price = g.price, .discount = g.discount});
    return protocol::Encode(m);
}

}  // namespace devserver
