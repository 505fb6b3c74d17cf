/*
 * Applies the server's lobby and friend messages to the client. Two tables register the message
 * types, and the matching On overload writes the account or its profile, then passes the new
 * values on to the screens that are registered and to the shared view records in `lobby_.views`.
 * The Show helpers read the stored profile, so a handler stores first and shows afterwards.
 * Counters in the view records rise with each event, which marks a repeat even when the values
 * stay the same. MyInfo empties the linked accounts, so the Link messages have to come after it.
 */
#include "session/LobbyPacketHandler.h"

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "economy/Items.h"
#include "economy/tables/ContentTables.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "services/LanguageManager.h"
#include "session/Account.h"
#include "session/EmoteBar.h"
#include "session/GameModePanel.h"
#include "session/LoadingScreenPanel.h"
#include "session/LobbyViews.h"
#include "session/MainPanel.h"
#include "session/Navigator.h"
#include "session/PopUpLevelUpPanel.h"
#include "session/PopUpRateUs.h"
#include "session/Screens.h"
#include "session/ServerLink.h"
#include "session/Sounds.h"
#include "voice/MatchVoice.h"
#include "voice/VoiceSession.h"

namespace Define = FTServerCore::Define;
namespace lobby = protocol::lobby;
namespace friends = protocol::friends;
using FTServerCore::FPacket;
using protocol::Reader;

namespace {

// The preference that remembers the rating pop-up was due once; a missing key reads as 0, which
// means not yet.
const char* const kHasRated = "hasRatedNew";
// Inclusive: level 2 does not bring up the rating pop-up, level 3 does.
constexpr std::int32_t kRateLevel = 3;

}  // namespace

