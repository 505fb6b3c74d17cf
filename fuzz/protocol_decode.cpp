// Arbitrary bytes as a received payload (category byte first), read as every
// message of every category: once through Decode, which checks the header
// first, and once by the message's own Read with the cursor where its fields
// would begin whatever the header says, so every layout meets every input.
// A read either gives a message or fails with a ReadError; nothing may crash,
// read past the buffer, or hold more list entries than the input had bytes
// (a count from the wire is bounded by what follows it). The same bytes go
// through a table of every category, as a peer dispatches them.
//
// The seeds in fuzz/corpus/protocol_decode/ are payloads written by the
// definitions' own Write: one good message of each category, so the fuzzer
// starts from layouts that read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/Friend.h"
#include "protocol/Game.h"
#include "protocol/KeepAlive.h"
#include "protocol/Lobby.h"
#include "protocol/Login.h"
#include "protocol/Notice.h"
#include "protocol/Report.h"
#include "protocol/Room.h"
#include "protocol/Shop.h"
#include "protocol/Table.h"

namespace {

using protocol::FPacket;
namespace game = protocol::game;
namespace lobby = protocol::lobby;
namespace login = protocol::login;
namespace room = protocol::room;
namespace shop = protocol::shop;
namespace friends = protocol::friends;
namespace notice = protocol::notice;

template <typename... M>
struct List {};

using Game =
    List<game::MyInfo, game::Login, game::UserIn, game::UserOut, game::Start, game::Round,
         game::Dead, game::Alive, game::ShowRole, game::ShowTeam, game::Done, game::Starting,
         game::Demons, game::Skip, game::ShowLove, game::VoteNew, game::RoleBlocked, game::Emote,
         game::Gift, game::Coin, game::VoteRequest, game::SkipRequest, game::LegendKillRequest,
         game::ChaliceRequest, game::EmoteRequest, game::GiftRequest, game::KickRequest>;
using Lobby =
    List<lobby::MyInfo, lobby::Rank, lobby::Quest, lobby::Friends, lobby::ChangeName, lobby::Link,
         lobby::Unlink, lobby::WheelRewards, lobby::CoinGem, lobby::ItemSelect, lobby::Collect,
         lobby::Gem, lobby::Coin, lobby::Exp, lobby::CultPass, lobby::Chalice, lobby::Social,
         lobby::Tutorial, lobby::ProfileAbout, lobby::DailyRewards, lobby::Done,
         lobby::QuestRequest, lobby::FriendsRequest, lobby::ItemSelectRequest,
         lobby::ChangeNameRequest, lobby::LinkRequest, lobby::UnlinkRequest, lobby::CultPassRequest,
         lobby::SocialRequest, lobby::TutorialRequest, lobby::ProfileShowRankRequest,
         lobby::ProfileAboutRequest, lobby::WheelRewardsRequest>;
// GameOpen and the report have no sub-code: they are read, not dispatched.
using Login = List<login::RegisterRequest, login::SignInRequest, login::SocialRequest,
                   login::Register, login::Social, login::SignIn>;
using Room =
    List<room::NormalRequest, room::RankedRequest, room::CustomRequest, room::ContinueRequest,
         room::Normal, room::Ranked, room::Custom, room::Refused, room::Continue>;
using Shop = List<shop::List, shop::Owned, shop::BuyGem, shop::BuyItemRequest, shop::BuyPackRequest,
                  shop::BuyCoinRequest, shop::BuyGemRequest, shop::BuyCultLevelRequest>;
using Friend = List<friends::List, friends::Invite, friends::Add, friends::Profile,
                    friends::ListRequest, friends::AcceptRequest, friends::RemoveRequest,
                    friends::InviteRequest, friends::AddRequest, friends::ProfileRequest>;
using Notice =
    List<notice::ReportFail, notice::ReportSuccess, notice::FriendAddFail, notice::FriendAddSuccess,
         notice::BanDevice, notice::CustomLanguage, notice::Custom, notice::BanUser>;
using Whole = List<login::GameOpen, protocol::report::Report, protocol::keepalive::KeepAlive>;

void Bound(std::size_t entries, std::size_t inputBytes) {
    if (entries > inputBytes) std::abort();
}

// The lists a count from the wire sizes; everything else has a fixed shape.
template <typename M>
void CheckLists(const M&, std::size_t) {}
void CheckLists(const game::Done& m, std::size_t n) {
    Bound(m.roles.size(), n);
}
void CheckLists(const lobby::Quest& m, std::size_t n) {
    Bound(m.quests.size(), n);
}
void CheckLists(const lobby::Friends& m, std::size_t n) {
    Bound(m.friends.size(), n);
}
void CheckLists(const friends::List& m, std::size_t n) {
    Bound(m.friends.size(), n);
}
void CheckLists(const shop::List& m, std::size_t n) {
    Bound(m.items.size() + m.groups.size(), n);
}
void CheckLists(const shop::Owned& m, std::size_t n) {
    Bound(m.items.size(), n);
}

template <typename M>
void ReadAs(const std::vector<std::uint8_t>& bytes) {
    // Through the header check.
    try {
        FPacket p{std::vector<std::uint8_t>(bytes)};
        CheckLists(protocol::Decode<M>(p), bytes.size());
    } catch (const protocol::ReadError&) {
    }
    // The fields alone, whatever the header was.
    const std::size_t header = M::hasSub ? 2 : 1;
    if (bytes.size() < header) return;
    try {
        FPacket p{std::vector<std::uint8_t>(bytes)};
        p.iOffset = static_cast<std::int32_t>(header);
        protocol::Reader r(p);
        CheckLists(M::Read(r), bytes.size());
    } catch (const protocol::ReadError&) {
    }
}

template <typename... M>
void ReadAll(List<M...>, const std::vector<std::uint8_t>& bytes) {
    (ReadAs<M>(bytes), ...);
}

struct Heard {
    int handled = 0;
};

template <typename M>
void Count(Heard& h, const M& m) {
    CheckLists(m, 1 << 16);
    ++h.handled;
}

// One table per category as a peer builds it. Where both directions share a
// sub-code only one can be set, as on either side of the wire; the second
// On replaces the first, so the one listed last is dispatched.
template <typename... M>
protocol::Table<Heard> TableOf(const char* category, List<M...>) {
    protocol::Table<Heard> t(category);
    t.SetSink([](Heard&, std::string_view, const protocol::Outcome&) {});
    (t.template On<M>(&Count<M>), ...);
    return t;
}

void Dispatch(const std::vector<std::uint8_t>& bytes) {
    static const protocol::Table<Heard> tables[] = {
        TableOf("game", Game{}),    TableOf("lobby", Lobby{}), TableOf("login", Login{}),
        TableOf("room", Room{}),    TableOf("shop", Shop{}),   TableOf("friend", Friend{}),
        TableOf("notice", Notice{})};
    if (bytes.empty()) return;
    for (const auto& t : tables) {
        FPacket p{std::vector<std::uint8_t>(bytes)};
        p.iOffset = 1;
        Heard h;
        t.Dispatch(h, p);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    ReadAll(Game{}, bytes);
    ReadAll(Lobby{}, bytes);
    ReadAll(Login{}, bytes);
    ReadAll(Room{}, bytes);
    ReadAll(Shop{}, bytes);
    ReadAll(Friend{}, bytes);
    ReadAll(Notice{}, bytes);
    ReadAll(Whole{}, bytes);
    Dispatch(bytes);
    return 0;
}
