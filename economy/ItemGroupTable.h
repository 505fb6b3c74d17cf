#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace economy {

class ContentTables;

// A pack sold as one purchase. Its contents are the catalogue entries whose
// GroupID equals ID; its name and pictures are the Pack record with that PackID.
struct ItemGroup {
    std::uint8_t ID = 0;
    std::int32_t Price = 0;     // full price, shown struck through
    std::int32_t Discount = 0;  // the price charged, in gems

    friend bool operator==(const ItemGroup&, const ItemGroup&) = default;
};

// Every pack, keyed by group id, in the order the groups arrived. Replaced by
// every SHOP_LIST. A group with no Pack record stays in the table but is left
// out of Shown().
class ItemGroupTable {
  public:
    void Clear();
    // Adds a group; an id already present is replaced where it stands
    // (returns false then).
    bool Put(const ItemGroup& group);

    const ItemGroup* Find(int id) const;
    const std::vector<ItemGroup>& InOrder() const { return order_; }
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }

    // The offers tab: the ids of the groups that have a Pack record, in
    // arrival order.
    std::vector<std::uint8_t> Shown(const ContentTables& tables) const;

  private:
    std::vector<ItemGroup> order_;
    // Position in order_ by group id; a byte key needs no hashing.
    std::array<std::optional<std::size_t>, 256> index_{};
};

}  // namespace economy