// Looks a screen up by its type at the moment of use. The result may be null, so callers test it
// and still do the rest of their work when the screen is absent.
template <typename T>
T* LobbyPacketHandler::Screen() const {
    return lobby_.navigator.Find<T>();
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid and later calls cost nothing.
const protocol::Table<LobbyPacketHandler>& LobbyPacketHandler::LobbyTable() {
    static const auto table = [] {
        auto t = LinkTable<LobbyPacketHandler>("lobby");
        // Each type in this list has its own On overload below.
        Register<lobby::MyInfo, lobby::CoinGem, lobby::Rank, lobby::Quest, lobby::Friends,
                 lobby::ItemSelect, lobby::Collect, lobby::ChangeName, lobby::Link, lobby::Unlink,
                 lobby::Gem, lobby::Coin, lobby::Exp, lobby::CultPass, lobby::Chalice,
                 lobby::Social, lobby::Tutorial, lobby::ProfileAbout, lobby::DailyRewards,
                 lobby::WheelRewards, lobby::Done>(t);
        return t;
    }();
    return table;
}

// Same pattern as LobbyTable, with a table of its own for the friend messages.
const protocol::Table<LobbyPacketHandler>& LobbyPacketHandler::FriendTable() {
    static const auto table = [] {
        auto t = LinkTable<LobbyPacketHandler>("friend");
        Register<friends::List, friends::Invite, friends::Add, friends::Profile>(t);
        return t;
    }();
    return table;
}

// Starts from a copy of the current profile, so whatever this message does not carry, such as
// coins, gems, the daily reward counts and GameID, keeps its value.
void LobbyPacketHandler::On(const lobby::MyInfo& m) {
    PlayerProfile n = lobby_.account.profile;
    // Taken before the fields are overwritten; the level-up pop-up at the end needs the old values
    // to tell what was gained.
    const std::int32_t beforeLevel = n.Level, beforeExp = n.Exp, beforeLevelExp = n.LevelExp;
    n.Nick = m.nick;
    n.NickQueue = m.nickQueue;
    n.Level = m.level;
    n.Exp = m.exp;
    n.LevelExp = m.levelExp;
    n.Rank = m.rank;
    n.MostPlayed = m.mostPlayed;
    n.WinRatio = m.winRatio;
    n.LastMask = m.mask;
    n.LastFrame = m.frame;
    n.LastBG = m.background;
    n.LastTomb = m.tomb;
    n.Chalice = m.chalice;
    n.isCultPassUser = m.cultPass;
    n.CultLevel = m.cultLevel;
    n.CultExp = m.cultExp;
    n.CultLevelExp = m.cultLevelExp;
    n.EloRate = m.eloRate;
    n.CultSeason = m.cultSeason;
    // Derived from the two fields set above, so it has to follow both.
    n.NickLong = MakeNickLong(n.Nick, n.NickQueue);
    // The finished profile goes in with one assignment. `n` is moved from here, so the rest of the
    // method reads the stored profile through `prof`.
    lobby_.account.profile = std::move(n);
    const PlayerProfile& prof = lobby_.account.profile;

    // Reads the stored profile, hence after the assignment. The rank flag is passed along because
    // the profile has no field for it.
    ShowProfile(m.showRank);
    ++lobby_.views.pass.cultBarBuilds;

    // The linked accounts follow as LOBBY_LINK messages.
    lobby_.account.linkedAccounts.clear();
    ++lobby_.views.linkedAccountsRefreshes;

    // The callback is optional; an unset one is skipped, since calling an empty std::function
    // throws.
    if (rankRows.own) rankRows.own(m.place, prof.EloRate, prof.NickLong);

    // A fresh sign-in leaves any voice channel of an earlier match.
    voice_.VoiceChannelID.clear();
    // A failing voice sign-out is logged and goes no further. Without the catch, the rating and
    // level-up steps below would be lost with it.
    try {
        // A session set on the handler takes precedence over the manager's. The cast gives both
        // branches the same type, so the result is a reference and not a copy.
        VoiceSession& vc =
            voiceSession ? *voiceSession : static_cast<VoiceSession&>(*voice_.voiceChatManager);
        vc.LogoutAndRestart();
    } catch (const std::exception& e) {
        engine::Log("LOBBY_MYINFO: voice sign-out failed: {}", e.what());
    }

    auto& prefs = lobby_.engine.prefs();
    if (prof.Level >= kRateLevel && prefs.GetInt(kHasRated, 0) == 0) {
        if (PopUpRateUs* rate = Screen<PopUpRateUs>()) rate->SetActive(true);
        // Written whether or not the pop-up was found, so the question comes up once per stored
        // preference.
        prefs.SetInt(kHasRated, 1);
        prefs.Save();
    }
    if (PopUpLevelUpPanel* up = Screen<PopUpLevelUpPanel>())
        up->ShowGainedSince(beforeLevel, beforeExp, beforeLevelExp);
}

// The main menu's and the profile screen's share of a new profile.
void LobbyPacketHandler::ShowProfile(std::uint8_t showRank) {
    const PlayerProfile& prof = lobby_.account.profile;
    // Only the menu's share depends on the screen being there; the profile view below is filled in
    // either case.
    if (MainPanel* menu = Screen<MainPanel>()) {
        menu->Set3DMask(prof.LastMask);
        menu->SetName(prof.NickLong);
        menu->SetLevel(prof.Level);
        menu->SetLevelExp();
        menu->SetRank(prof.Rank);
    }

    auto& v = lobby_.views.profile;
    v.name = prof.NickLong;
    v.level = prof.Level;
    v.levelFill = LevelFill(prof.Exp, prof.LevelExp);
    v.rank = prof.Rank;
    v.elo = prof.EloRate;
    v.bestRole = prof.MostPlayed;
    v.winRatio = prof.WinRatio;
    v.maskPreview = prof.LastMask;
    v.background = prof.LastBG;
    v.frame = prof.LastFrame;
    v.chalice = prof.Chalice;
    v.showRank = showRank;
}

// Both balances are stored before either is shown, because ShowCoin and ShowGem read them from the
// profile.
void LobbyPacketHandler::On(const lobby::CoinGem& m) {
    lobby_.account.profile.Coin = m.coin;
    lobby_.account.profile.Gem = m.gem;
    ShowCoin();
    ShowGem();
}

void LobbyPacketHandler::On(const lobby::Rank& m) {
    // Looked up once for the whole list; null merely drops the podium, and the ranking rows are
    // still filled.
    GameModePanel* modes = Screen<GameModePanel>();
    for (std::size_t i = 0; i < m.places.size(); ++i) {
        const lobby::RankEntry& e = m.places[i];
        // An empty nick is a place nobody holds yet.
        const std::string name = e.nick.empty() ? "" : MakeNickLong(e.nick, e.nickQueue);
        // Places count from 1 while the list counts from 0: index 0 is place 1, and index 3 is
        // place 4, which gets a row but no podium.
        const int place = static_cast<int>(i) + 1;
        if (rankRows.place) rankRows.place(place, e.points, name);
        if (place <= 3 && modes != nullptr) modes->SetPodium(place, name, e.points);
    }
}

void LobbyPacketHandler::On(const lobby::Quest& m) {
    // Stops the build if the message and the view ever disagree on the number of bars.
    static_assert(lobby::Quest::kBars == LobbyViews::kQuestBars);
    auto& q = lobby_.views.quests;
    // Every bar starts out blank, so with fewer quests than bars the remaining ones stay blank and
    // do not keep an earlier quest.
    std::array<LobbyViews::QuestBar, LobbyViews::kQuestBars> bars{};
    // The loop can only raise this flag, so it has to be lowered first.
    q.collectable = false;
    for (std::size_t k = 0; k < m.quests.size() && k < bars.size(); ++k) {
        const lobby::QuestEntry& e = m.quests[k];
        bars[k] = {true, e.type, e.current, e.target, e.role, e.collected};
        // One finished, uncollected quest is enough: 5 of 5 not yet collected sets the flag, while
        // 4 of 5, or 5 of 5 already collected, leaves it as it was.
        if (e.current == e.target && !e.collected) q.collectable = true;
    }
    q.bars = bars;
}

void LobbyPacketHandler::On(const lobby::Friends& m) {
    ReplaceFriends(m.friends);
}

// Shared by the lobby's and the room's friend list. The new list replaces the old one whole, so an
// empty message empties it.
void LobbyPacketHandler::ReplaceFriends(const std::vector<friends::Entry>& list) {
    std::vector<Friend> mine;
    mine.reserve(list.size());
    // A status this client does not know shows as offline: the friend is
    // still listed, and nothing offers what the status might mean.
    int unknown = 0;
    for (const friends::Entry& e : list) {
        // Statuses 0 to 3 pass unchanged; a 4 is stored as 0 and counted for the log.
        const bool known = e.status <= 3;
        unknown += known ? 0 : 1;
        mine.push_back({e.id, e.nick, known ? e.status : std::uint8_t{0}});
    }
    // One line for the whole list, however many entries were affected.
    if (unknown > 0)
        engine::Log("friend list: {} entries of unknown status shown offline", unknown);
    lobby_.account.Friends = std::move(mine);
    ++lobby_.views.friendsListsReceived;
}

void LobbyPacketHandler::On(const lobby::ItemSelect& m) {
    const economy::Item* item = items_.FindShown(m.itemId, lobby_.tables);
    // Checked before anything is written, so an unknown item leaves the profile and the view as
    // they were.
    if (item == nullptr) Reader::Fail("itemId", "not in the catalogue");
    PlayerProfile& prof = lobby_.account.profile;
    auto& v = lobby_.views.profile;
    // The message names a catalogue item; what the profile keeps is that item's GameID, in the
    // field its type selects.
    switch (item->Type) {
        case economy::ItemType::Background:
            prof.LastBG = item->GameID;
            v.background = prof.LastBG;
            break;
        case economy::ItemType::Frame:
            prof.LastFrame = item->GameID;
            v.frame = prof.LastFrame;
            break;
        case economy::ItemType::Mask:
            prof.LastMask = item->GameID;
            if (MainPanel* menu = Screen<MainPanel>()) menu->Set3DMask(prof.LastMask);
            v.maskPreview = prof.LastMask;
            break;
        case economy::ItemType::Tomb:
            // Kept in the profile alone; the profile view is given no tomb.
            prof.LastTomb = item->GameID;
            break;
        default:
            break;
    }
    // Counted for every item found, even one whose type changed nothing above.
    ++v.pageRedraws;
}

// The two numbers are not used.
void LobbyPacketHandler::On(const lobby::Collect&) {
    // The clip belongs to the main menu, so without that screen there is no sound.
    if (const MainPanel* menu = Screen<MainPanel>())
        lobby_.sounds.PlayOneShot(menu->audioQuestCollect);
}

void LobbyPacketHandler::On(const lobby::ChangeName& m) {
    // Answers come in the order the names were asked for; a refusal names
    // none and answers the oldest. A new name nobody asked for is not taken.
    auto& asked = lobby_.views.nickChangesAsked;
    if (m.result != Define::SUCCESS) {
        // The queue may already be empty, and popping an empty one is undefined behaviour.
        if (!asked.empty()) asked.pop_front();
        return;
    }
    // Compares without regard to ASCII case, so "ANNA" answers a request for "Anna". Other bytes
    // must match exactly, and this form of std::equal also requires equal lengths.
    const auto it = std::find_if(asked.begin(), asked.end(), [&](const std::string& n) {
        return std::equal(n.begin(), n.end(), m.nick.begin(), m.nick.end(), [](char a, char b) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            return lower(a) == lower(b);
        });
    });
    if (it == asked.end()) {
        engine::Log("LOBBY_CHANGENAME: a new name that was not asked for, ignored");
        return;
    }
    // Drops the match and everything older. With Ann, Bob and Cid asked for, an answer of Bob
    // leaves only Cid waiting.
    asked.erase(asked.begin(), it + 1);
    PlayerProfile& prof = lobby_.account.profile;
    // The server's spelling is kept, which may differ in case from what was asked.
    prof.Nick = m.nick;
    prof.NickQueue = m.nickQueue;
    prof.NickLong = MakeNickLong(prof.Nick, prof.NickQueue);
    // The answer carries the coin balance too, which is why ShowCoin runs below.
    prof.Coin = m.coin;
    if (MainPanel* menu = Screen<MainPanel>()) menu->SetName(prof.NickLong);
    lobby_.views.profile.name = prof.NickLong;
    ShowCoin();
    lobby_.navigator.Notice(lobby_.language.GetText("IDS_NICKCHANGED"));
}

