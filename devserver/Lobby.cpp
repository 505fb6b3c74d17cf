// The lobby: sign-in, profile, economy and friends.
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

namespace {

constexpr int kVersion = D::VERSION;
constexpr int kCultSeason = 1;
constexpr int kSocialReward = 100;  // coins for visiting a community page once
constexpr int kWheelSegments[10] = {50, 100, 150, 200, 250, 300, 400, 500, 750, 1000};

// A fresh client secret: 32 random bytes as hex. Only its salted hash is kept.
std::string NewSecret() {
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
    if (provider != 2 && provider != 3) return std::nullopt;
    if (token.substr(0, 4) != "dev:") return std::nullopt;
    const std::string_view name = token.substr(4);
    if (name.empty() || name.size() > 64) return std::nullopt;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '@';
        if (!ok) return std::nullopt;
    }
    return std::string(name);
}

std::optional<std::string> ParseId(std::string_view text) {
    auto g = Guid::Parse(text);
    if (!g) return std::nullopt;
    return g->ToString();
}

}  // namespace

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
        int queue = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), queue);
        if (ec == std::errc() && end == number.data() + number.size() && !number.empty() &&
            m.compare(0, hash, a.nick) == 0 && queue == a.nickQueue)
            return true;
    }
    return false;
}

int Server::Impl::LevelExp(int level) {
    return 500 + 250 * (std::max(level, 1) - 1);
}

int Server::Impl::RankOf(int rating) {
    const int r = rating < 800 ? 0 : (rating - 800) / 400 + 1;
    return std::clamp(r, 0, 7);
}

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

void Server::Impl::OnLogin(Conn& c, FPacket& p) {
    Fields f(p, "FT_LOGIN");
    const std::uint8_t sub = f.Byte("sub-code");
    if (sub == D::LOGIN_REGISTER) {
        Fields r(p, "LOGIN_REGISTER");
        const std::string rawNick = r.Str16("nick", 64);
        const std::string device = r.Str16("device id", 256);
        r.Str16("reserved", 256);
        auto reply = Msg(D::FT_LOGIN, D::LOGIN_REGISTER);
        auto nick = CleanNick(rawNick);
        if (!nick) {
            Log("register refused: nick breaks the nick rule");
            reply.AddByte(D::FAILED);
            Send(c, reply);
            return;
        }
        Account a;
        a.nick = *nick;
        a.device = device;
        a.coins = kStartCoins;
        a.gems = kStartGems;
        const std::string secret = NewSecret();
        Transaction tx(store);
        bool ok = store.CreateAccount(a, secret);
        for (auto id : catalogue.Starters()) ok = ok && store.AddOwned(a.id, id);
        if (!ok) {
            Log("register failed: " + store.Error());
            reply.AddByte(D::FAILED);
            Send(c, reply);
            return;
        }
        tx.Commit();
        EnsureQuests(a);
        Log("connection " + std::to_string(c.id) + ": registered " + NickLong(a.nick, a.nickQueue) +
            " as " + a.id);
        reply.AddByte(D::SUCCESS);
        reply.AddStr16(a.id);
        reply.AddStr16(secret);
        Send(c, reply);
        return;
    }
    if (sub == D::LOGIN_SIGNIN) {
        Fields r(p, "LOGIN_SIGNIN");
        const std::string rawId = r.Str16("account id", 64);
        const std::string secret = r.Str16("hash", 128);
        const std::string device = r.Str16("device id", 256);
        r.Str16("reserved", 256);
        r.Str16("device model", 256);
        r.Str16("operating system", 256);
        auto reply = Msg(D::FT_LOGIN, D::LOGIN_SIGNIN);
        const auto id = ParseId(rawId);
        if (!id || !store.CheckSecret(*id, secret)) {
            Log("sign-in refused for connection " + std::to_string(c.id));
            reply.AddByte(D::FAILED);
            Send(c, reply);
            return;
        }
        auto a = store.Load(*id);
        if (!a) {
            reply.AddByte(D::FAILED);
            Send(c, reply);
            return;
        }
        if (a->device != device) {
            a->device = device;
            store.Save(*a);
        }
        // One lobby connection per account: a newer sign-in replaces the old.
        auto old = lobbyOf.find(*id);
        if (old != lobbyOf.end() && old->second != c.id) {
            if (Conn* oc = Find(old->second)) Drop(*oc, "signed in again elsewhere");
        }
        c.account = *id;
        lobbyOf[*id] = c.id;
        Log("connection " + std::to_string(c.id) + ": signed in " +
            NickLong(a->nick, a->nickQueue));
        reply.AddByte(D::SUCCESS);
        reply.AddInt32(kVersion);
        Send(c, reply);
        SendSignInData(c, *a);
        return;
    }
    if (sub == D::LOGIN_SOCIAL) {
        Fields r(p, "LOGIN_SOCIAL");
        const int provider = r.Byte("provider");
        const std::string token = r.Str16("token", 4096);
        auto reply = Msg(D::FT_LOGIN, D::LOGIN_SOCIAL);
        const auto identity = DevIdentity(provider, token);
        if (!identity) {
            reply.AddByte(3);
            Send(c, reply);
            return;
        }
        const auto account = store.FindLink(provider, *identity);
        if (!account) {
            reply.AddByte(2);  // no account yet: the client registers and links
            Send(c, reply);
            return;
        }
        // Only a hash of the secret is kept, so the account gets a new one.
        const std::string secret = NewSecret();
        if (!store.SetSecret(*account, secret)) {
            reply.AddByte(D::FAILED);
            Send(c, reply);
            return;
        }
        reply.AddByte(D::SUCCESS);
        reply.AddStr16(*account);
        reply.AddStr16(secret);
        Send(c, reply);
        return;
    }
    f.Fail("sub-code", "unknown login sub-code " + std::to_string(sub));
}

