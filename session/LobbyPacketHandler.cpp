#include "session/LobbyPacketHandler.h"

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "net/Define.h"
#include "session/EmoteBar.h"
#include "session/GameManager.h"
#include "session/GameModePanel.h"
#include "session/LoadingScreenPanel.h"
#include "session/MainPanel.h"
#include "session/PopUpLevelUpPanel.h"
#include "session/PopUpRateUs.h"
#include "session/Screens.h"
#include "ui/PopUpNoticePanel.h"
#include "voice/VoiceSession.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;
using FTServerCore::PacketError;

namespace {

// Flag bytes: 1 is true, anything else false.
bool Flag(FPacket& p) {
    return p.ReadByte() == 1;
}

const char* const kHasRated = "hasRatedNew";
constexpr std::int32_t kRateLevel = 3;
constexpr std::size_t kRankPlaces = 10;

}  // namespace

void LobbyPacketHandler::Handle(FPacket& p) {
    const std::uint8_t sub = p.ReadByte();
    PlayerProfile& prof = gm_.account.profile;
    LobbyViews& views = gm_.lobbyViews;
    switch (sub) {
        case Define::LOBBY_MYINFO:
            MyInfo(p);
            return;
        case Define::LOBBY_COINGEM:
            CoinGem(p);
            return;
        case Define::LOBBY_RANK:
            Rank(p);
            return;
        case Define::LOBBY_QUEST:
            Quest(p);
            return;
        case Define::LOBBY_FRIENDS:
            Friends(p);
            return;
        case Define::LOBBY_ITEMSELECT:
            ItemSelect(p);
            return;
        case Define::LOBBY_COLLECT: {  // Int32, Int32: not used
            p.ReadInt32();
            p.ReadInt32();
            gm_.sounds.PlayOneShot(gm_.mainPanel->audioQuestCollect);
            return;
        }
        case Define::LOBBY_CHANGENAME:
            ChangeName(p);
            return;
        case Define::LOBBY_LINK:
            Link(p);
            return;
        case Define::LOBBY_UNLINK:
            Unlink(p);
            return;
        case Define::LOBBY_GEM: {  // Int32 gem
            prof.Gem = p.ReadInt32();
            ShowGem();
            return;
        }
        case Define::LOBBY_COIN: {  // Int32 coin
            prof.Coin = p.ReadInt32();
            ShowCoin();
            return;
        }
        case Define::LOBBY_EXP:
            Exp(p);
            return;
        case Define::LOBBY_CULTPASS:
            CultPass(p);
            return;
        case Define::LOBBY_CHALICE: {  // Int32 chalice
            prof.Chalice = p.ReadInt32();
            views.profile.chalice = prof.Chalice;
            return;
        }
        case Define::LOBBY_SOCIAL: {  // byte social page
            const std::uint8_t page = p.ReadByte();
            if (page >= Define::SOCIAL_DISCORD && page <= Define::SOCIAL_YOUTUBE)
                views.socialClaimed.insert(page);
            return;
        }
        case Define::LOBBY_TUTORIAL: {  // Int32: not used
            p.ReadInt32();
            prof.isTutorialNeed = false;
            return;
        }
        case Define::LOBBY_PROFILEABOUT:
            views.profile.about = p.ReadStr16();
            return;  // str16 about
        case Define::LOBBY_DAILYREWARDS:
            DailyRewards(p);
            return;
        case Define::LOBBY_WHEELREWARDS:
            WheelRewards(p);
            return;
        case Define::LOBBY_DONE:
            Done();
            return;
        default:
            return;
    }
}

