/*
 * Holds the catalogue as a vector in arrival order plus a map from item id to position, and
 * derives the shop lists from it. Put and Clear keep the two in step. Find goes through the map,
 * while the listings scan the vector so that arrival order carries over. They return ids, which
 * stay usable after a later Put has moved the entries in memory.
 */
#include "economy/Items.h"

#include "economy/tables/ContentTables.h"

namespace economy {

std::optional<int> RarityBadgeIndex(char16_t rank) {
    switch (rank) {
        case u'C':
            return 0;
        case u'R':
            return 1;
        case u'E':
            return 2;
        case u'L':
            return 3;
        case u'M':
            return 4;
        default:
            return std::nullopt;
    }
}

int RarityLookIndex(char16_t rank) {
    return RarityBadgeIndex(rank).value_or(0);
}

void Items::Clear() {
    order_.clear();
    index_.clear();
}

bool Items::Put(const Item& item) {
    // The size before the append is the position a new item gets. For an id already present
    // try_emplace changes nothing, and the entry at the stored position is overwritten.
    auto [it, added] = index_.try_emplace(item.ID, order_.size());
    if (!added) {
        order_[it->second] = item;
        return false;
    }
    order_.push_back(item);
    return true;
}

const Item* Items::Find(std::int16_t id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &order_[it->second];
}

const Item* Items::FindShown(std::int16_t id, const ContentTables& tables) const {
    const Item* item = Find(id);
    return item && tables.HasRecord(item->Type, item->GameID) ? item : nullptr;
}

std::vector<std::int16_t> Items::ShopGrid(char16_t kind, const ContentTables& tables) const {
    std::vector<std::int16_t> ids;
    auto pass = [&](auto wanted) {
        for (const Item& item : order_) {
            if (item.Type == kind && wanted(item) && tables.HasRecord(item.Type, item.GameID)) {
                ids.push_back(item.ID);
            }
        }
    };
    pass([](const Item& i) { return i.InShop; });
    // A second scan puts pass items after the shop items: with A pass-only, B in the shop and C
    // both, the result is B, C, A, C.
    pass([](const Item& i) { return i.IsPassItem(); });
    return ids;
}

std::vector<std::int16_t> Items::ShopBanners(char16_t kind, const ContentTables& tables) const {
    std::vector<std::int16_t> ids;
    for (const Item& item : order_) {
        if (item.Type == kind && item.InShop && tables.HasRecord(item.Type, item.GameID))
            ids.push_back(item.ID);
    }
    return ids;
}

std::vector<std::int16_t> Items::OfGroup(std::uint8_t groupId) const {
    std::vector<std::int16_t> ids;
    for (const Item& item : order_) {
        if (item.GroupID == groupId) ids.push_back(item.ID);
    }
    return ids;
}

}  // namespace economy
