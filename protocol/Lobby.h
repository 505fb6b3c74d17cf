#pragma once
// FT_LOBBY, the lobby socket: the player's profile and balances, quests,
// friends, cosmetics and the small requests of the menus. Messages the
// server sends carry the plain name of their sub-code; requests end in
// Request.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Friend.h"
#include "protocol/Message.h"

namespace protocol::lobby {

// ---------------------------------------------------------------- server to client

// str16 nick, int32 nickQueue, int32 level, int32 exp, int32 levelExp, byte rank,
// byte mostPlayed, int16 winRatio, byte mask, byte frame, byte background, byte tomb,
// int32 chalice, flag cultPass, int32 cultLevel, int32 cultExp, int32 cultLevelExp,
// int32 eloRate, byte cultSeason, int32 place, byte showRank
struct MyInfo {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_MYINFO);
    std::string nick{};
    std::int32_t nickQueue = 0, level = 0, exp = 0, levelExp = 0;
    std::uint8_t rank = 0, mostPlayed = 0;
    std::int16_t winRatio = 0;
    std::uint8_t mask = 0, frame = 0, background = 0, tomb = 0;
    std::int32_t chalice = 0;
    bool cultPass = false;
    std::int32_t cultLevel = 0, cultExp = 0, cultLevelExp = 0, eloRate = 0;
    std::uint8_t cultSeason = 0;
    std::int32_t place = 0;
    std::uint8_t showRank = 0;

    void Write(FPacket& p) const;
    static MyInfo Read(Reader& r);
    bool operator==(const MyInfo&) const = default;
};

// str16 nick, int32 nickQueue, int32 points
struct RankEntry {
    std::string nick{};
    std::int32_t nickQueue = 0;
    std::int32_t points = 0;
    bool operator==(const RankEntry&) const = default;
};

// 10 x (str16 nick, int32 nickQueue, int32 points), best first; empty places have no nick
struct Rank {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_RANK);
    static constexpr std::size_t kPlaces = 10;
    std::array<RankEntry, kPlaces> places{};

    void Write(FPacket& p) const;
    static Rank Read(Reader& r);
    bool operator==(const Rank&) const = default;
};

// byte type, byte current, byte target, byte role, flag collected
struct QuestEntry {
    std::uint8_t type = 0, current = 0, target = 0, role = 0;
    bool collected = false;
    bool operator==(const QuestEntry&) const = default;
};

// byte count, then min(count, 6) x quest; the client has six quest bars and the entries
// past them are not sent
struct Quest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_QUEST);
    static constexpr std::size_t kBars = 6;
    static constexpr std::size_t kEntryBytes = 5;
    // As sent; quests holds min(count, kBars) entries.
    std::uint8_t count = 0;
    std::vector<QuestEntry> quests{};

    void Write(FPacket& p) const;
    static Quest Read(Reader& r);
    bool operator==(const Quest&) const = default;
};

// byte count, count x (guid id, str16 nick, byte status)
struct Friends {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_FRIENDS);
    std::vector<friends::Entry> friends{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        friends::WriteEntries(p, friends);
    }
    static Friends Read(Reader& r) { return {.friends = friends::ReadEntries(r)}; }
    bool operator==(const Friends&) const = default;
};

// byte result; result 1: str8 nick, int32 nickQueue, int32 coin (after the price)
struct ChangeName {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_CHANGENAME);
    std::uint8_t result = D::SUCCESS;
    std::string nick{};
    std::int32_t nickQueue = 0;
    std::int32_t coin = 0;

    void Write(FPacket& p) const;
    static ChangeName Read(Reader& r);
    bool operator==(const ChangeName&) const = default;
};

// byte result; result 1: byte provider, str8 account
struct Link {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_LINK);
    std::uint8_t result = D::SUCCESS;
    std::uint8_t provider = 0;
    std::string account{};

    void Write(FPacket& p) const;
    static Link Read(Reader& r);
    bool operator==(const Link&) const = default;
};

// byte result; result 1: byte provider
struct Unlink {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_UNLINK);
    std::uint8_t result = D::SUCCESS;
    std::uint8_t provider = 0;

    void Write(FPacket& p) const;
    static Unlink Read(Reader& r);
    bool operator==(const Unlink&) const = default;
};

// byte kind; kind 1: byte segment (the one won); kind 0: byte multiplier; else nothing
struct WheelRewards {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_WHEELREWARDS);
    static constexpr std::uint8_t kSpin = 1;
    static constexpr std::uint8_t kMultiplier = 0;
    std::uint8_t kind = kMultiplier;
    std::uint8_t segment = 0;
    std::uint8_t multiplier = 0;

    void Write(FPacket& p) const;
    static WheelRewards Read(Reader& r);
    bool operator==(const WheelRewards&) const = default;
};