void LobbyPacketHandler::On(const lobby::Link& m) {
    if (m.result == Define::SUCCESS) {
        // Assignment by key: linking a provider again replaces the account shown for it.
        lobby_.account.linkedAccounts[m.provider] = m.account;
        ++lobby_.views.linkedAccountsRefreshes;
        return;
    }
    static const std::map<std::uint8_t, const char*> kNotices = {
        {0, "IDS_SOCIALACCOUNT_COULDNTLINK"},
        {2, "IDS_SOCIALACCOUNT_ALREADYLINKED"},
        {3, "IDS_SOCIALACCOUNT_ALREADYLINKED2"},
        {4, "IDS_SOCIALACCOUNT_NOTVALID"},
    };
    // A result without an entry in the map passes without a notice.
    const auto it = kNotices.find(m.result);
    if (it != kNotices.end()) lobby_.navigator.Notice(lobby_.language.GetText(it->second));
}

void LobbyPacketHandler::On(const lobby::Unlink& m) {
    if (m.result != Define::SUCCESS) return;
    // Erasing a provider that is not linked does nothing, so a repeated answer is harmless here.
    lobby_.account.linkedAccounts.erase(m.provider);
    ++lobby_.views.linkedAccountsRefreshes;
}

void LobbyPacketHandler::On(const lobby::Gem& m) {
    lobby_.account.profile.Gem = m.gem;
    ShowGem();
}

