#pragma once
namespace economy {
class Items;
class ItemGroupTable;
class OwnedItems;
}  // namespace economy

// The item stores the shop messages fill, as the shop's screens read them.
// They never write to them: a purchase changes them only through the server's
// next owned list.
struct ShopCatalogue {
    const economy::Items& items;
    const economy::ItemGroupTable& groups;
    const economy::OwnedItems& owned;
};
