// The lobby: sign-in, the profile and what follows a sign-in, and the
// requests of the menus. The shop is in Shop.cpp, friends in Friends.cpp.
#include <charconv>
#include <random>
#include <string_view>

#include "devserver/Nick.h"
#include "devserver/ServerImpl.h"
#include "engine/Sha256.h"
#include "net/Define.h"

namespace devserver {

namespace D = FTServerCore::Define;
using engine::ToHex;
using FTServerCore::FPacket;
using FTServerCore::Guid;
namespace lobby = protocol::lobby;
namespace login = protocol::login;
namespace shop = protocol::shop;

namespace {

constexpr int kVersion = D::VERSION;
constexpr int kSocialReward = 100;  // coins for visiting a community page once

// A fresh client secret: 32 random bytes as hex. Only its salted hash is kept.
std::string NewSecret() {
    // Each draw gives 32 bits, so eight draws fill the 32 bytes, lowest byte first. As hex that
    // makes 64 characters, well inside the 128 that the sign-in handler accepts for a hash.
    std::random_device rd;
    std::array<std::uint8_t, 32> b{};
    for (std::size_t i = 0; i < b.size(); i += 4) {
        const std::uint32_t v = rd();
        b[i] = static_cast<std::uint8_t>(v);
        b[i + 1] = static_cast<std::uint8_t>(v >> 8);
        b[i + 2] = static_cast<std::uint8_t>(v >> 16);
        b[i + 3] = static_cast<std::uint8_t>(v >> 24);
    }
    return ToHex(b);
}

// Development identities: "dev:<name>" is a valid Google or Facebook token
// for the identity <name>. Anything else is not a token.
std::optional<std::string> DevIdentity(int provider, std::string_view token) {
    // Only providers 2 and 3 can carry an identity here; with any other number even a well-formed
    // token yields nothing.
    if (provider != 2 && provider != 3) return std::nullopt;
    // A token shorter than four characters just compares unequal here. Once the prefix has
    // matched, substr(4) is in range, and "dev:" alone gives the empty name that the next check
    // refuses.
    if (token.substr(0, 4) != "dev:") return std::nullopt;
    const std::string_view name = token.substr(4);
    if (name.empty() || name.size() > 64) return std::nullopt;
    for (char c : name) {
        // The ranges are spelled out so that the result does not depend on the locale, as isalnum
        // would.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '@';
        if (!ok) return std::nullopt;
    }
    return std::string(name);
}

// Brings a client's id into the one spelling that Guid writes, which is then the key for the store
// and for lobbyOf. Text that is not a Guid gives nullopt, so it never reaches a lookup.
std::optional<std::string> ParseId(std::string_view text) {
    auto g = Guid::Parse(text);
    if (!g) return std::nullopt;
    return g->ToString();
}

}  // namespace

// An account is a moderator by its own flag or by an entry of the options. An entry without '#'
// matches the nick under whatever number, so it covers all accounts that share the nick; one with
// '#' matches a single number.
bool Server::Impl::IsModerator(const Account& a) const {
    if (a.moderator) return true;
    for (const auto& m : opt.moderators) {
        const auto hash = m.find('#');
        if (hash == std::string::npos) {
            if (m == a.nick) return true;
            continue;
        }
        // "nick#0007" as the client shows it, or "nick#7".
        const std::string_view number = std::string_view(m).substr(hash + 1);
        // Compared as a number, so leading zeros don't matter: "0007" and "7" both give 7. The
        // parse must reach the end of the text, so "nick#7x" matches nobody, and neither does
        // "nick#" with nothing after it.
        int queue = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), queue);
        if (ec == std::errc() && end == number.data() + number.size() && !number.empty() &&
            m.compare(0, hash, a.nick) == 0 && queue == a.nickQueue)
            return true;
    }
    return false;
}

// Experience needed to leave a level: 500 at level 1, 750 at level 2, 2750 at level 10. Levels
// below 1 count as 1, which keeps the result at 500 or more; the loop in AddExp relies on that to
// come to an end.
int Server::Impl::LevelExp(int level) {
    return 500 + 250 * (std::max(level, 1) - 1);
}