// str16 nick, Int32 nick number, Int32 level, Int32 exp, Int32 level exp,
// byte rank, byte most played role, Int16 win ratio, byte mask, byte frame,
// byte background, byte tomb, Int32 chalice, byte cult pass flag, Int32 cult
// level, Int32 cult exp, Int32 cult level exp, Int32 rating, byte cult season,
// Int32 own place, byte show-rank choice
void LobbyPacketHandler::MyInfo(FPacket& p) {
    PlayerProfile n = gm_.account.profile;
    n.Nick = p.ReadStr16();
    n.NickQueue = p.ReadInt32();
    n.Level = p.ReadInt32();
    n.Exp = p.ReadInt32();
    n.LevelExp = p.ReadInt32();
    n.Rank = p.ReadByte();
    n.MostPlayed = p.ReadByte();
    n.WinRatio = p.ReadInt16();
    n.LastMask = p.ReadByte();
    n.LastFrame = p.ReadByte();
    n.LastBG = p.ReadByte();
    n.LastTomb = p.ReadByte();
    n.Chalice = p.ReadInt32();
    n.isCultPassUser = Flag(p);
    n.CultLevel = p.ReadInt32();
    n.CultExp = p.ReadInt32();
    n.CultLevelExp = p.ReadInt32();
    n.EloRate = p.ReadInt32();
    n.CultSeason = p.ReadByte();
    const std::int32_t place = p.ReadInt32();
    const std::uint8_t showRank = p.ReadByte();
    n.NickLong = MakeNickLong(n.Nick, n.NickQueue);
    gm_.account.profile = std::move(n);
    const PlayerProfile& prof = gm_.account.profile;

    MainPanel& menu = *gm_.mainPanel;
    menu.Set3DMask(prof.LastMask);
    menu.SetName(prof.NickLong);
    menu.SetLevel(prof.Level);
    menu.SetLevelExp();
    menu.SetRank(prof.Rank);

    auto& v = gm_.lobbyViews.profile;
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
    ++gm_.lobbyViews.pass.cultBarBuilds;

    // The linked accounts follow as LOBBY_LINK messages.
    gm_.account.linkedAccounts.clear();
    ++gm_.lobbyViews.linkedAccountsRefreshes;

    if (rankRows.own) rankRows.own(place, prof.EloRate, prof.NickLong);

    // A fresh sign-in leaves any voice channel of an earlier match.
    gm_.matchVoice->VoiceChannelID.clear();
    try {
        VoiceSession& vc = voiceSession
                               ? *voiceSession
                               : static_cast<VoiceSession&>(*gm_.matchVoice->voiceChatManager);
        vc.LogoutAndRestart();
    } catch (const std::exception& e) {
        engine::Log("LOBBY_MYINFO: voice sign-out failed: {}", e.what());
    }

    auto& prefs = gm_.engine().prefs();
    if (prof.Level >= kRateLevel && prefs.GetInt(kHasRated, 0) == 0) {
        gm_.popUpRateUs->SetActive(true);
        prefs.SetInt(kHasRated, 1);
        prefs.Save();
    }
}

// Int32 coin, Int32 gem
void LobbyPacketHandler::CoinGem(FPacket& p) {
    const std::int32_t coin = p.ReadInt32();
    const std::int32_t gem = p.ReadInt32();
    gm_.account.profile.Coin = coin;
    gm_.account.profile.Gem = gem;
    ShowCoin();
    ShowGem();
}

// Ten times: str16 nick, Int32 nick number, Int32 points; best first.
void LobbyPacketHandler::Rank(FPacket& p) {
    struct Entry {
        std::string name;
        std::int32_t points;
    };
    std::array<Entry, kRankPlaces> entries;
    for (auto& e : entries) {
        const std::string nick = p.ReadStr16();
        const std::int32_t queue = p.ReadInt32();
        e.points = p.ReadInt32();
        e.name = MakeNickLong(nick, queue);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int place = static_cast<int>(i) + 1;
        if (rankRows.place) rankRows.place(place, entries[i].points, entries[i].name);
        if (place <= 3) gm_.gameModePanel->SetPodium(place, entries[i].name, entries[i].points);
    }
}

// byte count, then min(count, quest bars) x (byte type, byte current, byte
// target, byte role, byte collected flag)
void LobbyPacketHandler::Quest(FPacket& p) {
    auto& q = gm_.lobbyViews.quests;
    const std::size_t count = std::min<std::size_t>(p.ReadByte(), LobbyViews::kQuestBars);
    std::array<LobbyViews::QuestBar, LobbyViews::kQuestBars> bars{};
    for (std::size_t k = 0; k < count; ++k) {
        auto& b = bars[k];
        b.filled = true;
        b.questType = p.ReadByte();
        b.curCount = p.ReadByte();
        b.destCount = p.ReadByte();
        b.role = p.ReadByte();
        b.collected = Flag(p);
    }
    q.collectable = false;
    for (std::size_t k = 0; k < count; ++k)
        if (bars[k].curCount == bars[k].destCount && !bars[k].collected) q.collectable = true;
    q.bars = bars;
}