void LobbyPacketHandler::On(const lobby::Coin& m) {
    lobby_.account.profile.Coin = m.coin;
    ShowCoin();
}

void LobbyPacketHandler::On(const lobby::Exp& m) {
    PlayerProfile& prof = lobby_.account.profile;
    // Read before the overwrite, both to detect a rise and to give the pop-up its starting point.
    const std::int32_t oldLevel = prof.Level, oldExp = prof.Exp, oldLevelExp = prof.LevelExp;
    prof.Level = m.level;
    prof.Exp = m.exp;
    prof.LevelExp = m.levelExp;
    // Only a rise opens the pop-up: going from level 4 to 6 hands it 4 with the old experience,
    // while the profile already holds 6.
    if (prof.Level > oldLevel)
        if (PopUpLevelUpPanel* up = Screen<PopUpLevelUpPanel>())
            up->LoadLevel(oldLevel, oldExp, oldLevelExp);
    ShowLevel();
}

void LobbyPacketHandler::On(const lobby::CultPass& m) {
    // The screens show the season's levels by index: a season the content
    // lacks, or a level below 0 or past the season's last, is refused whole.
    const economy::PassCultSeason* season = lobby_.tables.SeasonAt(m.cultSeason);
    if (season == nullptr) throw protocol::ReadError("cultSeason", "not in its table");
    // A level equal to the number of entries is accepted: a season of 50 takes 0 to 50 and refuses
    // 51. Both checks come before the first write, so a refused message changes nothing.
    if (m.cultLevel < 0 || static_cast<std::size_t>(m.cultLevel) > season->PassCult.size())
        throw protocol::ReadError("cultLevel", "not in its table");
    PlayerProfile& prof = lobby_.account.profile;
    // Ownership before this message; once the field is overwritten, a purchase could not be told
    // from a pass already held.
    const bool wasOwner = prof.isCultPassUser;
    std::int32_t oldLevel = prof.CultLevel;
    prof.isCultPassUser = m.cultPass;
    prof.CultLevel = m.cultLevel;
    prof.CultExp = m.cultExp;
    prof.CultLevelExp = m.cultLevelExp;
    prof.CultSeason = m.cultSeason;
    auto& pass = lobby_.views.pass;
    if (prof.isCultPassUser) {
        // Levels gathered before the pass was bought are rewarded now.
        if (!wasOwner) oldLevel = 0;
        // A player at level 4 who has just bought the pass starts from 0, so 0 < 4 opens the
        // pop-up. An owner still at 4 gets none, nor does one who goes from 30 to 2 in a new
        // season.
        if (oldLevel < prof.CultLevel) {
            if (PopUpCultLevelUpPanel* up = Screen<PopUpCultLevelUpPanel>())
                up->LoadLevel(oldLevel);
            // The page refresh is counted only while the pass screen is the current panel.
            ui::Panel* passes = lobby_.navigator.Panel<PassPanel>();
            if (passes != nullptr && lobby_.navigator.curPanel == passes) ++pass.pageRefreshes;
        }
    }
    // Outside the ownership test: the bar and the title change for players without the pass as
    // well.
    ++pass.cultBarBuilds;
    ++pass.titleRefreshes;
}