// Ranks run from 0 to 7 in steps of 400 points: 800 to 1199 is rank 1, 1200 starts rank 2, and
// 3200 or more is rank 7. Ratings below 800 need their own case because integer division rounds
// toward zero, so 799 would otherwise come out as rank 1.
int Server::Impl::RankOf(int rating) {
    const int r = rating < 800 ? 0 : (rating - 800) / 400 + 1;
    return std::clamp(r, 0, 7);
}

// One gain can cross several levels, and exp keeps only what is left over. Level 1 with 400 exp
// gaining 900 has 1300: 500 go for level 2, 750 for level 3, and 50 remain. This changes just the
// object passed in, so the caller has to store it. The result says whether the level rose.
bool Server::Impl::AddExp(Account& a, int exp) {
    bool rose = false;
    a.exp += exp;
    while (a.exp >= LevelExp(a.level)) {
        a.exp -= LevelExp(a.level);
        ++a.level;
        rose = true;
    }
    return rose;
}

// Loads the account anew from the store on each call, so a handler works on current values and has
// to save what it changes. Empty means that the request is to be dropped: either nobody is signed
// in on this connection or the account can't be loaded.
std::optional<Account> Server::Impl::Signed(Conn& c, const char* message) {
    if (c.account.empty()) {
        Log(std::string("ignored ") + message + " from connection " + std::to_string(c.id) +
            ": not signed in");
        return std::nullopt;
    }
    auto a = store.Load(c.account);
    if (!a) Log(std::string("ignored ") + message + ": account vanished");
    return a;
}

// ---- login ----

const Table& Server::Impl::LoginTable() {
    // Built once, on the first call, and shared by all later ones. These handlers are registered
    // with OnConn and get just the connection, since no account is known before the sign-in.
    static const Table t = [] {
        Table t = NewTable("FT_LOGIN");
        OnConn<login::RegisterRequest>(t);
        OnConn<login::SignInRequest>(t);
        OnConn<login::SocialRequest>(t);
        return t;
    }();
    return t;
}

// Creates an account and answers with its id and secret. The connection is not signed in by this:
// c.account stays as it was, and the client has to send a SignInRequest with the pair it got.
void Server::Impl::On(Conn& c, const login::RegisterRequest& m) {
    const std::string& rawNick = Limit(m.nick, "nick", 64);
    const std::string& device = Limit(m.deviceId, "deviceId", 256);
    Limit(m.reserved, "reserved", 256);
    auto nick = CleanNick(rawNick);
    if (!nick) {
        Log("register refused: nick breaks the nick rule");
        return Send(c, login::Register{.result = D::FAILED});
    }
    Account a;
    a.nick = *nick;
    a.device = device;
    a.coins = kStartCoins;
    a.gems = kStartGems;
    const std::string secret = NewSecret();
    // The account and its starter items share one transaction, so an account can't be committed
    // without them. After the first failure the && chain skips the remaining writes and the reply
    // is FAILED.
    Transaction tx(store);
    bool ok = tx.Begun() && store.CreateAccount(a, secret);
    for (auto id : catalogue.Starters()) ok = ok && store.AddOwned(a.id, id);
    if (!ok || !tx.Commit()) {
        LogLimited("storage", "register failed: " + store.Error());
        return Send(c, login::Register{.result = D::FAILED});
    }
    // Comes after the commit because EnsureQuests opens a transaction of its own. If it fails that
    // is only logged, and the registration stands.
    EnsureQuests(a);
    Log("connection " + std::to_string(c.id) + ": registered " + NickLong(a.nick, a.nickQueue) +
        " as " + a.id);
    Send(c, login::Register{.result = D::SUCCESS, .id = a.id, .hash = secret});
}

