/*
 * Keeps packs in a vector in arrival order beside a 256-slot index from group id to position, so a
 * lookup is one array access and replacing a pack does not move it.
 */
#include "economy/ItemGroupTable.h"

#include "economy/tables/ContentTables.h"

namespace economy {

void ItemGroupTable::Clear() {
    order_.clear();
    index_.fill(std::nullopt);
}

bool ItemGroupTable::Put(const ItemGroup& group) {
    auto& slot = index_[group.ID];
    if (slot) {
        order_[*slot] = group;
        return false;
    }
    // Taken before the append, so it is the position the new group will have: the first gets 0.
    slot = order_.size();
    order_.push_back(group);
    return true;
}

// The pointer is good only until the next Put or Clear.
const ItemGroup* ItemGroupTable::Find(int id) const {
    if (id < 0 || id >= static_cast<int>(index_.size())) return nullptr;
    const auto& slot = index_[static_cast<std::size_t>(id)];
    return slot ? &order_[*slot] : nullptr;
}

std::vector<std::uint8_t> ItemGroupTable::Shown(const ContentTables& tables) const {
    std::vector<std::uint8_t> ids;
    for (const ItemGroup& g : order_) {
        if (tables.PackByID(g.ID)) ids.push_back(g.ID);
    }
    return ids;
}

}  // namespace economy
