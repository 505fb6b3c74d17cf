#pragma once
// FT_SHOP, the lobby socket: the catalogue, the owned items and purchases.
// Most purchases are answered only with a new owned list and new balances.
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Message.h"

namespace protocol::shop {

// int16 id, byte type, byte gameId, byte rank, byte groupId, flag inShop, flag inLevelPass,
// flag inCultPass, int32 price, flag isCoin, byte season
struct Item {
    std::int16_t id = 0;
    std::uint8_t type = 0, gameId = 0, rank = 0, groupId = 0;
    bool inShop = false, inLevelPass = false, inCultPass = false;
    std::int32_t price = 0;
    bool isCoin = false;
    std::uint8_t season = 0;
    bool operator==(const Item&) const = default;
};
inline constexpr std::size_t kItemBytes = 15;

// byte id, int32 price, int32 discount
struct Group {
    std::uint8_t id = 0;
    std::int32_t price = 0, discount = 0;
    bool operator==(const Group&) const = default;
};
inline constexpr std::size_t kGroupBytes = 9;

// ---------------------------------------------------------------- server to client

// int16 count, count x item, byte groupCount, groupCount x group
struct List {
    PROTOCOL_MESSAGE(FT_SHOP, SHOP_LIST);
    std::vector<Item> items{};
    std::vector<Group> groups{};

    void Write(FPacket& p) const;
    static List Read(Reader& r);
    bool operator==(const List&) const = default;
};

// int16 count, count x int16 item id
struct Owned {
    PROTOCOL_MESSAGE(FT_SHOP, SHOP_OWNED);
    std::vector<std::int16_t> items{};

    void Write(FPacket& p) const;
    static Owned Read(Reader& r);
    bool operator==(const Owned&) const = default;
};

// str16 product (the store product whose gems were granted)
struct BuyGem {
    PROTOCOL_MESSAGE(FT_SHOP, SHOP_BUYGEM);
    std::string product{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr16(product);
    }
    static BuyGem Read(Reader& r) { return {.product = r.Str16("product")}; }
    bool operator==(const BuyGem&) const = default;
};

// ---------------------------------------------------------------- client to server

// int16 value: a catalogue id (item), a group id (pack) or a bundle index (coins); a
// failed read names it by what it is ("itemId", "groupId", "bundle")
template <std::uint8_t Sub>
struct NumberRequest {
    static constexpr std::uint8_t category = D::FT_SHOP;
    static constexpr std::uint8_t sub = Sub;
    static constexpr const char* name = Sub == D::SHOP_BUYITEM   ? "SHOP_BUYITEM"
                                        : Sub == D::SHOP_BUYPACK ? "SHOP_BUYPACK"
                                                                 : "SHOP_BUYCOIN";
    static constexpr const char* field = Sub == D::SHOP_BUYITEM   ? "itemId"
                                         : Sub == D::SHOP_BUYPACK ? "groupId"
                                                                  : "bundle";
    static constexpr bool hasSub = true;
    std::int16_t value = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt16(value);
    }
    static NumberRequest Read(Reader& r) { return {.value = r.Int16(field)}; }
    bool operator==(const NumberRequest&) const = default;
};
using BuyItemRequest = NumberRequest<D::SHOP_BUYITEM>;
using BuyPackRequest = NumberRequest<D::SHOP_BUYPACK>;
using BuyCoinRequest = NumberRequest<D::SHOP_BUYCOIN>;

// str16 receipt (the store's proof of a gem purchase)
struct BuyGemRequest {
    PROTOCOL_MESSAGE(FT_SHOP, SHOP_BUYGEM);
    std::string receipt{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr16(receipt);
    }
    static BuyGemRequest Read(Reader& r) { return {.receipt = r.Str16("receipt")}; }
    bool operator==(const BuyGemRequest&) const = default;
};

// (nothing): the next cult level
struct BuyCultLevelRequest {
    PROTOCOL_MESSAGE(FT_SHOP, SHOP_BUYCULTLEVEL);
    void Write(FPacket& p) const { Header(p, category, sub); }
    static BuyCultLevelRequest Read(Reader&) { return {}; }
    bool operator==(const BuyCultLevelRequest&) const = default;
};

}  // namespace protocol::shop