void Server::Impl::On(Conn& c, const login::SignInRequest& m) {
    Limit(m.id, "id", 64);
    Limit(m.hash, "hash", 128);
    const std::string& device = Limit(m.deviceId, "deviceId", 256);
    Limit(m.reserved, "reserved", 256);
    Limit(m.deviceModel, "deviceModel", 256);
    Limit(m.operatingSystem, "operatingSystem", 256);
    const auto id = ParseId(m.id);
    // A malformed id, an unknown one and a wrong secret get the same answer, so the reply does not
    // tell which of them it was.
    if (!id || !store.CheckSecret(*id, m.hash)) {
        Log("sign-in refused for connection " + std::to_string(c.id));
        return Send(c, login::SignIn{.result = D::FAILED});
    }
    auto a = store.Load(*id);
    if (!a) return Send(c, login::SignIn{.result = D::FAILED});
    if (a->device != device) {
        a->device = device;
        store.Save(*a);
    }
    // One lobby connection per account: a newer sign-in replaces the old.
    auto old = lobbyOf.find(*id);
    // A repeated sign-in on the same connection must not drop itself, hence the comparison of ids.
    // The new entry is written after the Drop, so lobbyOf ends up naming this connection whatever
    // Drop does to the old entry.
    if (old != lobbyOf.end() && old->second != c.id) {
        if (Conn* oc = Find(old->second)) Drop(*oc, "signed in again elsewhere");
    }
    c.account = *id;
    lobbyOf[*id] = c.id;
    Log("connection " + std::to_string(c.id) + ": signed in " + NickLong(a->nick, a->nickQueue));
    // The reply goes first; the data after it is a run of messages that ends with lobby::Done.
    Send(c, login::SignIn{.result = D::SUCCESS, .version = kVersion});
    SendSignInData(c, *a);
}

// Finds the account linked to a social identity and hands out credentials for it. Result 3 means
// the token gave no identity, 2 that no account is linked to it. Like a registration it does not
// sign in; the client does that next with the id and hash.
void Server::Impl::On(Conn& c, const login::SocialRequest& m) {
    const auto identity = DevIdentity(m.provider, Limit(m.token, "token", 4096));
    if (!identity) return Send(c, login::Social{.result = 3});
    const auto account = store.FindLink(m.provider, *identity);
    // No account yet: the client registers and links.
    if (!account) return Send(c, login::Social{.result = 2});
    // Only a hash of the secret is kept, so the account gets a new one.
    const std::string secret = NewSecret();
    if (!store.SetSecret(*account, secret)) return Send(c, login::Social{.result = D::FAILED});
    Send(c, login::Social{.result = D::SUCCESS, .id = *account, .hash = secret});
}

// ---- what follows a sign-in ----

void Server::Impl::SendMyInfo(Conn& c, const Account& a) {
    lobby::MyInfo m;
    m.nick = a.nick;
    m.nickQueue = a.nickQueue;
    m.level = a.level;
    m.exp = a.exp;
    m.levelExp = LevelExp(a.level);
    m.rank = static_cast<std::uint8_t>(RankOf(a.rating));
    m.mostPlayed = static_cast<std::uint8_t>(a.mostPlayed);
    // In thousandths: 2 wins in 3 matches give 666, and the most it can be is 1000. Without a
    // match it is 0, which also avoids the division by zero.
    m.winRatio = static_cast<std::int16_t>(a.matches > 0 ? a.wins * 1000 / a.matches : 0);
    m.mask = static_cast<std::uint8_t>(a.mask);
    m.frame = static_cast<std::uint8_t>(a.frame);
    m.background = static_cast<std::uint8_t>(a.background);
    m.tomb = static_cast<std::uint8_t>(a.tomb);
    m.chalice = a.chalices;
    m.cultPass = a.cultPass;
    m.cultLevel = a.cultLevel;
    m.cultExp = a.cultExp;
    m.cultLevelExp = kCultLevelExp;
    m.eloRate = a.rating;
    m.cultSeason = kCultSeason;
    m.place = store.PlaceOf(a.id);
    m.showRank = a.showRank ? 1 : 0;
    Send(c, m);
}

void Server::Impl::SendCoinGem(Conn& c, const Account& a) {
    Send(c, lobby::CoinGem{.coin = a.coins, .gem = a.gems});
}

void Server::Impl::SendExp(Conn& c, const Account& a) {
    Send(c, lobby::Exp{.level = a.level, .exp = a.exp, .levelExp = LevelExp(a.level)});
}

void Server::Impl::SendCultPass(Conn& c, const Account& a) {
    Send(c, lobby::CultPass{.cultPass = a.cultPass,
                            .cultLevel = a.cultLevel,
                            .cultExp = a.cultExp,
                            .cultLevelExp = kCultLevelExp,
                            .cultSeason = kCultSeason});
}