// byte count, then count x (guid id, str16 nick, byte status)
void LobbyPacketHandler::Friends(FPacket& p) {
    const std::uint8_t count = p.ReadByte();
    std::vector<Friend> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        Friend f;
        f.ID = p.ReadGuid();
        f.Nick = p.ReadStr16();
        f.Status = p.ReadByte();
        list.push_back(std::move(f));
    }
    gm_.account.Friends = std::move(list);
    ++gm_.lobbyViews.friendsListsReceived;
}

// Int16 item id
void LobbyPacketHandler::ItemSelect(FPacket& p) {
    const std::int16_t id = p.ReadInt16();
    const economy::Item* item = gm_.Items.FindShown(id, gm_.tables);
    if (item == nullptr)
        throw PacketError("LOBBY_ITEMSELECT: item " + std::to_string(id) +
                          " is not in the catalogue");
    PlayerProfile& prof = gm_.account.profile;
    auto& v = gm_.lobbyViews.profile;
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
            gm_.mainPanel->Set3DMask(prof.LastMask);
            v.maskPreview = prof.LastMask;
            break;
        case economy::ItemType::Tomb:
            prof.LastTomb = item->GameID;
            break;
        default:
            break;
    }
    ++v.pageRedraws;
}

// byte result; if 1: str8 nick, Int32 nick number, Int32 coin (the price is charged)
void LobbyPacketHandler::ChangeName(FPacket& p) {
    if (p.ReadByte() != Define::SUCCESS) return;
    std::string nick = p.ReadStr8();
    const std::int32_t queue = p.ReadInt32();
    const std::int32_t coin = p.ReadInt32();
    PlayerProfile& prof = gm_.account.profile;
    prof.Nick = std::move(nick);
    prof.NickQueue = queue;
    prof.NickLong = MakeNickLong(prof.Nick, prof.NickQueue);
    prof.Coin = coin;
    gm_.mainPanel->SetName(prof.NickLong);
    gm_.lobbyViews.profile.name = prof.NickLong;
    ShowCoin();
    gm_.popUpNoticePanel->Notice(gm_.GetText("IDS_NICKCHANGED"));
}

// byte result; if 1: byte provider, str8 account text
void LobbyPacketHandler::Link(FPacket& p) {
    const std::uint8_t result = p.ReadByte();
    if (result == Define::SUCCESS) {
        const std::uint8_t provider = p.ReadByte();
        gm_.account.linkedAccounts[provider] = p.ReadStr8();
        ++gm_.lobbyViews.linkedAccountsRefreshes;
        return;
    }
    static const std::map<std::uint8_t, const char*> kNotices = {
        {0, "IDS_SOCIALACCOUNT_COULDNTLINK"},
        {2, "IDS_SOCIALACCOUNT_ALREADYLINKED"},
        {3, "IDS_SOCIALACCOUNT_ALREADYLINKED2"},
        {4, "IDS_SOCIALACCOUNT_NOTVALID"},
    };
    const auto it = kNotices.find(result);
    if (it != kNotices.end()) gm_.popUpNoticePanel->Notice(gm_.GetText(it->second));
}

// byte result; if 1: byte provider
void LobbyPacketHandler::Unlink(FPacket& p) {
    if (p.ReadByte() != Define::SUCCESS) return;
    gm_.account.linkedAccounts.erase(p.ReadByte());
    ++gm_.lobbyViews.linkedAccountsRefreshes;
}

// Int32 level, Int32 exp, Int32 level exp
void LobbyPacketHandler::Exp(FPacket& p) {
    const std::int32_t level = p.ReadInt32();
    const std::int32_t exp = p.ReadInt32();
    const std::int32_t levelExp = p.ReadInt32();
    PlayerProfile& prof = gm_.account.profile;
    const std::int32_t oldLevel = prof.Level, oldExp = prof.Exp, oldLevelExp = prof.LevelExp;
    prof.Level = level;
    prof.Exp = exp;
    prof.LevelExp = levelExp;
    if (prof.Level > oldLevel) gm_.popUpLevelUpPanel->LoadLevel(oldLevel, oldExp, oldLevelExp);
    ShowLevel();
}