// ---- what follows a sign-in ----

void Server::Impl::SendMyInfo(Conn& c, const Account& a) {
    auto p = Msg(D::FT_LOBBY, D::LOBBY_MYINFO);
    p.AddStr16(a.nick);
    p.AddInt32(a.nickQueue);
    p.AddInt32(a.level);
    p.AddInt32(a.exp);
    p.AddInt32(LevelExp(a.level));
    p.AddByte(static_cast<std::uint8_t>(RankOf(a.rating)));
    p.AddByte(static_cast<std::uint8_t>(a.mostPlayed));
    p.AddInt16(static_cast<std::int16_t>(a.matches > 0 ? a.wins * 1000 / a.matches : 0));
    p.AddByte(static_cast<std::uint8_t>(a.mask));
    p.AddByte(static_cast<std::uint8_t>(a.frame));
    p.AddByte(static_cast<std::uint8_t>(a.background));
    p.AddByte(static_cast<std::uint8_t>(a.tomb));
    p.AddInt32(a.chalices);
    p.AddByte(a.cultPass ? 1 : 0);
    p.AddInt32(a.cultLevel);
    p.AddInt32(a.cultExp);
    p.AddInt32(kCultLevelExp);
    p.AddInt32(a.rating);
    p.AddByte(kCultSeason);
    p.AddInt32(store.PlaceOf(a.id));
    p.AddByte(a.showRank ? 1 : 0);
    Send(c, p);
}

void Server::Impl::SendCoinGem(Conn& c, const Account& a) {
    auto p = Msg(D::FT_LOBBY, D::LOBBY_COINGEM);
    p.AddInt32(a.coins);
    p.AddInt32(a.gems);
    Send(c, p);
}

void Server::Impl::SendExp(Conn& c, const Account& a) {
    auto p = Msg(D::FT_LOBBY, D::LOBBY_EXP);
    p.AddInt32(a.level);
    p.AddInt32(a.exp);
    p.AddInt32(LevelExp(a.level));
    Send(c, p);
}

void Server::Impl::SendCultPass(Conn& c, const Account& a) {
    auto p = Msg(D::FT_LOBBY, D::LOBBY_CULTPASS);
    p.AddByte(a.cultPass ? 1 : 0);
    p.AddInt32(a.cultLevel);
    p.AddInt32(a.cultExp);
    p.AddInt32(kCultLevelExp);
    p.AddByte(kCultSeason);
    Send(c, p);
}

