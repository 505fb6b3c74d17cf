#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/FPacket.h"
#include "protocol/Friend.h"
#include "session/Friend.h"

// What the lobby messages tell the screens that the lobby does not build
// itself (quests, daily rewards, reward wheel, passes, profile, settings,
// shop, bank, friends, social links, store purchases). The lobby handler
// writes here; each of those screens reads its part when it is built and
// shown, so no update is lost while a screen does not exist yet. Counters
// count requests ("rebuild", "refresh") that a screen honours the next time
// it looks.
struct LobbyViews {
    // ---- quest pop-up
    static constexpr std::size_t kQuestBars = 6;
    struct QuestBar {
        bool filled = false;  // false: an empty bar
        std::uint8_t questType = 0;
        std::uint8_t curCount = 0;
        std::uint8_t destCount = 0;
        std::uint8_t role = 0;
        bool collected = false;
    };
    struct Quests {
        std::array<QuestBar, kQuestBars> bars{};
        bool collectable = false;
    } quests;

    // ---- profile screen
    struct Profile {
        std::string name;
        std::int32_t level = 0;
        float levelFill = 0;  // Exp / LevelExp
        std::uint8_t rank = 0;
        std::int32_t elo = 0;
        std::uint8_t bestRole = 0;
        std::int16_t winRatio = 0;  // tenths of a percent
        std::uint8_t maskPreview = 0;
        std::uint8_t background = 0;
        std::uint8_t frame = 0;
        std::int32_t chalice = 0;
        std::uint8_t showRank = 0;  // non-zero: the profile shows rank, not level
        std::string about;
        std::uint64_t pageRedraws = 0;      // SwitchPage(-1)
        std::uint64_t emoteRowReloads = 0;  // LoadUpperEmotes
    } profile;

    // ---- bank and shop screens: the balances they show
    struct Balances {
        std::int32_t coin = 0;
        std::int32_t gem = 0;
    };
    Balances bank;
    bool bankCoinPage = true;  // the page BankClick asked for
    Balances shop;
    std::uint64_t shopOwnedRebuilds = 0;  // a new owned list arrived

    // ---- settings screen
    std::uint64_t linkedAccountsRefreshes = 0;
    // The names the settings screen asked for (LOBBY_CHANGENAME), oldest
    // first, not yet answered: a success for a name not here changes nothing.
    std::deque<std::string> nickChangesAsked;

    // ---- passes
    struct Pass {
        int page = 0;                     // the page PassClick asked for: 0 level pass, 1 cult pass
        std::uint64_t cultBarBuilds = 0;  // the main menu's cult pass bar
        std::uint64_t pageRefreshes = 0;
        std::uint64_t titleRefreshes = 0;
    } pass;

    // ---- reward wheel pop-up
    struct Wheel {
        std::optional<std::uint8_t> spinSegment;  // the last won segment
        std::optional<std::uint8_t> multiplier;
        std::uint64_t spins = 0;
        std::uint64_t multipliers = 0;  // multiplier messages, the same value again included
    } wheel;

    // ---- social links pop-up: pages whose reward has been claimed
    std::set<std::uint8_t> socialClaimed;

    // ---- daily rewards pop-up: Build(success, failure, isNew) to run
    struct DailyRewards {
        bool openRequested = false;
        std::uint8_t success = 0;
        std::uint8_t failure = 0;
        bool isNew = false;
    } dailyRewards;

    // ---- friends pop-up: a list arrived and the pop-up should open
    std::uint64_t friendsListsReceived = 0;

    // ---- friend pop-ups: what the friend replies asked them to show
    struct FriendPopUps {
        struct Invitation {
            std::string nick;  // the inviter's long nick
            std::string code;  // the custom room
        };
        struct Request {
            FTServerCore::Guid id;
            std::string nick;
        };
        std::optional<Invitation> invitation;  // PopUpInviteGamePanel.ShowPanel
        std::uint64_t invitations = 0;
        std::optional<Request> request;  // PopUpFriendReqPanel.ShowFriendReq
        std::uint64_t requests = 0;
        std::optional<protocol::friends::Profile> profile;  // the profile pop-up, seat -1
        std::uint64_t profiles = 0;
        // The friends list's entry the profile pop-up was opened for (its
        // accept and deny answer a request), or none.
        std::optional<Friend> selected;
    } friendPopUps;

    // ---- store purchases: each LOBBY_DONE (a finished sign-in) sends the
    // purchases still unconfirmed and starts the store if it has not.
    std::uint64_t storeStarts = 0;
    // The lobby server's answers to store receipts (the product credited,
    // empty for none), oldest first; the store purchases take them.
    std::vector<std::string> confirmedPurchases;
};