void LobbyPacketHandler::On(const lobby::Chalice& m) {
    lobby_.account.profile.Chalice = m.chalice;
    lobby_.views.profile.chalice = m.chalice;
}

// A page the social pop-up does not have is ignored.
void LobbyPacketHandler::On(const lobby::Social& m) {
    // Both ends of the range are included.
    if (m.page >= Define::SOCIAL_DISCORD && m.page <= Define::SOCIAL_YOUTUBE)
        lobby_.views.socialClaimed.insert(m.page);
}

// The number is not used.
void LobbyPacketHandler::On(const lobby::Tutorial&) {
    lobby_.account.profile.isTutorialNeed = false;
}

void LobbyPacketHandler::On(const lobby::ProfileAbout& m) {
    lobby_.views.profile.about = m.about;
}

void LobbyPacketHandler::On(const lobby::DailyRewards& m) {
    PlayerProfile& prof = lobby_.account.profile;
    prof.DailyRewardsSuccess = m.success;
    prof.DailyRewardsFailure = m.failure;
    prof.DailyRewardsDoubled = m.doubled;
    // The profile takes the counts in any case; the view record is replaced only when the message
    // asks to be shown.
    if (m.show) lobby_.views.dailyRewards = {true, m.success, m.failure, true};
}

// Other kinds carry nothing the wheel shows.
void LobbyPacketHandler::On(const lobby::WheelRewards& m) {
    auto& wheel = lobby_.views.wheel;
    // The count rises with each spin, so a second spin that lands on the same segment can still be
    // told from the first.
    if (m.kind == lobby::WheelRewards::kSpin) {
        wheel.spinSegment = m.segment;
        ++wheel.spins;
    } else if (m.kind == lobby::WheelRewards::kMultiplier) {
        wheel.multiplier = m.multiplier;
        ++wheel.multipliers;
    }
}