// int32 coin, int32 gem
struct CoinGem {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_COINGEM);
    std::int32_t coin = 0;
    std::int32_t gem = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt32(coin);
        p.AddInt32(gem);
    }
    static CoinGem Read(Reader& r) {
        CoinGem m;
        m.coin = r.Int32("coin");
        m.gem = r.Int32("gem");
        return m;
    }
    bool operator==(const CoinGem&) const = default;
};

// int16 itemId (the item now worn)
struct ItemSelect {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_ITEMSELECT);
    std::int16_t itemId = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt16(itemId);
    }
    static ItemSelect Read(Reader& r) {
        ItemSelect m;
        m.itemId = r.Int16("itemId");
        return m;
    }
    bool operator==(const ItemSelect&) const = default;
};

// int32 coins, int32 exp (what the collected quests gave)
struct Collect {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_COLLECT);
    std::int32_t coins = 0;
    std::int32_t exp = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt32(coins);
        p.AddInt32(exp);
    }
    static Collect Read(Reader& r) {
        Collect m;
        m.coins = r.Int32("coins");
        m.exp = r.Int32("exp");
        return m;
    }
    bool operator==(const Collect&) const = default;
};

// int32 gem
struct Gem {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_GEM);
    std::int32_t gem = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt32(gem);
    }
    static Gem Read(Reader& r) {
        Gem m;
        m.gem = r.Int32("gem");
        return m;
    }
    bool operator==(const Gem&) const = default;
};

// int32 coin
struct Coin {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_COIN);
    std::int32_t coin = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt32(coin);
    }
    static Coin Read(Reader& r) {
        Coin m;
        m.coin = r.Int32("coin");
        return m;
    }
    bool operator==(const Coin&) const = default;
};

// int32 level, int32 exp, int32 levelExp
struct Exp {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_EXP);
    std::int32_t level = 0;
    std::int32_t exp = 0;
    std::int32_t levelExp = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt32(level);
        p.AddInt32(exp);
        p.AddInt32(levelExp);
    }
    static Exp Read(Reader& r) {
        Exp m;
        m.level = r.Int32("level");
        m.exp = r.Int32("exp");
        m.levelExp = r.Int32("levelExp");
        return m;
    }
    bool operator==(const Exp&) const = default;
};

// flag cultPass, int32 cultLevel, int32 cultExp, int32 cultLevelExp, byte cultSeason
struct CultPass {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_CULTPASS);
    bool cultPass = false;
    std::int32_t cultLevel = 0;
    std::int32_t cultExp = 0;
    std::int32_t cultLevelExp = 0;
    std::uint8_t cultSeason = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(cultPass ? 1 : 0);
        p.AddInt32(cultLevel);
        p.AddInt32(cultExp);
        p.AddInt32(cultLevelExp);
        p.AddByte(cultSeason);
    }
    static CultPass Read(Reader& r) {
        CultPass m;
        m.cultPass = r.Flag("cultPass");
        m.cultLevel = r.Int32("cultLevel");
        m.cultExp = r.Int32("cultExp");
        m.cultLevelExp = r.Int32("cultLevelExp");
        m.cultSeason = r.Byte("cultSeason");
        return m;
    }
    bool operator==(const CultPass&) const = default;
};

// int32 chalice
struct Chalice {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_CHALICE);
    std::int32_t chalice = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt32(chalice);
    }
    static Chalice Read(Reader& r) {
        Chalice m;
        m.chalice = r.Int32("chalice");
        return m;
    }
    bool operator==(const Chalice&) const = default;
};

// byte page (SOCIAL_*, its reward was claimed)
struct Social {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_SOCIAL);
    std::uint8_t page = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(page);
    }
    static Social Read(Reader& r) {
        Social m;
        m.page = r.Byte("page");
        return m;
    }
    bool operator==(const Social&) const = default;
};

// int32 tutorial
struct Tutorial {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_TUTORIAL);
    std::int32_t tutorial = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt32(tutorial);
    }
    static Tutorial Read(Reader& r) {
        Tutorial m;
        m.tutorial = r.Int32("tutorial");
        return m;
    }
    bool operator==(const Tutorial&) const = default;
};

// str16 about
struct ProfileAbout {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_PROFILEABOUT);
    std::string about{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr16(about);
    }
    static ProfileAbout Read(Reader& r) {
        ProfileAbout m;
        m.about = r.Str16("about");
        return m;
    }
    bool operator==(const ProfileAbout&) const = default;
};

// byte success, byte failure, flag show, byte doubled
struct DailyRewards {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_DAILYREWARDS);
    std::uint8_t success = 0;
    std::uint8_t failure = 0;
    bool show = false;
    std::uint8_t doubled = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(success);
        p.AddByte(failure);
        p.AddByte(show ? 1 : 0);
        p.AddByte(doubled);
    }
    static DailyRewards Read(Reader& r) {
        DailyRewards m;
        m.success = r.Byte("success");
        m.failure = r.Byte("failure");
        m.show = r.Flag("show");
        m.doubled = r.Byte("doubled");
        return m;
    }
    bool operator==(const DailyRewards&) const = default;
};