void Server::Impl::SendRank(Conn& c) {
    lobby::Rank m;
    const auto top = store.TopTen();
    // Always ten places; empty ones carry no nick.
    for (std::size_t i = 0; i < top.size() && i < m.places.size(); ++i)
        m.places[i] = {.nick = top[i].nick, .nickQueue = top[i].nickQueue, .points = top[i].rating};
    Send(c, m);
}

void Server::Impl::EnsureQuests(const Account& a) {
    if (!store.Quests(a.id).empty()) return;
    // Three daily tasks and one weekly, as their texts word them: win on the
    // good side, play the Ghost, survive as the Philosopher; win twenty on
    // the good side in the week.
    const Quest qs[] = {{0, 4, 0, 2, D::ROLE_PHILOSOPHER, false},
                        {1, 0, 0, 1, D::ROLE_GHOST, false},
                        {2, 2, 0, 1, D::ROLE_PHILOSOPHER, false},
                        {3, 4, 0, 20, D::ROLE_PHILOSOPHER, false}};
    Transaction tx(store);
    bool ok = tx.Begun();
    for (const auto& q : qs) ok = ok && store.SaveQuest(a.id, q);
    // Without them the quest page is empty; the next sign-in tries again.
    if (!(ok && tx.Commit()))
        LogLimited("storage", "quests of " + a.id + " not stored: " + store.Error());
}

void Server::Impl::SendQuests(Conn& c, const Account& a) {
    const auto qs = store.Quests(a.id);
    lobby::Quest m;
    // The count, the progress and the target each travel as one byte, so they are capped at 255
    // instead of wrapping around to a small number.
    m.count = static_cast<std::uint8_t>(std::min<std::size_t>(qs.size(), 255));
    for (const auto& q : qs) {
        m.quests.push_back({.type = static_cast<std::uint8_t>(q.type),
                            .current = static_cast<std::uint8_t>(std::min(q.current, 255)),
                            .target = static_cast<std::uint8_t>(std::min(q.target, 255)),
                            .role = static_cast<std::uint8_t>(q.role),
                            .collected = q.collected});
    }
    Send(c, m);
}

void Server::Impl::SendOwned(Conn& c, const std::string& id) {
    Send(c, shop::Owned{.items = store.Owned(id)});
}

// Sends the whole state of the lobby from one copy of the account. That is the rolled one, or the
// caller's if rolling gives nothing, so the sign-in goes through either way. Use `a` and not
// `signedIn` for anything added here.
void Server::Impl::SendSignInData(Conn& c, const Account& signedIn) {
    // A day or a week may have ended since the last visit.
    const Account a = RolledAccount(signedIn.id).value_or(signedIn);
    SendMyInfo(c, a);
    SendCoinGem(c, a);
    SendCultPass(c, a);
    Send(c, lobby::Chalice{.chalice = a.chalices});
    SendRank(c);
    SendQuests(c, a);
    SendDaily(c, a, false);
    // One message for each linked provider, in the same form as the answer to a LinkRequest.
    for (const auto& [provider, identity] : store.LinksOf(a.id)) {
        Send(c, lobby::Link{.result = D::SUCCESS,
                            .provider = static_cast<std::uint8_t>(provider),
                            .account = identity});
    }
    // Pages claimed earlier are told again so that the client knows them; no coins go with them.
    for (int page : store.SocialClaims(a.id))
        Send(c, lobby::Social{.page = static_cast<std::uint8_t>(page)});
    Send(c, lobby::ProfileAbout{.about = a.about});
    Send(c, catalogue.ListMessage());
    SendOwned(c, a.id);
    Send(c, lobby::WheelRewards{.kind = lobby::WheelRewards::kMultiplier,
                                .multiplier = static_cast<std::uint8_t>(a.wheelMultiplier)});
    // A running match this player left: offer to go back.
    auto playing = playingIn.find(a.id);
    // StartMatch makes this entry and Finish removes it. The room is still looked up and its stage
    // checked, so an entry without a running match offers nothing.
    if (playing != playingIn.end()) {
        auto r = rooms.find(playing->second);
        if (r != rooms.end() && r->second->stage == RoomStage::Running)
            Send(c, protocol::room::Continue{});
    }
    // Marks the end of the sign-in data, so new messages belong above it.
    Send(c, lobby::Done{});
}

