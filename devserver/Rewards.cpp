// What the lobby pays outside the shop: the daily row, the quest resets, the
// cult experience of a match, and the rewards of watched advertisements.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "devserver/Catalogue.h"
#include "devserver/Quests.h"
#include "devserver/ServerImpl.h"
#include "engine/Sha256.h"
#include "net/Define.h"
#include "rules/Defs.h"

namespace devserver {

namespace D = FTServerCore::Define;
using FTServerCore::FPacket;

namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
// The game's days and weeks run on UTC+3.
constexpr std::int64_t kZoneMs = 3LL * 60 * 60 * 1000;
constexpr int kDailyCells = 7;     // days in one row of the daily pop-up
constexpr int kMenuAdCoins = 100;  // the main menu's advertisement
constexpr std::int64_t kMenuAdCooldownMs = 900LL * 1000;
constexpr int kMaxWheelMultiplier = 5;
// The client shows the same wait after a spin before the wheel can be had again.
constexpr std::int64_t kWheelCooldownMs = 900LL * 1000;
constexpr int kWheelSegments[10] = {50, 100, 150, 200, 250, 300, 400, 500, 750, 1000};
constexpr std::size_t kMaxTransactionId = 64;
constexpr std::string_view kSignatureField = "&signature=";
constexpr int kDailyQuestSlots = 3;  // slots from here on are weekly
// What a collected quest pays: the client shows the same on its rows.
constexpr int kDailyQuestCoins = 50, kDailyQuestExp = 500;
constexpr int kWeeklyQuestCoins = 200, kWeeklyQuestExp = 2000;
constexpr std::size_t kMaxRoomName = 16;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 on the UTC+3 clock; day numbers start at 1 so that 0
// can mean "never".
std::int64_t DayOf(std::int64_t wallMs) {
    return FloorDiv(wallMs + kZoneMs, kDayMs) + 1;
}

// Weeks begin on Sunday. Day 1 (1970-01-01) was a Thursday, four days after
// a Sunday.
std::int64_t WeekOf(std::int64_t day) {
    return FloorDiv(day - 1 + 4, 7) + 1;
}

int FromHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Percent-decoding that accepts only what a strict encoder writes: unreserved
// characters and %XX.
std::optional<std::string> Decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = FromHex(s[i + 1]), lo = FromHex(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (Unreserved(s[i])) {
            out += s[i];
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Room names as this server makes them: upper-case letters and digits.
bool IsRoomName(std::string_view s) {
    if (s.empty() || s.size() > kMaxRoomName) return false;
    for (char c : s) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// True when `hex` is the signature of `text`, in time that does not say how
// much of it was right.
bool SignatureMatches(std::string_view key, std::string_view text, std::string_view hex) {
    std::array<std::uint8_t, 32> given{};
    if (hex.size() != given.size() * 2) return false;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const int hi = FromHex(hex[2 * i]), lo = FromHex(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        given[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return engine::ConstantTimeEqual(engine::HmacSha256(key, text), given);
}

struct AdCallback {
    std::string user, placement, transaction;
};

// The signed part of the query: exactly user_id, custom_data and
// transaction_id, once each, in any order, each percent-decoded. Anything
// else is malformed.
std::optional<AdCallback> ParseAdQuery(std::string_view query) {
    std::optional<std::string> user, placement, transaction;
    std::size_t pos = 0;
    int fields = 0;
    while (pos <= query.size()) {
        const std::size_t amp = std::min(query.find('&', pos), query.size());
        const std::string_view pair = query.substr(pos, amp - pos);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || ++fields > 3) return std::nullopt;
        const std::string_view key = pair.substr(0, eq);
        auto value = Decode(pair.substr(eq + 1));
        if (!value) return std::nullopt;
        if (key == "user_id" && !user) {
            user = std::move(value);
        } else if (key == "custom_data" && !placement) {
            placement = std::move(value);
        } else if (key == "transaction_id" && !transaction) {
            transaction = std::move(value);
        } else {
            return std::nullopt;
        }
        pos = amp + 1;
    }
    if (!user || !placement || !transaction) return std::nullopt;
    if (transaction->empty() || transaction->size() > kMaxTransactionId) return std::nullopt;
    for (char ch : *transaction) {
        if (!Unreserved(ch)) return std::nullopt;
    }
    return AdCallback{std::move(*user), std::move(*placement), std::move(*transaction)};
}

}  // namespace

std::int64_t Server::Impl::WallMs() const {
    if (opt.wallClockMs) return opt.wallClockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool Server::Impl::RollDays(Account& a, RewardDays& d) {
    const std::int64_t today = DayOf(WallMs());
    bool changed = false;
    if (d.dailyDay == 0) {
        d.dailyDay = today;
        d.dailyPlayed = false;
        changed = true;
    } else if (today > d.dailyDay) {
        // Every day since the last one counted ends: a day without a finished
        // match is a missed day. A full row starts over.
        const std::int64_t ended = std::min<std::int64_t>(today - d.dailyDay, kDailyCells);
        const int missed = static_cast<int>(ended) - (d.dailyPlayed ? 1 : 0);
        a.dailyFailure += missed;
        a.dailyDoubled = 0;
        if (a.dailySuccess + a.dailyFailure >= kDailyCells) {
            a.dailySuccess = 0;
            a.dailyFailure = 0;
        }
        d.dailyDay = today;
        d.dailyPlayed = false;
        changed = true;
    }
    // A clock that went back changes nothing: the row never counts a day twice.

    const std::int64_t week = WeekOf(today);
    const bool newDay = today > d.questDay;
    const bool newWeek = week > d.questWeek;
    if (newDay || newWeek) {
        // The first look only starts the clocks: quests made today stay as they are.
        const bool resetDaily = newDay && d.questDay != 0;
        const bool resetWeekly = newWeek && d.questWeek != 0;
        for (auto q : store.Quests(a.id)) {
            const bool daily = q.slot < kDailyQuestSlots;
            if ((daily && resetDaily) || (!daily && resetWeekly)) {
                q.current = 0;
                q.collected = false;
                store.SaveQuest(a.id, q);
            }
        }
        d.questDay = std::max(d.questDay, today);
        d.questWeek = std::max(d.questWeek, week);
        changed = true;
    }
    return changed;
}

std::optional<Account> Server::Impl::RolledAccount(const std::string& id) {
    Transaction tx(store);
    if (!tx.Begun()) {
        LogLimited("storage", "the day's roll of " + id + " not stored: " + store.Error());
        return std::nullopt;
    }
    auto a = store.Load(id);
    if (!a) return std::nullopt;
    EnsureQuests(*a);
    RewardDays d = store.Days(id);
    if (RollDays(*a, d) && !(store.Save(*a) && store.SaveDays(id, d))) return std::nullopt;
    if (!tx.Commit()) {
        // What the player sees stays what is stored.
        LogLimited("storage", "the day's roll of " + id + " not stored: " + store.Error());
        return std::nullopt;
    }
    return a;
}

const std::string& Server::Impl::AdsKey() {
    if (adsKey.empty()) {
        adsKey = opt.adsVerifyKey;
        if (adsKey.empty()) {
            const char* env = std::getenv(kAdsVerifyKeyVariable);
            adsKey = env && *env ? env : kDevelopmentAdsKey;
        }
    }
    return adsKey;
}

// Operation 1: spin. Once per cool-down, the one the client shows after a
// spin; a spin that comes early is not answered, as one lost on the way
// would not be, and the wheel idles until the player closes it.
void Server::Impl::On(Conn& c, Account& a, const protocol::lobby::WheelRewardsRequest& m) {
    if (m.operation != 1) return;
    const std::int64_t now = WallMs();
    const std::int64_t last = store.LastSpin(a.id);
    if (last != 0 && now - last < kWheelCooldownMs) {
        LogLimited("wheel", "wheel spin of " + a.id + " refused: " +
                                std::to_string((kWheelCooldownMs - (now - last) + 999) / 1000) +
                                " s of its cool-down left");
        return;
    }
    // Without a watched advertisement the multiplier is 0 and the prize counts once.
    const int segment = static_cast<int>(lobbyRng.Below(10));
    const int mult = std::max(1, a.wheelMultiplier);
    a.coins += kWheelSegments[segment] * mult;
    a.wheelMultiplier = 0;
    Transaction tx(store);
    if (!tx.Begun() || !store.Save(a) || !store.SaveSpin(a.id, now) || !tx.Commit()) {
        LogLimited("storage", "wheel spin of " + a.id + " not stored: " + store.Error());
        return;
    }
    using Wheel = protocol::lobby::WheelRewards;
    Send(c, Wheel{.kind = Wheel::kSpin, .segment = static_cast<std::uint8_t>(segment)});
    Send(c, protocol::lobby::Coin{.coin = a.coins});
    Send(c, Wheel{.kind = Wheel::kMultiplier, .multiplier = 0});
}

bool QuestCounts(const Quest& q, int role, bool won, bool survived, bool ranked) {
    const bool same = q.role == role;
    const auto side = [](int r) {
        const auto k = static_cast<rules::Role>(r);
        return rules::IsGood(k) ? 1 : rules::IsEvil(k) ? 2 : 3;
    };
    switch (q.type) {
        case 0:
            return same;
        case 1:
            return same && won;
        case 2:
            return same && survived;
        case 4:
            return won && side(q.role) == side(role);
        case 5:
            return same && ranked;
        default:
            return false;
    }
}

// Operation 0: collect the finished quests. Each is paid once: its collected
// mark and the balance it pays go into the same change, made on the account
// as it is stored, so a second request (from this connection or another of
// the account) finds nothing left to pay. A change that was not stored pays
// nothing and shows the quests as they stand.
void Server::Impl::On(Conn& c, Account& a, const protocol::lobby::QuestRequest& m) {
    if (m.operation != 0) return;
    const Account held = a;
    int coins = 0, exp = 0, paid = 0;
    bool stored = false;
    {
        Transaction tx(store);
        stored = ReloadInside(tx, a);
        // Quests of a day or week that has ended are no longer collectable.
        RewardDays d = stored ? store.Days(a.id) : RewardDays{};
        stored = stored && (!RollDays(a, d) || store.SaveDays(a.id, d));
        for (auto q : stored ? store.Quests(a.id) : std::vector<Quest>{}) {
            if (q.collected || q.current < q.target) continue;
            q.collected = true;
            const bool daily = q.slot < kDailyQuestSlots;
            coins += daily ? kDailyQuestCoins : kWeeklyQuestCoins;
            exp += daily ? kDailyQuestExp : kWeeklyQuestExp;
            ++paid;
            stored = stored && store.SaveQuest(a.id, q);
        }
        a.coins += coins;
        AddExp(a, exp);
        stored = stored && store.Save(a) && tx.Commit();
    }
    // The quests are read again after the change has ended either way.
    if (!stored) {
        a = held;
        LogLimited("storage", "quest collect of " + a.id + " not stored: " + store.Error());
        return SendQuests(c, a);
    }
    // A collect that finds nothing finished is answered all the same, with
    // nothing paid.
    if (paid == 0)
        LogLimited("quest", "quest collect of " + a.id + ": nothing finished to collect");
    Send(c, protocol::lobby::Collect{.coins = coins, .exp = exp});
    SendQuests(c, a);
    Send(c, protocol::lobby::Coin{.coin = a.coins});
    SendExp(c, a);
}

bool Server::Impl::CreditMatch(Account& a, const std::string& room, int coins, int exp) {
    RewardDays d = store.Days(a.id);
    RollDays(a, d);
    bool first = false;
    if (!d.dailyPlayed) {
        d.dailyPlayed = true;
        ++a.dailySuccess;
        AddExp(a, kDailyExp);
        first = true;
    }
    store.SaveDays(a.id, d);
    // Pass owners earn half as much again on the cult track.
    const int cult = a.cultPass ? exp + exp / 2 : exp;
    a.cultExp += cult;
    // The track ends at the season's last level, which keeps a full bar.
    while (a.cultExp >= kCultLevelExp && a.cultLevel < CultLevels()) {
        a.cultExp -= kCultLevelExp;
        ++a.cultLevel;
    }
    if (a.cultLevel >= CultLevels()) a.cultExp = std::min(a.cultExp, kCultLevelExp);
    store.SaveMatchReward(a.id, room, coins, exp);
    return first;
}

void Server::Impl::SendDaily(Conn& c, const Account& a, bool show) {
    Send(c, protocol::lobby::DailyRewards{.success = static_cast<std::uint8_t>(a.dailySuccess),
                                          .failure = static_cast<std::uint8_t>(a.dailyFailure),
                                          .show = show,
                                          .doubled = static_cast<std::uint8_t>(a.dailyDoubled)});
}

void Server::Impl::SendMatchUpdates(const Account& a, bool dailyNew) {
    auto it = lobbyOf.find(a.id);
    if (it == lobbyOf.end()) return;
    Conn* c = Find(it->second);
    if (!c || c->closing) return;
    SendDaily(*c, a, dailyNew);
    SendQuests(*c, a);
    SendCultPass(*c, a);
    SendCoinGem(*c, a);
    SendExp(*c, a);
}

// Only the advertising back end knows the key, so only it can sign: the
// signature is the last field, over everything before it as it was sent.
std::pair<int, std::string> Server::Impl::OnAdVerify(std::string_view query) {
    const std::size_t cut = query.rfind(kSignatureField);
    if (cut == std::string_view::npos) return {403, "not signed"};
    const std::string_view signedPart = query.substr(0, cut);
    if (!SignatureMatches(AdsKey(), signedPart, query.substr(cut + kSignatureField.size())))
        return {403, "bad signature"};
    const auto fields = ParseAdQuery(signedPart);
    if (!fields) return {400, "malformed query"};
    auto guid = FTServerCore::Guid::Parse(fields->user);
    if (!guid) return {400, "malformed account id"};
    const std::string& where = fields->placement;
    if (!where.empty() && where != "wheel" && where != "daily" && !IsRoomName(where))
        return {404, "unknown placement"};
    return CreditAd(guid->ToString(), where, fields->transaction);
}

std::pair<int, std::string> Server::Impl::CreditAd(const std::string& id, const std::string& where,
                                                   const std::string& transaction) {
    Transaction tx(store);
    if (!tx.Begun()) return NotStored("advertisement reward for " + id);
    auto acc = store.Load(id);
    if (!acc) return {404, "unknown account"};
    // Every signed callback counts once, whatever its answer: a refused one
    // sent again later must not be paid then.
    bool fresh = false;
    if (!store.RememberCallback(transaction, WallMs(), fresh))
        return NotStored("advertisement reward for " + id);
    if (!fresh) return {409, "callback already seen"};
    Account& a = *acc;
    EnsureQuests(a);
    RewardDays d = store.Days(id);
    RollDays(a, d);
    if (!store.SaveDays(id, d)) return NotStored("advertisement reward for " + id);
    auto [status, credited] = AdReward(a, d, where);
    if (status == 503 || (status == 200 && !store.Save(a)))
        return NotStored("advertisement reward for " + id);
    // A refusal keeps the day's roll and the callback's id.
    if (!tx.Commit()) return NotStored("advertisement reward for " + id);
    if (status != 200) return {status, credited};

    auto it = lobbyOf.find(id);
    Conn* c = it == lobbyOf.end() ? nullptr : Find(it->second);
    if (c && !c->closing) {
        if (where == "wheel") {
            using Wheel = protocol::lobby::WheelRewards;
            Send(*c, Wheel{.kind = Wheel::kMultiplier,
                           .multiplier = static_cast<std::uint8_t>(a.wheelMultiplier)});
        } else {
            if (where == "daily") SendDaily(*c, a, false);
            SendCoinGem(*c, a);
            SendExp(*c, a);
        }
    }
    Log("advertisement reward credited to " + id + " for " +
        (where.empty() ? std::string("the main menu") : where));
    return {200, "credited " + credited};
}

// What the placement pays, into `a` (and `d`): 200 and what was credited as
// "name=value" words, or the refusal.
std::pair<int, std::string> Server::Impl::AdReward(Account& a, RewardDays& d,
                                                   const std::string& where) {
    if (where == "wheel") {
        if (a.wheelMultiplier >= kMaxWheelMultiplier)
            return {409, "multiplier already at its highest"};
        ++a.wheelMultiplier;
        return {200, "multiplier=" + std::to_string(a.wheelMultiplier)};
    }
    if (where == "daily") {
        // Doubles the day's reward: only once it was earned, and once a day.
        if (!d.dailyPlayed || a.dailyDoubled != 0) return {409, "no daily reward to double"};
        a.dailyDoubled = 1;
        AddExp(a, kDailyExp);
        return {200, "daily=1 exp=" + std::to_string(kDailyExp)};
    }
    if (where.empty()) {
        const std::int64_t now = WallMs();
        if (d.menuAdAt != 0 && now - d.menuAdAt < kMenuAdCooldownMs)
            return {409, "main menu reward not due yet"};
        d.menuAdAt = now;
        if (!store.SaveDays(a.id, d)) return {503, "not stored"};
        a.coins += kMenuAdCoins;
        return {200, "coins=" + std::to_string(kMenuAdCoins)};
    }
    // The end-of-match offer pays what the result pop-up shows beside it: a
    // quarter of the match's coins and experience, once per match.
    auto m = store.TakeMatchReward(a.id, where);
    if (!m) return {404, "no such match of this account, or already paid"};
    a.coins += m->coins / 4;
    AddExp(a, m->exp / 4);
    return {200, "coins=" + std::to_string(m->coins / 4) + " exp=" + std::to_string(m->exp / 4)};
}

std::pair<int, std::string> Server::Impl::NotStored(const std::string& what) {
    LogLimited("storage", what + " not stored: " + store.Error());
    return {503, "not stored"};
}

}  // namespace devserver
