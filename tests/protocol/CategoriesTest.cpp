/*
 * Pins how lobby, login, room, shop, friend and notice messages are named, written and read. Names
 * are checked at compile time. The round-trip tests hand sample values to ExpectAll, which encodes
 * and decodes each one and then tries every shorter copy, while the last two tests decode handmade
 * or cut bytes and compare the field the ReadError names. A sample may give a non-default value
 * only to fields its own form sends, because a field left off the wire comes back at its default
 * and the comparison fails.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "Check.h"
#include "protocol/Friend.h"
#include "protocol/Lobby.h"
#include "protocol/Login.h"
#include "protocol/Notice.h"
#include "protocol/Room.h"
#include "protocol/Shop.h"

namespace {

namespace D = FTServerCore::Define;
namespace lobby = protocol::lobby;
namespace login = protocol::login;
namespace room = protocol::room;
namespace shop = protocol::shop;
namespace friends = protocol::friends;
namespace notice = protocol::notice;
using protocol::FPacket;
using prototest::ExpectAll;
using prototest::FailsOn;
using Bytes = std::vector<std::uint8_t>;

// The sixteen bytes are all different, so one that is lost or doubled changes the value. The text
// must stay a well-formed GUID, because the result of Parse is dereferenced directly.
FTServerCore::Guid SomeId() {
    return *FTServerCore::Guid::Parse("03020100-0504-0706-0809-0a0b0c0d0e0f");
}

// The messages one template defines for several sub-codes are named by their own.
constexpr bool Named(const char* name, std::string_view expected) {
    // Going through string_view compares the characters; == on two const char pointers would
    // compare addresses.
    return std::string_view(name) == expected;
}
// A wrong name here stops the build, before any test runs.
static_assert(Named(login::Register::name, "LOGIN_REGISTER"));
static_assert(Named(login::Social::name, "LOGIN_SOCIAL"));
static_assert(Named(room::NormalRequest::name, "ROOM_NORMAL"));
static_assert(Named(room::RankedRequest::name, "ROOM_RANKED"));
static_assert(Named(room::Custom::name, "ROOM_CUSTOM"));
static_assert(Named(notice::ReportFail::name, "NOTICE_REPORTFAIL"));
static_assert(Named(notice::BanDevice::name, "NOTICE_BANDEVICE"));
static_assert(Named(shop::BuyPackRequest::name, "SHOP_BUYPACK"));
// This one checks the label of the request's field, not the name of the message.
static_assert(Named(shop::BuyCoinRequest::field, "bundle"));
static_assert(Named(friends::AcceptRequest::name, "FRIEND_ACCEPT"));
static_assert(Named(friends::ProfileRequest::name, "FRIEND_PROFILE"));

// Builds the failed form of a reply: only result is set and the rest stays at its defaults. The
// round trip then also demands that decoding leaves alone whatever the failed form does not carry.
template <typename M>
M Refused() {
    M m;
    m.result = D::FAILED;
    return m;
}

// The closing byte check reads as category 4, sub-code 2, two zero bytes for the length of the
// empty host, then the port with its low byte first: 0xBEEF becomes EF BE. As a signed sixteen-bit
// value that port would be negative.
TEST(ProtocolCategories, LoginAndRoomLayoutsRoundTripAndEveryCutFails) {
    login::SignInRequest signIn;
    signIn.id = "acc-1";
    signIn.hash = "h";
    signIn.deviceModel = "desk";
    ExpectAll(login::RegisterRequest{.nick = "Anna", .deviceId = "dev", .reserved = ""}, signIn,
              login::SocialRequest{.provider = 2, .token = "tok"},
              login::GameOpen{.id = "acc-1", .hash = "h", .coinOption = 2},
              login::Register{.id = "acc-1", .hash = "h"}, Refused<login::Register>(),
              login::SignIn{.version = 16}, Refused<login::SignIn>());
    room::Custom custom;
    custom.host = "127.0.0.1";
    custom.port = 40000;
    custom.code = "ABC123";
    // The join request carries a code, while the create request in the list below carries option
    // and voice, so both actions of the same message are covered.
    room::CustomRequest join;
    join.action = D::ROOM_JOIN;
    join.code = "ABC123";
    ExpectAll(room::NormalRequest{.option = 1, .voice = true, .language = 3},
              room::RankedRequest{.option = 0},
              room::CustomRequest{.action = D::ROOM_CREATE, .option = 2, .voice = true}, join,
              room::ContinueRequest{.answer = 2}, room::Normal{.host = "h", .port = 65535}, custom,
              room::Refused{.reason = D::REFUSE_COIN}, room::Continue{});
    // The port is all sixteen bits.
    EXPECT_EQ(protocol::Encode(room::Ranked{.host = "", .port = 0xBEEF}).PayloadBytes(),
              (Bytes{4, 2, 0, 0, 0xEF, 0xBE}));
}

TEST(ProtocolCategories, LobbyLayoutsRoundTripAndEveryCutFails) {
    lobby::MyInfo me;
    me.nick = "Anna";
    me.cultPass = true;
    me.eloRate = 1016;
    // A negative place checks that the sign survives the trip.
    me.place = -1;
    lobby::Rank rank;
    rank.places[0] = {"Best", 1, 2000};
    rank.places[9] = {"", 0, 0};
    lobby::Quest quest;
    // count is a field of its own beside the entries, so it has to agree with the two quests
    // filled in on the next line.
    quest.count = 2;
    quest.quests = {{1, 3, 5, 7, false}, {2, 5, 5, 0, true}};
    // Replies that can fail appear twice, once accepted and once through Refused. The three
    // WheelRewards differ by kind: 1 comes with a segment, 0 with a multiplier, and 9 with
    // neither.
    ExpectAll(me, rank, quest, lobby::Friends{.friends = {{SomeId(), "Bob", 1}, {{}, "", 3}}},
              lobby::ChangeName{.nick = "Ann", .nickQueue = 12, .coin = 90},
              Refused<lobby::ChangeName>(), lobby::Link{.provider = 1, .account = "a@b"},
              Refused<lobby::Link>(), lobby::Unlink{.provider = 2}, Refused<lobby::Unlink>(),
              lobby::WheelRewards{.kind = 1, .segment = 5},
              lobby::WheelRewards{.kind = 0, .multiplier = 2}, lobby::WheelRewards{.kind = 9});
    ExpectAll(lobby::CoinGem{.coin = 5, .gem = 6}, lobby::ItemSelect{.itemId = -3},
              lobby::Collect{.coins = 1, .exp = 2}, lobby::Gem{.gem = 1}, lobby::Coin{.coin = 2},
              lobby::Exp{.level = 1, .exp = 2, .levelExp = 3},
              lobby::CultPass{.cultPass = true, .cultLevel = 4, .cultSeason = 2},
              lobby::Chalice{.chalice = 3}, lobby::Social{.page = D::SOCIAL_REDDIT},
              lobby::Tutorial{.tutorial = 2}, lobby::ProfileAbout{.about = "hi"},
              lobby::DailyRewards{.success = 3, .show = true}, lobby::Done{});
    ExpectAll(lobby::QuestRequest{}, lobby::FriendsRequest{}, lobby::ItemSelectRequest{.itemId = 7},
              lobby::ChangeNameRequest{.nick = "New"},
              lobby::LinkRequest{.provider = 1, .token = "t"}, lobby::UnlinkRequest{.provider = 1},
              lobby::CultPassRequest{}, lobby::SocialRequest{.page = 1},
              lobby::TutorialRequest{.tutorial = 3}, lobby::ProfileShowRankRequest{.showRank = 1},
              lobby::ProfileAboutRequest{.about = "me"}, lobby::WheelRewardsRequest{});
}

TEST(ProtocolCategories, ShopFriendAndNoticeLayoutsRoundTripAndEveryCutFails) {
    shop::List list;
    // The second item is left at its defaults, so the list has more than one entry and a mistake
    // in an item's length would shift everything after it. The empty List below covers counts of
    // zero.
    list.items = {{.id = 300, .type = 'M', .gameId = 4, .inShop = true, .price = 250}, {}};
    list.groups = {{.id = 2, .price = 900, .discount = 20}};
    friends::Profile ranked;
    ranked.nick = "Bob";
    ranked.showRank = 1;
    ranked.rank = 3;
    // showRank selects the form: ranked has 1 and a rank, levelled has 0 and a level. The copied
    // rank is cleared so that the value still compares equal if that form does not send it.
    friends::Profile levelled = ranked;
    levelled.showRank = 0;
    levelled.rank = 0;
    levelled.level = 12;
    ExpectAll(list, shop::List{}, shop::Owned{.items = {1, 2, -7}},
              shop::BuyGem{.product = "qv.gem35"}, shop::BuyItemRequest{.value = 300},
              shop::BuyPackRequest{.value = 2}, shop::BuyCoinRequest{.value = 1},
              shop::BuyGemRequest{.receipt = "dev:qv.gem35"}, shop::BuyCultLevelRequest{});
    ExpectAll(friends::List{.friends = {{SomeId(), "Bob", 2}}},
              friends::Invite{.nick = "Bob#12", .code = "ABC123"},
              friends::Add{.id = SomeId(), .nick = "Bob#12"}, ranked, levelled,
              friends::ListRequest{}, friends::AcceptRequest{.id = SomeId()},
              friends::RemoveRequest{.id = SomeId()}, friends::InviteRequest{.id = SomeId()},
              friends::ProfileRequest{.id = SomeId()}, friends::AddRequest{.seat = 9});
    // The until value of BanUser is far beyond 32 bits, so it only survives if the field is
    // written and read at 64 bits.
    ExpectAll(notice::ReportFail{}, notice::ReportSuccess{}, notice::FriendAddFail{},
              notice::FriendAddSuccess{}, notice::BanDevice{},
              notice::CustomLanguage{.text = "Hello", .turkish = "Merhaba"},
              notice::Custom{.text = "Removed."}, notice::BanUser{.until = 638000000000000000});
}

// A count off the wire is checked against the bytes that follow before
// anything is reserved for it.
TEST(ProtocolCategories, CountsLargerThanTheMessageFailOnTheCount) {
    // m serves only to carry the message type. The result is the failed field and its reason, or
    // "read" when decoding succeeds; bytes left over are not reported.
    auto failure = [](auto m, Bytes bytes) -> std::string {
        FPacket in(std::move(bytes));
        try {
            protocol::Decode<decltype(m)>(in);
        } catch (const protocol::ReadError& e) {
            return std::string(e.field()) + ": " + e.reason();
        }
        return "read";
    };
    // FF 7F is 0x7FFF with the low byte first, a count of 32767 with just two bytes behind it.
    EXPECT_EQ(failure(shop::Owned{}, {6, 2, 0xFF, 0x7F, 1, 0}),
              "count: count larger than the message");
    // FF FF reads as -1 in a signed sixteen-bit count, which is refused for its sign, before its
    // size matters.
    EXPECT_EQ(failure(shop::Owned{}, {6, 2, 0xFF, 0xFF}), "count: negative count");
    // One item is announced but three bytes are too few for it, so the error lands on count and
    // not on a field inside the item.
    EXPECT_EQ(failure(shop::List{}, {6, 1, 1, 0, 1, 2, 3}), "count: count larger than the message");
    EXPECT_EQ(failure(lobby::Friends{}, {2, 5, 255, 0}), "count: count larger than the message");
    EXPECT_EQ(failure(friends::List{}, {7, 1, 1}), "count: count larger than the message");
    // Quests past the six bars are not sent, so a count of 200 needs only six.
    Bytes quests = {2, 4, 200};
    // Six quests of five bytes each, 30 bytes in all, every one set to 1.
    quests.resize(quests.size() + 6 * 5, 1);
    EXPECT_EQ(failure(lobby::Quest{}, quests), "read");
    // Two quests need ten bytes and only five follow. The cap of six does not help here, as the
    // count is below it.
    EXPECT_EQ(failure(lobby::Quest{}, {2, 4, 2, 1, 1, 1, 1, 1}),
              "count: count larger than the message");
}

TEST(ProtocolCategories, ACutNamesTheFieldItStoppedOn) {
    lobby::MyInfo me;
    me.nick = "Al";
    // category, sub-code, str16 of two, four int32, rank, mostPlayed: the win ratio is next.
    EXPECT_EQ(FailsOn(me, 2 + 4 + 16 + 2), "winRatio");
    // Counting back from the full size keeps these checks independent of the fields in front.
    // Losing one byte hits showRank, the last field; losing five already reaches place.
    const std::size_t full = protocol::Encode(me).PayloadBytes().size();
    EXPECT_EQ(FailsOn(me, full - 1), "showRank");
    EXPECT_EQ(FailsOn(me, full - 5), "place");
    // With showRank at 0, the field that follows the first twelve bytes is level, which confirms
    // the choice of form.
    EXPECT_EQ(FailsOn(friends::Profile{.showRank = 0}, 2 + 2 + 4 + 4), "level");
    EXPECT_EQ(FailsOn(login::GameOpen{}, 5), "coinOption");
}

}  // namespace