void Server::Impl::SendRank(Conn& c) {
    auto p = Msg(D::FT_LOBBY, D::LOBBY_RANK);
    auto top = store.TopTen();
    top.resize(10);  // always ten places; empty ones carry no nick
    for (const auto& e : top) {
        p.AddStr16(e.nick);
        p.AddInt32(e.nickQueue);
        p.AddInt32(e.rating);
    }
    Send(c, p);
}

void Server::Impl::EnsureQuests(const Account& a) {
    if (!store.Quests(a.id).empty()) return;
    // Three daily tasks and one weekly: play matches, win matches, play a role.
    const Quest qs[] = {{0, 1, 0, 3, D::ROLE_PHILOSOPHER, false},
                        {1, 2, 0, 2, D::ROLE_PHILOSOPHER, false},
                        {2, 3, 0, 1, D::ROLE_GHOST, false},
                        {3, 1, 0, 20, D::ROLE_PHILOSOPHER, false}};
    Transaction tx(store);
    for (const auto& q : qs) store.SaveQuest(a.id, q);
    tx.Commit();
}

void Server::Impl::SendQuests(Conn& c, const Account& a) {
    const auto qs = store.Quests(a.id);
    auto p = Msg(D::FT_LOBBY, D::LOBBY_QUEST);
    p.AddByte(static_cast<std::uint8_t>(std::min<std::size_t>(qs.size(), 255)));
    for (const auto& q : qs) {
        p.AddByte(static_cast<std::uint8_t>(q.type));
        p.AddByte(static_cast<std::uint8_t>(std::min(q.current, 255)));
        p.AddByte(static_cast<std::uint8_t>(std::min(q.target, 255)));
        p.AddByte(static_cast<std::uint8_t>(q.role));
        p.AddByte(q.collected ? 1 : 0);
    }
    Send(c, p);
}

void Server::Impl::SendOwned(Conn& c, const std::string& id) {
    const auto owned = store.Owned(id);
    auto p = Msg(D::FT_SHOP, D::SHOP_OWNED);
    p.AddInt16(static_cast<std::int16_t>(owned.size()));
    for (auto item : owned) p.AddInt16(item);
    Send(c, p);
}

void Server::Impl::SendNotice(Conn& c, std::uint8_t sub) {
    Send(c, Msg(D::FT_NOTICE, sub));
}

void Server::Impl::SendSignInData(Conn& c, const Account& signedIn) {
    // A day or a week may have ended since the last visit.
    const Account a = RolledAccount(signedIn.id).value_or(signedIn);
    SendMyInfo(c, a);
    SendCoinGem(c, a);
    SendCultPass(c, a);
    auto chal = Msg(D::FT_LOBBY, D::LOBBY_CHALICE);
    chal.AddInt32(a.chalices);
    Send(c, chal);
    SendRank(c);
    SendQuests(c, a);
    SendDaily(c, a, false);
    for (const auto& [provider, identity] : store.LinksOf(a.id)) {
        auto l = Msg(D::FT_LOBBY, D::LOBBY_LINK);
        l.AddByte(D::SUCCESS);
        l.AddByte(static_cast<std::uint8_t>(provider));
        l.AddStr8(identity);
        Send(c, l);
    }
    for (int page : store.SocialClaims(a.id)) {
        auto s = Msg(D::FT_LOBBY, D::LOBBY_SOCIAL);
        s.AddByte(static_cast<std::uint8_t>(page));
        Send(c, s);
    }
    auto about = Msg(D::FT_LOBBY, D::LOBBY_PROFILEABOUT);
    about.AddStr16(a.about);
    Send(c, about);
    Send(c, catalogue.ListMessage());
    SendOwned(c, a.id);
    auto wheel = Msg(D::FT_LOBBY, D::LOBBY_WHEELREWARDS);
    wheel.AddByte(0);
    wheel.AddByte(static_cast<std::uint8_t>(a.wheelMultiplier));
    Send(c, wheel);
    // A running match this player left: offer to go back.
    auto playing = playingIn.find(a.id);
    if (playing != playingIn.end()) {
        auto r = rooms.find(playing->second);
        if (r != rooms.end() && r->second->stage == RoomStage::Running) {
            Send(c, Msg(D::FT_ROOM, D::ROOM_CONTINUE));
        }
    }
    Send(c, Msg(D::FT_LOBBY, D::LOBBY_DONE));
}