void LobbyPacketHandler::On(const lobby::Done&) {
    // Ends the wait the loading screen covers; the store start is counted even if that screen is
    // absent.
    if (LoadingScreenPanel* loading = Screen<LoadingScreenPanel>()) loading->Hide();
    ++lobby_.views.storeStarts;
}

// ---------------------------------------------------------------- FT_FRIEND

// The list for the invitation pop-up in a room, like LOBBY_FRIENDS.
void LobbyPacketHandler::On(const friends::List& m) {
    ReplaceFriends(m.friends);
}

void LobbyPacketHandler::On(const friends::Invite& m) {
    auto& v = lobby_.views.friendPopUps;
    // The latest invitation replaces the one before it, and the count tells a repeat from the same
    // friend apart.
    v.invitation = {m.nick, m.code};
    ++v.invitations;
}

void LobbyPacketHandler::On(const friends::Add& m) {
    auto& v = lobby_.views.friendPopUps;
    v.request = {m.id, m.nick};
    ++v.requests;
}

// The pop-up draws the mask, the frame and the background from their
// tables: a number with no record there abandons the message.
void LobbyPacketHandler::On(const friends::Profile& m) {
    const economy::ContentTables& t = lobby_.tables;
    // All three lookups come before the copy, so a refused message leaves the earlier profile and
    // its count in place.
    if (t.MaskAt(m.mask) == nullptr) Reader::Fail("mask", "not a mask");
    if (t.FrameAt(m.frame) == nullptr) Reader::Fail("frame", "not a frame");
    if (t.FrameAt(m.background) == nullptr) Reader::Fail("background", "not a frame");
    auto& v = lobby_.views.friendPopUps;
    v.profile = m;
    ++v.profiles;
}

// Passes the stored balance to the menu, the bank and the shop together, so the three agree.
// Callers update the profile first.
void LobbyPacketHandler::ShowCoin() {
    const std::int32_t coin = lobby_.account.profile.Coin;
    if (MainPanel* menu = Screen<MainPanel>()) menu->SetCoin(coin);
    lobby_.views.bank.coin = coin;
    lobby_.views.shop.coin = coin;
}

// The counterpart of ShowCoin for gems, with the same need to store first.
void LobbyPacketHandler::ShowGem() {
    const std::int32_t gem = lobby_.account.profile.Gem;
    if (MainPanel* menu = Screen<MainPanel>()) menu->SetGem(gem);
    lobby_.views.bank.gem = gem;
    lobby_.views.shop.gem = gem;
}

// The level part of ShowProfile alone, for experience gained between full profiles.
void LobbyPacketHandler::ShowLevel() {
    const PlayerProfile& prof = lobby_.account.profile;
    auto& v = lobby_.views.profile;
    v.level = prof.Level;
    v.levelFill = LevelFill(prof.Exp, prof.LevelExp);
    if (MainPanel* menu = Screen<MainPanel>()) {
        menu->SetLevel(prof.Level);
        menu->SetLevelExp();
    }
}

// The bar is stored per GameID, so the profile must already hold the right one. Loading replaces
// the emotes in memory.
void LobbyPacketHandler::LoadEmotes() {
    lobby_.account.emotesInGame =
        LoadEmoteBar(lobby_.engine.prefs(), lobby_.account.profile.GameID);
}

// Writes the bar held in the account under the same GameID that LoadEmotes reads, so changes have
// to be in `emotesInGame` before the call.
void LobbyPacketHandler::SaveEmotes() {
    SaveEmoteBar(lobby_.engine.prefs(), lobby_.account.profile.GameID, lobby_.account.emotesInGame);
    ++lobby_.views.profile.emoteRowReloads;
}
