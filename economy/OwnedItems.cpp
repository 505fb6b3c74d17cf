/*
 * Answers ownership questions by scanning the owned ids and matching them against a catalogue that
 * the caller passes in.
 */
#include "economy/OwnedItems.h"

#include <algorithm>

#include "economy/Items.h"
#include "economy/tables/ContentTables.h"

namespace economy {

bool OwnedItems::IsOwned(std::int16_t id) const {
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

bool OwnedItems::IsPackOwned(std::uint8_t groupId, const Items& items) const {
    for (const Item& item : items.InOrder()) {
        if (item.GroupID == groupId && !IsOwned(item.ID)) return false;
    }
    return true;
}

std::vector<std::int16_t> OwnedItems::OfKind(char16_t kind, const Items& items,
                                             const ContentTables& tables) const {
    std::vector<std::int16_t> out;
    // Walking the owned ids, not the catalogue, keeps their order and repeats. FindShown gives
    // null both for an id the catalogue lacks and for an entry without a record, so both drop out.
    for (std::int16_t id : ids_) {
        const Item* item = items.FindShown(id, tables);
        if (item && item->Type == kind) out.push_back(id);
    }
    return out;
}

}  // namespace economy