// ---- lobby requests ----

void Server::Impl::OnLobby(Conn& c, FPacket& p) {
    Fields f(p, "FT_LOBBY");
    const std::uint8_t sub = f.Byte("sub-code");
    auto acc = Signed(c, "FT_LOBBY");
    if (!acc) return;
    Account& a = *acc;
    switch (sub) {
        case D::LOBBY_QUEST: {  // byte 0: collect the finished quests
            Fields r(p, "LOBBY_QUEST");
            if (r.Byte("operation") != 0) return;
            int coins = 0, exp = 0;
            Transaction tx(store);
            // Quests of a day or week that has ended are no longer collectable.
            RewardDays d = store.Days(a.id);
            if (RollDays(a, d)) store.SaveDays(a.id, d);
            for (auto q : store.Quests(a.id)) {
                if (q.collected || q.current < q.target) continue;
                q.collected = true;
                const int c0 = q.slot < 3 ? 50 : 200;
                const int e0 = q.slot < 3 ? 500 : 2000;
                coins += c0;
                exp += e0;
                store.SaveQuest(a.id, q);
            }
            a.coins += coins;
            AddExp(a, exp);
            store.Save(a);
            tx.Commit();
            auto col = Msg(D::FT_LOBBY, D::LOBBY_COLLECT);
            col.AddInt32(coins);
            col.AddInt32(exp);
            Send(c, col);
            SendQuests(c, a);
            auto coin = Msg(D::FT_LOBBY, D::LOBBY_COIN);
            coin.AddInt32(a.coins);
            Send(c, coin);
            SendExp(c, a);
            return;
        }
        case D::LOBBY_FRIENDS: {  // byte 1
            Fields r(p, "LOBBY_FRIENDS");
            r.Byte("request");
            SendFriends(c, a.id, D::FT_LOBBY, D::LOBBY_FRIENDS);
            return;
        }
        case D::LOBBY_ITEMSELECT: {  // Int16 catalogue id
            Fields r(p, "LOBBY_ITEMSELECT");
            const std::int16_t id = r.I16("item id");
            const CatalogueItem* it = catalogue.Find(id);
            if (!it || !store.Owns(a.id, id)) {
                Log("equip refused: item " + std::to_string(id) + " not owned");
                return;
            }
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
                default:
                    Log("equip refused: item " + std::to_string(id) + " is not worn");
                    return;
            }
            Transaction tx(store);
            store.Save(a);
            tx.Commit();
            auto reply = Msg(D::FT_LOBBY, D::LOBBY_ITEMSELECT);
            reply.AddInt16(id);
            Send(c, reply);
            return;
        }
        case D::LOBBY_CHANGENAME: {  // byte-prefixed nick
            Fields r(p, "LOBBY_CHANGENAME");
            const auto nick = CleanNick(r.Str8("nick", 64));
            auto reply = Msg(D::FT_LOBBY, D::LOBBY_CHANGENAME);
            if (!nick || a.coins < kNameChangePrice) {
                reply.AddByte(D::FAILED);
                Send(c, reply);
                return;
            }
            Transaction tx(store);
            a.nick = *nick;
            a.nickQueue = store.NextNickQueue(*nick);
            a.coins -= kNameChangePrice;
            if (!store.Save(a)) {
                reply.AddByte(D::FAILED);
                Send(c, reply);
                return;
            }
            tx.Commit();
            reply.AddByte(D::SUCCESS);
            reply.AddStr8(a.nick);
            reply.AddInt32(a.nickQueue);
            reply.AddInt32(a.coins);
            Send(c, reply);
            return;
        }
        case D::LOBBY_LINK: {  // provider byte, Int16-prefixed token
            Fields r(p, "LOBBY_LINK");
            const int provider = r.Byte("provider");
            const std::string token = r.Str16("token", 4096);
            auto reply = Msg(D::FT_LOBBY, D::LOBBY_LINK);
            const auto identity = DevIdentity(provider, token);
            if (!identity) {
                reply.AddByte(4);
                Send(c, reply);
                return;
            }
            const auto owner = store.FindLink(provider, *identity);
            if (owner && *owner != a.id) {
                reply.AddByte(2);  // that social account belongs to another account
                Send(c, reply);
                return;
            }
            if (!owner) {
                for (const auto& [prov, ident] : store.LinksOf(a.id)) {
                    if (prov == provider) {
                        reply.AddByte(3);  // this account has another of that provider
                        Send(c, reply);
                        return;
                    }
                }
                Transaction tx(store);
                if (!store.AddLink(a.id, provider, *identity)) {
                    reply.AddByte(0);
                    Send(c, reply);
                    return;
                }
                tx.Commit();
            }
            reply.AddByte(D::SUCCESS);
            reply.AddByte(static_cast<std::uint8_t>(provider));
            reply.AddStr8(*identity);
            Send(c, reply);
            return;
        }
        case D::LOBBY_UNLINK: {  // provider byte
            Fields r(p, "LOBBY_UNLINK");
            const int provider = r.Byte("provider");
            auto reply = Msg(D::FT_LOBBY, D::LOBBY_UNLINK);
            Transaction tx(store);
            if (store.RemoveLink(a.id, provider)) {
                tx.Commit();
                reply.AddByte(D::SUCCESS);
                reply.AddByte(static_cast<std::uint8_t>(provider));
            } else {
                reply.AddByte(D::FAILED);
            }
            Send(c, reply);
            return;
        }
        case D::LOBBY_CULTPASS: {  // no fields: buy the pass
            if (a.cultPass || a.gems < kCultPassPrice) {
                Log("cult pass refused for " + a.id);
                return;
            }
            a.gems -= kCultPassPrice;
            a.cultPass = true;
            Transaction tx(store);
            store.Save(a);
            tx.Commit();
            SendCultPass(c, a);
            auto gem = Msg(D::FT_LOBBY, D::LOBBY_GEM);
            gem.AddInt32(a.gems);
            Send(c, gem);
            return;
        }
        case D::LOBBY_SOCIAL: {  // social page byte
            Fields r(p, "LOBBY_SOCIAL");
            const int page = r.Byte("page");
            if (page < D::SOCIAL_DISCORD || page > D::SOCIAL_YOUTUBE)
                r.Fail("page", "unknown page");
            bool fresh = false;
            Transaction tx(store);
            store.ClaimSocial(a.id, page, fresh);
            if (fresh) {
                a.coins += kSocialReward;
                store.Save(a);
            }
            tx.Commit();
            auto reply = Msg(D::FT_LOBBY, D::LOBBY_SOCIAL);
            reply.AddByte(static_cast<std::uint8_t>(page));
            Send(c, reply);
            if (fresh) {
                auto coin = Msg(D::FT_LOBBY, D::LOBBY_COIN);
                coin.AddInt32(a.coins);
                Send(c, coin);
            }
            return;
        }
        case D::LOBBY_TUTORIAL: {  // tutorial number byte
            Fields r(p, "LOBBY_TUTORIAL");
            const int n = r.Byte("tutorial");
            a.tutorialDone = true;
            Transaction tx(store);
            store.Save(a);
            tx.Commit();
            auto reply = Msg(D::FT_LOBBY, D::LOBBY_TUTORIAL);
            reply.AddInt32(n);
            Send(c, reply);
            return;
        }
        case D::LOBBY_PROFILESHOWRANK: {  // byte
            Fields r(p, "LOBBY_PROFILESHOWRANK");
            a.showRank = r.Byte("show rank") != 0;
            Transaction tx(store);
            store.Save(a);
            tx.Commit();
            return;
        }
        case D::LOBBY_PROFILEABOUT: {  // byte-prefixed text
            Fields r(p, "LOBBY_PROFILEABOUT");
            a.about = r.Str8("about", 255);
            Transaction tx(store);
            store.Save(a);
            tx.Commit();
            auto reply = Msg(D::FT_LOBBY, D::LOBBY_PROFILEABOUT);
            reply.AddStr16(a.about);
            Send(c, reply);
            return;
        }
        case D::LOBBY_WHEELREWARDS: {  // byte 1: spin
            Fields r(p, "LOBBY_WHEELREWARDS");
            if (r.Byte("operation") != 1) return;
            // Without an advertising service to vouch for an ad, a spin is free
            // and the multiplier (set by a watched ad) stays at least 1.
            const int segment = static_cast<int>(lobbyRng.Below(10));
            const int mult = std::max(1, a.wheelMultiplier);
            a.coins += kWheelSegments[segment] * mult;
            a.wheelMultiplier = 0;
            Transaction tx(store);
            store.Save(a);
            tx.Commit();
            auto spin = Msg(D::FT_LOBBY, D::LOBBY_WHEELREWARDS);
            spin.AddByte(1);
            spin.AddByte(static_cast<std::uint8_t>(segment));
            Send(c, spin);
            auto coin = Msg(D::FT_LOBBY, D::LOBBY_COIN);
            coin.AddInt32(a.coins);
            Send(c, coin);
            auto m = Msg(D::FT_LOBBY, D::LOBBY_WHEELREWARDS);
            m.AddByte(0);
            m.AddByte(0);
            Send(c, m);
            return;
        }
        default:
            return;  // not a request
    }
}

