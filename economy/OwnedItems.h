#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace economy {

class ContentTables;
class Items;

// The ids of the items the player owns, in the order the server sent them
// (an id sent twice is listed twice). Replaced by every SHOP_OWNED. These are
// the only ownership rules; no screen decides ownership by itself.
class OwnedItems {
  public:
    void Clear() { ids_.clear(); }
    void Add(std::int16_t id) { ids_.push_back(id); }

    const std::vector<std::int16_t>& List() const { return ids_; }
    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }

    bool IsOwned(std::int16_t id) const;
    // Owned when every catalogue entry of the group is owned; a group that no
    // entry uses counts as owned.
    bool IsPackOwned(std::uint8_t groupId, const Items& items) const;

    // A locker tab: the owned ids, in owned order, whose catalogue entry is of
    // `kind` and can be shown. An id the catalogue lacks is skipped.
    std::vector<std::int16_t> OfKind(char16_t kind, const Items& items,
                                     const ContentTables& tables) const;

  private:
    std::vector<std::int16_t> ids_;
};

}  // namespace economy