// byte cult pass flag, Int32 cult level, Int32 cult exp, Int32 cult level exp,
// byte cult season
void LobbyPacketHandler::CultPass(FPacket& p) {
    const bool owner = Flag(p);
    const std::int32_t level = p.ReadInt32();
    const std::int32_t exp = p.ReadInt32();
    const std::int32_t levelExp = p.ReadInt32();
    const std::uint8_t season = p.ReadByte();
    PlayerProfile& prof = gm_.account.profile;
    const bool wasOwner = prof.isCultPassUser;
    std::int32_t oldLevel = prof.CultLevel;
    prof.isCultPassUser = owner;
    prof.CultLevel = level;
    prof.CultExp = exp;
    prof.CultLevelExp = levelExp;
    prof.CultSeason = season;
    auto& pass = gm_.lobbyViews.pass;
    if (prof.isCultPassUser) {
        // Levels gathered before the pass was bought are rewarded now.
        if (!wasOwner) oldLevel = 0;
        if (oldLevel < prof.CultLevel) {
            gm_.popUpCultLevelUpPanel->LoadLevel(oldLevel);
            ui::Panel* passes = gm_.navigator.Panel<PassPanel>();
            if (passes != nullptr && gm_.navigator.curPanel == passes) ++pass.pageRefreshes;
        }
    }
    ++pass.cultBarBuilds;
    ++pass.titleRefreshes;
}

// byte success, byte failure, byte show flag, byte doubled flag
void LobbyPacketHandler::DailyRewards(FPacket& p) {
    const std::uint8_t success = p.ReadByte();
    const std::uint8_t failure = p.ReadByte();
    const std::uint8_t show = p.ReadByte();
    const std::uint8_t doubled = p.ReadByte();
    PlayerProfile& prof = gm_.account.profile;
    prof.DailyRewardsSuccess = success;
    prof.DailyRewardsFailure = failure;
    prof.DailyRewardsDoubled = doubled;
    if (show == 1) gm_.lobbyViews.dailyRewards = {true, success, failure, true};
}

// byte 1, byte won segment | byte 0, byte multiplier
void LobbyPacketHandler::WheelRewards(FPacket& p) {
    auto& wheel = gm_.lobbyViews.wheel;
    const std::uint8_t kind = p.ReadByte();
    if (kind == 1) {
        wheel.spinSegment = p.ReadByte();
        ++wheel.spins;
    } else if (kind == 0) {
        wheel.multiplier = p.ReadByte();
    }
}

void LobbyPacketHandler::Done() {
    gm_.LoadingScreen->Hide();
    gm_.lobbyViews.storeStartRequested = true;
}

void LobbyPacketHandler::ShowCoin() {
    const std::int32_t coin = gm_.account.profile.Coin;
    gm_.mainPanel->SetCoin(coin);
    gm_.lobbyViews.bank.coin = coin;
    gm_.lobbyViews.shop.coin = coin;
}

void LobbyPacketHandler::ShowGem() {
    const std::int32_t gem = gm_.account.profile.Gem;
    gm_.mainPanel->SetGem(gem);
    gm_.lobbyViews.bank.gem = gem;
    gm_.lobbyViews.shop.gem = gem;
}

void LobbyPacketHandler::ShowLevel() {
    const PlayerProfile& prof = gm_.account.profile;
    auto& v = gm_.lobbyViews.profile;
    v.level = prof.Level;
    v.levelFill = LevelFill(prof.Exp, prof.LevelExp);
    gm_.mainPanel->SetLevel(prof.Level);
    gm_.mainPanel->SetLevelExp();
}

void LobbyPacketHandler::LoadEmotes() {
    gm_.account.emotesInGame = LoadEmoteBar(gm_.engine().prefs(), gm_.account.profile.GameID);
}

void LobbyPacketHandler::SaveEmotes() {
    SaveEmoteBar(gm_.engine().prefs(), gm_.account.profile.GameID, gm_.account.emotesInGame);
    ++gm_.lobbyViews.profile.emoteRowReloads;
}