// ---- shop ----

void Server::Impl::OnShop(Conn& c, FPacket& p) {
    Fields f(p, "FT_SHOP");
    const std::uint8_t sub = f.Byte("sub-code");
    auto acc = Signed(c, "FT_SHOP");
    if (!acc) return;
    Account& a = *acc;
    auto balances = [&] { SendCoinGem(c, a); };
    switch (sub) {
        case D::SHOP_BUYITEM: {  // Int16 catalogue id
            Fields r(p, "SHOP_BUYITEM");
            const std::int16_t id = r.I16("item id");
            const CatalogueItem* it = catalogue.Find(id);
            if (!it || !it->inShop || it->inLevelPass || it->inCultPass) {
                Log("buy refused: item " + std::to_string(id) + " is not for sale");
                return;
            }
            const bool consumable = it->type == 'C';
            if (!consumable && store.Owns(a.id, id)) {
                Log("buy refused: item " + std::to_string(id) + " already owned");
                return;
            }
            int& balance = it->isCoin ? a.coins : a.gems;
            if (balance < it->price) {
                Log("buy refused: item " + std::to_string(id) + " costs more than the balance");
                balances();
                return;
            }
            balance -= it->price;
            Transaction tx(store);
            if (consumable) {
                a.chalices += it->chalices;
            } else {
                store.AddOwned(a.id, id);
            }
            store.Save(a);
            tx.Commit();
            if (consumable) {
                auto chal = Msg(D::FT_LOBBY, D::LOBBY_CHALICE);
                chal.AddInt32(a.chalices);
                Send(c, chal);
            } else {
                SendOwned(c, a.id);
            }
            balances();
            return;
        }
        case D::SHOP_BUYPACK: {  // Int16 group id
            Fields r(p, "SHOP_BUYPACK");
            const int gid = r.I16("group id");
            const CatalogueGroup* g = catalogue.FindGroup(gid);
            if (!g) {
                Log("buy refused: no pack " + std::to_string(gid));
                return;
            }
            std::vector<std::int16_t> missing;
            for (const auto* it : catalogue.GroupItems(gid)) {
                if (!store.Owns(a.id, it->id)) missing.push_back(it->id);
            }
            if (missing.empty() || a.gems < g->discount) {
                Log("buy refused: pack " + std::to_string(gid));
                balances();
                return;
            }
            a.gems -= g->discount;
            Transaction tx(store);
            for (auto id : missing) store.AddOwned(a.id, id);
            store.Save(a);
            tx.Commit();
            SendOwned(c, a.id);
            balances();
            return;
        }
        case D::SHOP_BUYCOIN: {  // Int16 bundle index
            Fields r(p, "SHOP_BUYCOIN");
            const int index = r.I16("bundle");
            const auto& bundles = catalogue.Content().coins;
            if (index < 0 || index >= static_cast<int>(bundles.size()))
                r.Fail("bundle", "no such bundle");
            const auto& b = bundles[static_cast<std::size_t>(index)];
            if (a.gems < b.price) {
                Log("buy refused: coin bundle costs more gems than the balance");
                balances();
                return;
            }
            a.gems -= b.price;
            a.coins += b.count;
            Transaction tx(store);
            store.Save(a);
            tx.Commit();
            balances();
            return;
        }
        case D::SHOP_BUYGEM: {  // Int16-prefixed receipt
            Fields r(p, "SHOP_BUYGEM");
            const std::string receipt = r.Str16("receipt", 8192);
            // No store can vouch for a receipt here: the development receipt is
            // "dev:" and the product id, whose tail names a bundle ("...gem35").
            int gems = 0;
            std::string product;
            if (receipt.rfind("dev:", 0) == 0) {
                product = receipt.substr(4);
                const auto pos = product.rfind("gem");
                if (pos != std::string::npos && product.size() - pos <= 6) {
                    const std::string n = product.substr(pos + 3);
                    for (int g : catalogue.Content().gemCounts) {
                        if (n == std::to_string(g)) gems = g;
                    }
                }
            }
            if (gems == 0 || product.size() > 128) {
                Log("store receipt refused");
                return;
            }
            a.gems += gems;
            Transaction tx(store);
            store.Save(a);
            tx.Commit();
            auto gem = Msg(D::FT_LOBBY, D::LOBBY_GEM);
            gem.AddInt32(a.gems);
            Send(c, gem);
            auto reply = Msg(D::FT_SHOP, D::SHOP_BUYGEM);
            reply.AddStr16(product);
            Send(c, reply);
            return;
        }
        case D::SHOP_BUYCULTLEVEL: {  // no fields
            const int price = CultLevelPrice(a.cultLevel);
            if (!a.cultPass || a.gems < price) {
                Log("cult level refused for " + a.id);
                return;
            }
            a.gems -= price;
            ++a.cultLevel;
            a.cultExp = 0;
            Transaction tx(store);
            store.Save(a);
            tx.Commit();
            SendCultPass(c, a);
            auto gem = Msg(D::FT_LOBBY, D::LOBBY_GEM);
            gem.AddInt32(a.gems);
            Send(c, gem);
            return;
        }
        default:
            return;
    }
}