// (nothing): the end of what follows a sign-in
struct Done {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_DONE);
    void Write(FPacket& p) const { Header(p, category, sub); }
    static Done Read(Reader&) { return {}; }
    bool operator==(const Done&) const = default;
};

// ---------------------------------------------------------------- client to server

// byte operation (0: collect the finished quests)
struct QuestRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_QUEST);
    std::uint8_t operation = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(operation);
    }
    static QuestRequest Read(Reader& r) {
        QuestRequest m;
        m.operation = r.Byte("operation");
        return m;
    }
    bool operator==(const QuestRequest&) const = default;
};

// byte request (1)
struct FriendsRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_FRIENDS);
    std::uint8_t request = 1;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(request);
    }
    static FriendsRequest Read(Reader& r) {
        FriendsRequest m;
        m.request = r.Byte("request");
        return m;
    }
    bool operator==(const FriendsRequest&) const = default;
};

// int16 itemId (a catalogue id to put on)
struct ItemSelectRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_ITEMSELECT);
    std::int16_t itemId = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddInt16(itemId);
    }
    static ItemSelectRequest Read(Reader& r) {
        ItemSelectRequest m;
        m.itemId = r.Int16("itemId");
        return m;
    }
    bool operator==(const ItemSelectRequest&) const = default;
};

// str8 nick
struct ChangeNameRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_CHANGENAME);
    std::string nick{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr8(nick);
    }
    static ChangeNameRequest Read(Reader& r) {
        ChangeNameRequest m;
        m.nick = r.Str8("nick");
        return m;
    }
    bool operator==(const ChangeNameRequest&) const = default;
};

// byte provider, str16 token
struct LinkRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_LINK);
    std::uint8_t provider = 0;
    std::string token{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(provider);
        p.AddStr16(token);
    }
    static LinkRequest Read(Reader& r) {
        LinkRequest m;
        m.provider = r.Byte("provider");
        m.token = r.Str16("token");
        return m;
    }
    bool operator==(const LinkRequest&) const = default;
};

// byte provider
struct UnlinkRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_UNLINK);
    std::uint8_t provider = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(provider);
    }
    static UnlinkRequest Read(Reader& r) {
        UnlinkRequest m;
        m.provider = r.Byte("provider");
        return m;
    }
    bool operator==(const UnlinkRequest&) const = default;
};

// (nothing): buy the cult pass
struct CultPassRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_CULTPASS);
    void Write(FPacket& p) const { Header(p, category, sub); }
    static CultPassRequest Read(Reader&) { return {}; }
    bool operator==(const CultPassRequest&) const = default;
};

// byte page (SOCIAL_*)
struct SocialRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_SOCIAL);
    std::uint8_t page = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(page);
    }
    static SocialRequest Read(Reader& r) {
        SocialRequest m;
        m.page = r.Byte("page");
        return m;
    }
    bool operator==(const SocialRequest&) const = default;
};

// byte tutorial (the part finished: 1, 2 or 3)
struct TutorialRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_TUTORIAL);
    std::uint8_t tutorial = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(tutorial);
    }
    static TutorialRequest Read(Reader& r) {
        TutorialRequest m;
        m.tutorial = r.Byte("tutorial");
        return m;
    }
    bool operator==(const TutorialRequest&) const = default;
};

// byte showRank
struct ProfileShowRankRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_PROFILESHOWRANK);
    std::uint8_t showRank = 0;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(showRank);
    }
    static ProfileShowRankRequest Read(Reader& r) {
        ProfileShowRankRequest m;
        m.showRank = r.Byte("showRank");
        return m;
    }
    bool operator==(const ProfileShowRankRequest&) const = default;
};

// str8 about
struct ProfileAboutRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_PROFILEABOUT);
    std::string about{};

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddStr8(about);
    }
    static ProfileAboutRequest Read(Reader& r) {
        ProfileAboutRequest m;
        m.about = r.Str8("about");
        return m;
    }
    bool operator==(const ProfileAboutRequest&) const = default;
};

// byte operation (1: spin)
struct WheelRewardsRequest {
    PROTOCOL_MESSAGE(FT_LOBBY, LOBBY_WHEELREWARDS);
    std::uint8_t operation = 1;

    void Write(FPacket& p) const {
        Header(p, category, sub);
        p.AddByte(operation);
    }
    static WheelRewardsRequest Read(Reader& r) {
        WheelRewardsRequest m;
        m.operation = r.Byte("operation");
        return m;
    }
    bool operator==(const WheelRewardsRequest&) const = default;
};
}  // namespace protocol::lobby