// ---- lobby requests ----

const Table& Server::Impl::LobbyTable() {
    // Handlers registered with OnAccount also receive the account, unlike those in LoginTable.
    static const Table t = [] {
        Table t = NewTable("FT_LOBBY");
        OnAccount<lobby::QuestRequest>(t);
        OnAccount<lobby::FriendsRequest>(t);
        OnAccount<lobby::ItemSelectRequest>(t);
        OnAccount<lobby::ChangeNameRequest>(t);
        OnAccount<lobby::LinkRequest>(t);
        OnAccount<lobby::UnlinkRequest>(t);
        OnAccount<lobby::CultPassRequest>(t);
        OnAccount<lobby::SocialRequest>(t);
        OnAccount<lobby::TutorialRequest>(t);
        OnAccount<lobby::ProfileShowRankRequest>(t);
        OnAccount<lobby::ProfileAboutRequest>(t);
        OnAccount<lobby::WheelRewardsRequest>(t);
        return t;
    }();
    return t;
}

void Server::Impl::On(Conn& c, Account& a, const lobby::FriendsRequest&) {
    Send(c, lobby::Friends{.friends = FriendEntries(a.id)});
}

void Server::Impl::On(Conn& c, Account& a, const lobby::ItemSelectRequest& m) {
    const std::int16_t id = m.itemId;
    const CatalogueItem* it = catalogue.Find(id);
    if (!it || !store.Owns(a.id, id)) {
        Log("equip refused: item " + std::to_string(id) + " not owned");
        return;
    }
    // The item's type letter chooses the field, and what is stored is the item's gameId; the reply
    // names the catalogue id that the client asked for.
    switch (it->type) {
        case 'M':
            a.mask = it->gameId;
            break;
        case 'F':
            a.frame = it->gameId;
            break;
        case 'B':
            a.background = it->gameId;
            break;
        case 'T':
            a.tomb = it->gameId;
            break;
        // Owned items of other types leave before the save, so the account stays unchanged and no
        // reply goes out.
        default:
            Log("equip refused: item " + std::to_string(id) + " is not worn");
            return;
    }
    if (!Stored(a, "equipped item")) return;
    Send(c, lobby::ItemSelect{.itemId = id});
}

void Server::Impl::On(Conn& c, Account& a, const lobby::ChangeNameRequest& m) {
    const auto nick = CleanNick(Limit(m.nick, "nick", 64));
    auto refuse = [&](const std::string& why) {
        LogLimited("name change refused", "name change refused: " + why);
        Send(c, lobby::ChangeName{.result = D::FAILED});
    };
    if (!nick) return refuse("the nick breaks the rules");
    // The balance is checked and charged in one change, on the account as it
    // is stored: a second connection of the account may have spent it since,
    // and two requests in a row are charged once each.
    Transaction tx(store);
    if (!ReloadInside(tx, a)) return refuse("storage: the account could not be read");
    if (a.coins < kNameChangePrice) return refuse("costs more than the balance");
    const Account before = a;
    a.nick = *nick;
    a.nickQueue = store.NextNickQueue(*nick);
    a.coins -= kNameChangePrice;
    if (!store.Save(a) || !tx.Commit()) {
        a = before;
        return refuse("storage: the change was not stored");
    }
    Send(c, lobby::ChangeName{
                .result = D::SUCCESS, .nick = a.nick, .nickQueue = a.nickQueue, .coin = a.coins});
}