// ---- friends ----

int Server::Impl::FriendStatus(const std::string& id) {
    if (playingIn.count(id)) return 2;
    if (lobbyOf.count(id)) return 1;
    return 0;
}

void Server::Impl::SendFriends(Conn& c, const std::string& id, std::uint8_t category,
                               std::uint8_t sub) {
    auto list = store.Friends(id);
    if (list.size() > 255) list.resize(255);
    auto p = Msg(category, sub);
    p.AddByte(static_cast<std::uint8_t>(list.size()));
    for (const auto& fr : list) {
        auto g = Guid::Parse(fr.id);
        p.AddGuid(g ? *g : Guid{});
        p.AddStr16(NickLong(fr.nick, fr.nickQueue));
        p.AddByte(static_cast<std::uint8_t>(fr.pendingFromThem ? 3 : FriendStatus(fr.id)));
    }
    Send(c, p);
}

void Server::Impl::OnFriend(Conn& c, FPacket& p) {
    Fields f(p, "FT_FRIEND");
    const std::uint8_t sub = f.Byte("sub-code");
    if (c.account.empty()) {
        Log("ignored FT_FRIEND from connection " + std::to_string(c.id) + ": not signed in");
        return;
    }
    const std::string me = c.account;
    const bool inLobby = c.kind == ConnKind::Lobby;
    switch (sub) {
        case D::FRIEND_LIST:
            SendFriends(c, me, D::FT_FRIEND, D::FRIEND_LIST);
            return;
        case D::FRIEND_ACCEPT: {  // 16-byte id
            Fields r(p, "FRIEND_ACCEPT");
            const std::string other = r.Guid("friend id").ToString();
            Transaction tx(store);
            if (!store.AcceptRequest(other, me)) {
                Log("friend accept ignored: no request");
                return;
            }
            tx.Commit();
            if (inLobby) SendFriends(c, me, D::FT_LOBBY, D::LOBBY_FRIENDS);
            return;
        }
        case D::FRIEND_REMOVE: {  // 16-byte id
            Fields r(p, "FRIEND_REMOVE");
            const std::string other = r.Guid("friend id").ToString();
            Transaction tx(store);
            if (store.RemoveFriend(me, other)) tx.Commit();
            if (inLobby) SendFriends(c, me, D::FT_LOBBY, D::LOBBY_FRIENDS);
            return;
        }
        case D::FRIEND_INVITE: {  // 16-byte id, from a room
            Fields r(p, "FRIEND_INVITE");
            const std::string other = r.Guid("friend id").ToString();
            Room* room = RoomOf(c);
            if (!room || room->type != D::ROOM_CUSTOM || !store.AreFriends(me, other)) return;
            auto l = lobbyOf.find(other);
            auto meAcc = store.Load(me);
            if (l == lobbyOf.end() || !meAcc) return;
            auto inv = Msg(D::FT_FRIEND, D::FRIEND_INVITE);
            inv.AddStr16(NickLong(meAcc->nick, meAcc->nickQueue));
            inv.AddStr16(room->code);
            SendTo(l->second, inv);
            return;
        }
        case D::FRIEND_ADD: {  // seat byte, from a room
            Fields r(p, "FRIEND_ADD");
            const int seat = r.Seat("seat", 10);
            Room* room = RoomOf(c);
            if (!room) return;
            const Seat& s = room->seats[static_cast<std::size_t>(seat)];
            if (!s.used || s.bot || s.account == me || store.AreFriends(me, s.account) ||
                store.HasRequest(me, s.account)) {
                SendNotice(c, D::NOTICE_FRIENDADDFAIL);
                return;
            }
            Transaction tx(store);
            store.AddRequest(me, s.account);
            tx.Commit();
            SendNotice(c, D::NOTICE_FRIENDADDSUCCESS);
            auto meAcc = store.Load(me);
            if (s.connId && meAcc) {
                auto req = Msg(D::FT_FRIEND, D::FRIEND_ADD);
                auto g = Guid::Parse(me);
                req.AddGuid(g ? *g : Guid{});
                req.AddStr16(NickLong(meAcc->nick, meAcc->nickQueue));
                SendTo(s.connId, req);
            }
            return;
        }
        case D::FRIEND_PROFILE: {  // 16-byte id
            Fields r(p, "FRIEND_PROFILE");
            const std::string other = r.Guid("friend id").ToString();
            auto o = store.Load(other);
            if (!o) return;
            auto reply = Msg(D::FT_FRIEND, D::FRIEND_PROFILE);
            reply.AddStr16(o->nick);
            reply.AddInt32(o->nickQueue);
            reply.AddByte(static_cast<std::uint8_t>(o->mask));
            reply.AddByte(static_cast<std::uint8_t>(o->frame));
            reply.AddByte(static_cast<std::uint8_t>(o->background));
            reply.AddByte(o->showRank ? 1 : 0);
            if (o->showRank) {
                reply.AddByte(static_cast<std::uint8_t>(RankOf(o->rating)));
            } else {
                reply.AddInt32(o->level);
                reply.AddInt32(o->exp);
                reply.AddInt32(LevelExp(o->level));
            }
            reply.AddByte(static_cast<std::uint8_t>(o->mostPlayed));
            reply.AddInt16(
                static_cast<std::int16_t>(o->matches > 0 ? o->wins * 1000 / o->matches : 0));
            reply.AddStr16(o->about);
            Send(c, reply);
            return;
        }
        default:
            return;
    }
}

}  // namespace devserver