void Server::Impl::On(Conn& c, Account& a, const lobby::LinkRequest& m) {
    const int provider = m.provider;
    const auto identity = DevIdentity(provider, Limit(m.token, "token", 4096));
    if (!identity) return Send(c, lobby::Link{.result = 4});
    // What is linked is read and written in one change, so the same social
    // account cannot end up linked twice.
    Transaction tx(store);
    if (!tx.Begun()) return Send(c, lobby::Link{.result = 0});
    const auto owner = store.FindLink(provider, *identity);
    // That social account belongs to another account.
    if (owner && *owner != a.id) return Send(c, lobby::Link{.result = 2});
    if (!owner) {
        for (const auto& [prov, ident] : store.LinksOf(a.id)) {
            // This account has another of that provider.
            if (prov == provider) return Send(c, lobby::Link{.result = 3});
        }
        if (!store.AddLink(a.id, provider, *identity) || !tx.Commit()) {
            LogLimited("storage", "storage: a link was not stored");
            return Send(c, lobby::Link{.result = 0});
        }
    }
    Send(c, lobby::Link{.result = D::SUCCESS, .provider = m.provider, .account = *identity});
}

// Answered as done only when a link of that provider was there and is gone.
void Server::Impl::On(Conn& c, Account& a, const lobby::UnlinkRequest& m) {
    Transaction tx(store);
    if (!tx.Begun() || !store.RemoveLink(a.id, m.provider) || !tx.Commit())
        return Send(c, lobby::Unlink{.result = D::FAILED});
    Send(c, lobby::Unlink{.result = D::SUCCESS, .provider = m.provider});
}

// Buys the pass, once, on the account as stored: a second connection of the
// account may have bought it or spent the gems since.
void Server::Impl::On(Conn& c, Account& a, const lobby::CultPassRequest&) {
    const std::string what = "cult pass";
    const Account held = a;
    Transaction tx(store);
    if (!ReloadInside(tx, a)) return PurchaseFailed(c, held, what);
    if (a.cultPass) return RefuseCultPurchase(c, a, what, "already owned");
    if (a.gems < kCultPassPrice)
        return RefuseCultPurchase(c, a, what, "costs more than the balance");
    const Account before = a;
    a.gems -= kCultPassPrice;
    a.cultPass = true;
    if (!store.Save(a) || !tx.Commit()) {
        a = before;
        return PurchaseFailed(c, before, what);
    }
    SendCultPass(c, a);
    Send(c, lobby::Gem{.gem = a.gems});
}

void Server::Impl::On(Conn& c, Account& a, const lobby::SocialRequest& m) {
    const int page = m.page;
    if (page < D::SOCIAL_DISCORD || page > D::SOCIAL_YOUTUBE) Refuse("page", "unknown page");
    // ClaimSocial sets this when the page is claimed for the first time. A later claim still gets
    // its page confirmed, but without coins.
    bool fresh = false;
    Transaction tx(store);
    bool ok = tx.Begun() && store.ClaimSocial(a.id, page, fresh);
    // The claim and its coins are in one transaction; otherwise a failed save could use up the
    // claim without paying for it.
    if (ok && fresh) {
        a.coins += kSocialReward;
        ok = store.Save(a);
    }
    if (!ok || !tx.Commit())
        return (void)LogLimited("storage", "social reward not stored: " + store.Error());
    Send(c, lobby::Social{.page = m.page});
    if (fresh) Send(c, lobby::Coin{.coin = a.coins});
}

// byte tutorial: the part finished (1 roles, 2 tours, 3 buttons), told every
// time it is finished; any part counts as having been through the tutorial.
void Server::Impl::On(Conn& c, Account& a, const lobby::TutorialRequest& m) {
    if (m.tutorial < 1 || m.tutorial > 3) Refuse("tutorial", "no such part");
    a.tutorialDone = true;
    if (!Stored(a, "finished tutorial")) return;
    Send(c, lobby::Tutorial{.tutorial = m.tutorial});
}

// No reply is sent, whether or not the save works.
void Server::Impl::On(Conn&, Account& a, const lobby::ProfileShowRankRequest& m) {
    a.showRank = m.showRank != 0;
    Stored(a, "rank shown");
}

void Server::Impl::On(Conn& c, Account& a, const lobby::ProfileAboutRequest& m) {
    // What goes back is the text as stored, so the client shows what others will get.
    a.about = Limit(m.about, "about", 255);
    if (!Stored(a, "about text")) return;
    Send(c, lobby::ProfileAbout{.about = a.about});
}

// The wheel's spin is in Rewards.cpp, beside the advertisements that raise its multiplier.

}  // namespace devserver
