/*
 * Drives the lobby client with hand-built protocol messages and checks what each one leaves
 * behind. Most tests build a Client, feed it a packet and then read the account profile, the
 * lobbyViews state and the labels or pictures of the panels, so a message is followed from its
 * bytes to the screen. Messages that are cut short or refer to missing records must leave state
 * untouched, log one line and let the next message through. Later groups cover the level-up and
 * rating pop-ups, which depend on the order of profile and update messages, then the stored emote
 * bar and the friend replies.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "LobbyFixture.h"
#include "economy/ShopPacketHandler.h"
#include "engine/Log.h"
#include "protocol/Shop.h"
#include "session/GameModePanel.h"
#include "session/LoadingScreenPanel.h"
#include "session/LobbyPacketHandler.h"
#include "session/MainPanel.h"
#include "session/PopUpLevelUpPanel.h"
#include "session/PopUpRateUs.h"
#include "session/Screens.h"
#include "social/LeaderPanel.h"

using namespace lobbytest;

namespace {

// A successful sign-in reply: the version follows the result code, and a reply cut inside it is
// dropped as failing on 'version'.
FPacket SignInOk() {
    auto p = qvtest::Msg({Define::FT_LOGIN, Define::LOGIN_SIGNIN, Define::SUCCESS});
    p.AddInt32(Define::VERSION);
    return p;
}

// Writes sub-code, result, the extra bytes of `then`, and last the string. Linking with {2} gives
// result 1, byte 2, then the address; an empty `then` puts the string straight after the result,
// as the name change needs. Fields that follow the string are added by the caller.
FPacket Str8Msg(uint8_t sub, uint8_t result, std::initializer_list<uint8_t> then,
                const std::string& s) {
    auto p = Bytes(sub, {result});
    for (uint8_t b : then) p.AddByte(b);
    p.AddStr8(s);
    return p;
}

}  // namespace

// Relies on the default values of MyInfo, so a changed default there must be changed here too. The
// same few values are checked in several places because one message has to refresh the menu, the
// profile view and the own row of the leader board together.
TEST(LobbyMyInfo, FillsTheProfileAndEveryScreenThatShowsIt) {
    Client c;
    MyInfo m;
    c.Feed(m.Build());
    const PlayerProfile& p = c.gm->account.profile;
    EXPECT_EQ(p.Nick, "ana");
    EXPECT_EQ(p.NickQueue, 7);
    EXPECT_EQ(p.NickLong, "ana#0007");
    EXPECT_EQ(p.Level, 4);
    EXPECT_EQ(p.Exp, 30);
    EXPECT_EQ(p.LevelExp, 120);
    EXPECT_EQ(p.Rank, 2);
    EXPECT_EQ(p.MostPlayed, 5);
    EXPECT_EQ(p.WinRatio, 534);
    EXPECT_EQ(p.LastMask, 1);
    EXPECT_EQ(p.LastFrame, 2);
    EXPECT_EQ(p.LastBG, 3);
    EXPECT_EQ(p.LastTomb, 1);
    EXPECT_EQ(p.Chalice, 9);
    EXPECT_TRUE(p.isCultPassUser);
    EXPECT_EQ(p.CultLevel, 2);
    EXPECT_EQ(p.CultExp, 5);
    EXPECT_EQ(p.CultLevelExp, 10);
    EXPECT_EQ(p.EloRate, 1234);
    EXPECT_EQ(p.CultSeason, 1);

    EXPECT_EQ(c.gm->mainPanel->txtPlayerName->text, "ana#0007");
    EXPECT_EQ(c.gm->mainPanel->imgRank->sprite, "rank_2");
    ASSERT_NE(c.gm->mainPanel->tmpMask, nullptr);
    EXPECT_EQ(c.gm->mainPanel->tmpMask->sprite, "mask_1");
    const auto& v = c.gm->lobbyViews.profile;
    EXPECT_EQ(v.name, "ana#0007");
    EXPECT_EQ(v.elo, 1234);
    EXPECT_EQ(v.bestRole, 5);
    EXPECT_EQ(v.winRatio, 534);
    EXPECT_EQ(v.showRank, 1);
    // Experience 30 of the 120 needed for the level gives 0.25.
    EXPECT_FLOAT_EQ(v.levelFill, 0.25f);
    const RankListRow& own = c.gm->leaderPanel->OwnRow();
    // The row number, 42, differs from the Rank of 2 checked above, so mixing up the two values
    // would fail here.
    EXPECT_EQ(own.txtNum->text, "42");
    EXPECT_EQ(own.txtPoint->text, "1234");
    EXPECT_EQ(own.txtName->text, "ana#0007");
    EXPECT_EQ(c.gm->lobbyViews.pass.cultBarBuilds, 1u);

    // The menu's level label and bar move to their new values over time, so they are read only
    // once the animation has ended, while the profile fields are checked at once.
    c.Wait(2.0);
    EXPECT_EQ(c.gm->mainPanel->txtPlayerLv->text, "4");
    EXPECT_FLOAT_EQ(c.gm->mainPanel->sliderLevel->fillAmount, 0.25f);
}

TEST(LobbyMyInfo, ClearsLinkedAccountsAndLeavesTheVoiceChannel) {
    Client c;
    FakeVoice voice;
    FakeVoice* fake = &voice;
    c.gm->lobbyHandler->voiceSession = fake;
    // An old address and a joined room are planted first; without them the emptiness checked below
    // would hold even if the message cleared nothing.
    c.gm->account.linkedAccounts[2] = "old@example.org";
    c.gm->matchVoice->VoiceChannelID = "room-1";
    c.Feed(MyInfo{}.Build());
    EXPECT_TRUE(c.gm->account.linkedAccounts.empty());
    EXPECT_EQ(c.gm->lobbyViews.linkedAccountsRefreshes, 1u);
    EXPECT_TRUE(c.gm->matchVoice->VoiceChannelID.empty());
    EXPECT_EQ(fake->logouts, 1);
}

TEST(LobbyNickLong, PadsTheNumberToFourDigits) {
    // The padding applies to the digits and not to the sign, so -5 becomes -0005. Numbers longer
    // than four digits are kept whole. INT_MIN is included because its positive counterpart does
    // not fit in an int32_t, so code that simply negates the number would overflow.
    struct Case {
        int32_t queue;
        const char* want;
    };
    for (const Case& k :
         {Case{7, "ana#0007"}, Case{0, "ana#0000"}, Case{1234, "ana#1234"},
          Case{12345, "ana#12345"}, Case{-5, "ana#-0005"}, Case{INT_MIN, "ana#-2147483648"}}) {
        EXPECT_EQ(MakeNickLong("ana", k.queue), k.want) << k.queue;
    }
    // The same number sent through a profile message shows that the handler builds the long name
    // by the same rule.
    Client c;
    MyInfo m;
    m.queue = 12345;
    c.Feed(m.Build());
    EXPECT_EQ(c.gm->account.profile.NickLong, "ana#12345");
}

// One row per message: its byte image and what it must leave in the profile.
TEST(LobbyUpdates, EachMessageWritesItsFields) {
    // The message is held as a function, so its packet is built only when its row runs, and the
    // check receives the client that was fed it.
    struct Case {
        const char* name;
        std::function<FPacket()> msg;
        std::function<void(Client&)> check;
    };
    const std::vector<Case> cases = {
        {"COINGEM",
         [] {
             // Coin comes first and gem second. The two amounts differ so that a swap would show,
             // and the bank and shop views must follow the profile.
             return Ints(Define::LOBBY_COINGEM, {250, 17});
         },
         [](Client& c) {
             EXPECT_EQ(c.gm->account.profile.Coin, 250);
             EXPECT_EQ(c.gm->account.profile.Gem, 17);
             EXPECT_EQ(c.gm->lobbyViews.bank.coin, 250);
             EXPECT_EQ(c.gm->lobbyViews.shop.gem, 17);
         }},
        {"COIN", [] { return Ints(Define::LOBBY_COIN, {99}); },
         [](Client& c) {
             EXPECT_EQ(c.gm->account.profile.Coin, 99);
             EXPECT_EQ(c.gm->lobbyViews.shop.coin, 99);
         }},
        {"GEM", [] { return Ints(Define::LOBBY_GEM, {5}); },
         [](Client& c) {
             EXPECT_EQ(c.gm->account.profile.Gem, 5);
             EXPECT_EQ(c.gm->lobbyViews.bank.gem, 5);
         }},
        {"CHALICE", [] { return Ints(Define::LOBBY_CHALICE, {3}); },
         [](Client& c) {
             EXPECT_EQ(c.gm->account.profile.Chalice, 3);
             EXPECT_EQ(c.gm->lobbyViews.profile.chalice, 3);
         }},
        {"EXP same level",
         [] {
             // The order is level, experience, experience needed. Level 0 equals the level of a
             // fresh profile, so no level is gained and no pop-up opens, while 50 of 100 fills the
             // bar to 0.5.
             return Ints(Define::LOBBY_EXP, {0, 50, 100});
         },
         [](Client& c) {
             EXPECT_EQ(c.gm->account.profile.Exp, 50);
             EXPECT_EQ(c.gm->account.profile.LevelExp, 100);
             EXPECT_FLOAT_EQ(c.gm->lobbyViews.profile.levelFill, 0.5f);
             EXPECT_FALSE(c.ActiveInTree("popUpLevelUpPanel"));
         }},
        {"TUTORIAL", [] { return Ints(Define::LOBBY_TUTORIAL, {1}); },
         [](Client& c) { EXPECT_FALSE(c.gm->account.profile.isTutorialNeed); }},
        {"PROFILEABOUT",
         [] {
             auto p = Bytes(Define::LOBBY_PROFILEABOUT, {});
             p.AddStr16("hello town");
             return p;
         },
         [](Client& c) { EXPECT_EQ(c.gm->lobbyViews.profile.about, "hello town"); }},
        {"DAILYREWARDS shown",
         [] {
             // The first three bytes are stored as success, failure and doubled. The silent case
             // below sends zero in both last places, and then no opening is requested.
             return Bytes(Define::LOBBY_DAILYREWARDS, {3, 2, 1, 1});
         },
         [](Client& c) {
             EXPECT_EQ(c.gm->account.profile.DailyRewardsSuccess, 3);
             EXPECT_EQ(c.gm->account.profile.DailyRewardsFailure, 2);
             EXPECT_EQ(c.gm->account.profile.DailyRewardsDoubled, 1);
             // The daily-reward pop-up takes the request in the same frame.
             EXPECT_TRUE(c.gm->navigator.IsShowing<PopUpDailyGameRewards>());
         }},
        {"DAILYREWARDS silent",
         [] {
             return Bytes(Define::LOBBY_DAILYREWARDS, {3, 2, 0, 0});
         },
         [](Client& c) {
             EXPECT_EQ(c.gm->account.profile.DailyRewardsSuccess, 3);
             EXPECT_FALSE(c.gm->lobbyViews.dailyRewards.openRequested);
         }},
        {"WHEELREWARDS spin",
         [] {
             // The first byte chooses what the second one means: 1 makes it the segment to spin
             // to, 0 makes it a multiplier. Each case also checks that the other field stays
             // unset.
             return Bytes(Define::LOBBY_WHEELREWARDS, {1, 9});
         },
         [](Client& c) {
             EXPECT_EQ(c.gm->lobbyViews.wheel.spinSegment, std::optional<uint8_t>(9));
             EXPECT_FALSE(c.gm->lobbyViews.wheel.multiplier);
         }},
        {"WHEELREWARDS multiplier",
         [] {
             return Bytes(Define::LOBBY_WHEELREWARDS, {0, 2});
         },
         [](Client& c) {
             EXPECT_EQ(c.gm->lobbyViews.wheel.multiplier, std::optional<uint8_t>(2));
             EXPECT_FALSE(c.gm->lobbyViews.wheel.spinSegment);
         }},
        {"WHEELREWARDS other", [] { return Bytes(Define::LOBBY_WHEELREWARDS, {7}); },
         [](Client& c) {
             // With 7 as the first byte neither field is set, and the message may end there
             // without a second byte.
             EXPECT_FALSE(c.gm->lobbyViews.wheel.multiplier);
             EXPECT_FALSE(c.gm->lobbyViews.wheel.spinSegment);
         }},
        {"SOCIAL", [] { return Bytes(Define::LOBBY_SOCIAL, {Define::SOCIAL_YOUTUBE}); },
         [](Client& c) { EXPECT_EQ(c.gm->lobbyViews.socialClaimed, std::set<uint8_t>{7}); }},
        {"SOCIAL unknown page", [] { return Bytes(Define::LOBBY_SOCIAL, {8}); },
         [](Client& c) { EXPECT_TRUE(c.gm->lobbyViews.socialClaimed.empty()); }},
        {"CHANGENAME",
         [] {
             // After the new name come its number and the coin balance: "bob" with 12 gives
             // bob#0012, and 400 replaces the coins in the profile.
             auto p = Str8Msg(Define::LOBBY_CHANGENAME, 1, {}, "bob");
             p.AddInt32(12);
             p.AddInt32(400);
             return p;
         },
         [](Client& c) {
             EXPECT_EQ(c.gm->account.profile.NickLong, "bob#0012");
             EXPECT_EQ(c.gm->account.profile.Coin, 400);
             EXPECT_EQ(c.gm->mainPanel->txtPlayerName->text, "bob#0012");
             EXPECT_EQ(c.Notice(), c.gm->GetText("IDS_NICKCHANGED"));
         }},
        {"CHANGENAME refused", [] { return Bytes(Define::LOBBY_CHANGENAME, {2}); },
         [](Client& c) {
             // A result of 2 carries no name; the old one stays and no notice appears.
             EXPECT_EQ(c.gm->account.profile.Nick, "");
             EXPECT_FALSE(c.NoticeShown());
         }},
        {"LINK", [] { return Str8Msg(Define::LOBBY_LINK, 1, {2}, "me@example.org"); },
         [](Client& c) {
             // The byte after the result is the key under which the address is stored.
             EXPECT_EQ(c.gm->account.linkedAccounts.at(2), "me@example.org");
             EXPECT_FALSE(c.NoticeShown());
         }},
        {"QUEST",
         [] {
             // A count of 2 is followed by five bytes for each quest. 1,3,3,1,0 fills bar 0 with a
             // current count of 3; 2,1,5,4,1 fills bar 1 with role 4 and, from its last byte, the
             // collected mark. Bar 2 has no quest and stays unfilled.
             return Bytes(Define::LOBBY_QUEST, {2, 1, 3, 3, 1, 0, 2, 1, 5, 4, 1});
         },
         [](Client& c) {
             const auto& q = c.gm->lobbyViews.quests;
             EXPECT_TRUE(q.collectable);
             EXPECT_TRUE(q.bars[0].filled);
             EXPECT_EQ(q.bars[0].curCount, 3);
             EXPECT_EQ(q.bars[1].role, 4);
             EXPECT_TRUE(q.bars[1].collected);
             EXPECT_FALSE(q.bars[2].filled);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each row gets a client of its own, so no value from an earlier message can satisfy a
        // later check.
        Client c;
        c.Frame();
        // A new name is taken only when it was asked for: the CHANGENAME
        // case answers this request.
        c.gm->lobbyViews.nickChangesAsked = {"bob"};
        c.Feed(k.msg());
        k.check(c);
    }
}

TEST(LobbyUpdates, LinkReplacesAnEarlierEntryAndRefusalsNotify) {
    Client c;
    c.Feed(Str8Msg(Define::LOBBY_LINK, 1, {3}, "first"));
    // The second message uses the same key, 3, so it must overwrite the first entry; the size
    // check rules out a duplicate.
    c.Feed(Str8Msg(Define::LOBBY_LINK, 1, {3}, "second"));
    EXPECT_EQ(c.gm->account.linkedAccounts.at(3), "second");
    EXPECT_EQ(c.gm->account.linkedAccounts.size(), 1u);

    // Refusals consist of the result byte alone, and each result has its own text. Result 1 is
    // missing here because it means success.
    const std::pair<uint8_t, const char*> refusals[] = {{0, "IDS_SOCIALACCOUNT_COULDNTLINK"},
                                                        {2, "IDS_SOCIALACCOUNT_ALREADYLINKED"},
                                                        {3, "IDS_SOCIALACCOUNT_ALREADYLINKED2"},
                                                        {4, "IDS_SOCIALACCOUNT_NOTVALID"}};
    for (const auto& [result, key] : refusals) {
        c.Feed(Bytes(Define::LOBBY_LINK, {result}));
        EXPECT_EQ(c.Notice(), c.gm->GetText(key)) << int(result);
    }
    // The notice of the last refusal is still showing, so it is hidden first; otherwise the check
    // for result 5, which has no text, could not tell an old notice from a new one.
    c.gm->popUpNoticePanel->SetActive(false);
    c.Feed(Bytes(Define::LOBBY_LINK, {5}));
    EXPECT_FALSE(c.NoticeShown());

    // Result 1 with key 3 removes the single entry stored above.
    c.Feed(Bytes(Define::LOBBY_UNLINK, {1, 3}));
    EXPECT_TRUE(c.gm->account.linkedAccounts.empty());
}

TEST(LobbyUpdates, QuestCountZeroEmptiesEveryBarAndMoreThanTheBarsIsCut) {
    Client c;
    // One finished quest, 2 of 2 and not collected, sets the collectable flag, so the empty
    // message that follows has something to clear.
    c.Feed(Bytes(Define::LOBBY_QUEST, {1, 1, 2, 2, 1, 0}));
    ASSERT_TRUE(c.gm->lobbyViews.quests.collectable);
    c.Feed(Bytes(Define::LOBBY_QUEST, {0}));
    EXPECT_FALSE(c.gm->lobbyViews.quests.collectable);
    for (const auto& b : c.gm->lobbyViews.quests.bars) EXPECT_FALSE(b.filled);

    // Nine quests announced, six bars: only six are read, the rest is not looked at.
    auto p = Bytes(Define::LOBBY_QUEST, {9});
    // Six quests of five bytes make 30 bytes where nine would need 45. The message is accepted all
    // the same, which shows that the count is cut to the number of bars before the entries are
    // read.
    for (int i = 0; i < 6; ++i)
        for (uint8_t b : {uint8_t(1), uint8_t(0), uint8_t(2), uint8_t(4), uint8_t(0)}) p.AddByte(b);
    c.Feed(p);
    for (const auto& b : c.gm->lobbyViews.quests.bars) EXPECT_TRUE(b.filled);
}

TEST(LobbyUpdates, FlagBytesOtherThanOneReadFalse) {
    Client c;
    MyInfo m;
    // Only 1 counts as true for this flag; 2 must not be taken as set just because it is not zero.
    m.cultFlag = 2;
    c.Feed(m.Build());
    EXPECT_FALSE(c.gm->account.profile.isCultPassUser);
    // The cult level goes from the 2 of the default profile to 4. For a pass owner that would be a
    // gain, so the missing pop-up shows that the flag byte 2 was read as false.
    auto p = Bytes(Define::LOBBY_CULTPASS, {2});
    for (int32_t v : {4, 0, 10}) p.AddInt32(v);
    p.AddByte(1);
    c.Feed(p);
    EXPECT_FALSE(c.gm->account.profile.isCultPassUser);
    EXPECT_FALSE(c.ActiveInTree("popUpCultLevelUpPanel"));
}

TEST(LobbyUpdates, FriendListReplacesFriends) {
    Client c;
    // A leftover entry that the list must replace: if friends were appended instead, the size
    // below would be 3.
    c.gm->account.Friends.push_back({});
    auto p = Bytes(Define::LOBBY_FRIENDS, {2});
    FTServerCore::Guid a, b;
    // The marks sit in the first byte of one id and the last byte of the other, so reversed or
    // shifted id bytes would be noticed.
    a.bytes[0] = 1;
    b.bytes[15] = 2;
    p.AddGuid(a);
    p.AddStr16("ada");
    p.AddByte(1);
    p.AddGuid(b);
    p.AddStr16("bo");
    p.AddByte(3);
    c.Feed(p);
    ASSERT_EQ(c.gm->account.Friends.size(), 2u);
    EXPECT_EQ(c.gm->account.Friends[0], (Friend{a, "ada", 1}));
    EXPECT_EQ(c.gm->account.Friends[1], (Friend{b, "bo", 3}));
    EXPECT_EQ(c.gm->lobbyViews.friendsListsReceived, 1u);
    // A count of zero is a valid list and empties the friends.
    c.Feed(Bytes(Define::LOBBY_FRIENDS, {0}));
    EXPECT_TRUE(c.gm->account.Friends.empty());
}

TEST(LobbyUpdates, RankFillsTenPlacesAndThePodium) {
    Client c;
    auto p = Bytes(Define::LOBBY_RANK, {});
    // Ten entries follow each other without a count. Points fall by 10 a place, so place 3 has
    // 1000 - 2 * 10 = 980, the value the podium shows below.
    for (int i = 0; i < 10; ++i) {
        p.AddStr16("p" + std::to_string(i + 1));
        p.AddInt32(i + 1);
        p.AddInt32(1000 - i * 10);
    }
    c.Feed(p);
    for (int place = 1; place <= 10; ++place) {
        const RankListRow* row = c.gm->leaderPanel->Place(place);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->txtNum->text, std::to_string(place));
        // The number sent with each name is the name's own number, padded as usual; here it is
        // chosen equal to the place, so place 10 reads p10#0010.
        EXPECT_EQ(row->txtName->text, MakeNickLong("p" + std::to_string(place), place));
        EXPECT_EQ(row->txtPoint->text, std::to_string(1000 - (place - 1) * 10));
    }
    EXPECT_EQ(c.gm->gameModePanel->txRankName1->text, "p1#0001");
    EXPECT_EQ(c.gm->gameModePanel->txRankPoint3->text, "980");
}

// An unknown sub-code is not an error: it is skipped without a log line, unlike a known message
// that cannot be read.
TEST(LobbyUpdates, UnhandledSubCodesAreIgnored) {
    Client c;
    engine::LogCapture log;
    c.Frame();
    for (uint8_t sub : {Define::LOBBY_PROFILESHOWRANK, uint8_t(0), uint8_t(99), uint8_t(255)})
        c.Feed(Bytes(sub, {1, 2, 3}));
    // The other categories of the lobby end in the same place.
    for (uint8_t category : {Define::FT_LOGIN, Define::FT_ROOM, Define::FT_SHOP, Define::FT_FRIEND})
        c.Feed(qvtest::Msg({category, 99, 1, 2, 3}));
    // A normal message at the end shows that the skipped ones did not stop the handling of those
    // after them.
    c.Feed(protocol::Encode(protocol::lobby::Coin{.coin = 5}));
    EXPECT_EQ(c.gm->account.profile.Coin, 5);
    // The first line is streamed only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

TEST(LobbyDone, HidesTheLoadingScreenOfTheSignIn) {
    // The stored user id and hash are set before the client starts, so it begins with a remembered
    // account.
    Client c(1, {{"UserID", "id"}, {"UserHash", "h"}});
    c.Frame();
    c.Feed(SignInOk());
    ASSERT_TRUE(c.ActiveInTree("LoadingScreen"));
    // The profile alone must not lift the loading screen; it stays until the closing message of
    // the lobby, which also starts the store.
    c.Feed(MyInfo{}.Build());
    EXPECT_TRUE(c.ActiveInTree("LoadingScreen"));
    c.Feed(Bytes(Define::LOBBY_DONE, {}));
    EXPECT_FALSE(c.ActiveInTree("LoadingScreen"));
    EXPECT_EQ(c.gm->lobbyViews.storeStarts, 1u);
}

// ---------------------------------------------------------------- bad input

TEST(LobbyBadInput, ATruncatedMessageChangesNothingAndTheNextIsHandled) {
    const auto full = Client::Payload(MyInfo{}.Build());
    // Starts at 2 so that category and sub-code are present, and stops one byte short of the full
    // message: each prefix names a known message but lacks part of its body.
    for (std::size_t len = 2; len < full.size(); ++len) {
        SCOPED_TRACE(len);
        Client c;
        engine::LogCapture log;
        c.Frame();
        // The cut message and a whole one are both handed over before the checks, so the failure
        // of the first must not discard the second.
        c.Receive(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(len)));
        c.Feed(Ints(Define::LOBBY_COIN, {77}));
        c.Frame();
        // In longer prefixes the nick is complete, yet it must not reach the profile: fields are
        // taken over only when the whole message has been read.
        EXPECT_EQ(c.gm->account.profile.Nick, "");
        EXPECT_EQ(c.gm->account.profile.Level, 0);
        EXPECT_EQ(c.gm->account.profile.Coin, 77);
        EXPECT_TRUE(log.Contains("dropped"));
    }
}

// Each dropped message leaves exactly one line, naming its category, its
// sub-code and the field it failed on, and the next message is handled.
TEST(LobbyBadInput, ADroppedMessageLeavesOneLineNamingCategorySubCodeAndField) {
    const auto myInfo = Client::Payload(MyInfo{}.Build());
    // Header, nick "ana", four Int32s, two bytes, Int16, four bytes, Int32, flag.
    const std::size_t cultLevelAt = 2 + 5 + 16 + 2 + 2 + 4 + 4 + 1;
    auto friends = Bytes(Define::LOBBY_FRIENDS, {2});  // two promised, none sent
    auto profile = protocol::Encode(protocol::friends::Profile{.nick = "ada"}).PayloadBytes();
    // The about text is the last field, so removing one byte leaves just that field unreadable.
    profile.pop_back();
    // In the coin and gem row the coin is complete and only the gem is missing. A friend list
    // promising more entries than it holds is reported on its count, and so is the shop list that
    // promises two ids and sends one. A message with only a category has no sub-code to print,
    // hence "(none)".
    const struct {
        std::vector<uint8_t> msg;
        const char* line;
    } cases[] = {
        {{myInfo.begin(), myInfo.begin() + cultLevelAt + 2},
         "dropped lobby message 1: failed on 'cultLevel'"},
        {Client::Payload(friends), "dropped lobby message 5: failed on 'count'"},
        {{Define::FT_LOBBY, Define::LOBBY_COINGEM, 1, 0, 0, 0},
         "dropped lobby message 2: failed on 'gem'"},
        {{Define::FT_LOBBY}, "dropped lobby message (none): failed on 'sub-code'"},
        {profile, "dropped friend message 6: failed on 'about'"},
        {{Define::FT_ROOM, Define::ROOM_NORMAL, 1, 0, 'h'},
         "dropped room message 1: failed on 'port'"},
        {{Define::FT_LOGIN, Define::LOGIN_SIGNIN, Define::SUCCESS, 16},
         "dropped login message 2: failed on 'version'"},
        {{Define::FT_SHOP, Define::SHOP_OWNED, 2, 0, 1, 0},
         "dropped shop message 2: failed on 'count'"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        Client c;
        c.Frame();
        // The capture starts after the first frame, so start-up output is not counted among the
        // lines of the dropped message.
        engine::LogCapture log;
        c.Receive(k.msg);
        c.Frame();
        c.Feed(protocol::Encode(protocol::lobby::Coin{.coin = 77}));
        // Comparing the whole list, not searching it, catches a second line about the same message
        // as well as a wrong one.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{k.line});
        EXPECT_EQ(c.gm->account.profile.Coin, 77);
        EXPECT_EQ(c.gm->account.profile.Nick, "");
    }
}

TEST(LobbyBadInput, ItemSelectOutsideTheCatalogueIsAbandoned) {
    Client c;
    c.Feed(protocol::Encode(
        protocol::shop::List{.items = {
                                 {.id = 10, .type = 'M', .gameId = 5},
                                 {.id = 11, .type = 'F', .gameId = 6},
                                 {.id = 12, .type = 'M', .gameId = 200},  // no such mask
                                 {.id = 13, .type = 'T', .gameId = 4},
                                 {.id = 14, .type = 'B', .gameId = 7},
                             }}));
    ASSERT_EQ(c.gm->Items.size(), 5u);

    // Selection sends the catalogue id, and the profile stores the game id of that item: 10 leads
    // to mask 5. The item's type letter decides which field is written.
    auto select = [&](int16_t id) {
        auto p = Bytes(Define::LOBBY_ITEMSELECT, {});
        p.AddInt16(id);
        c.Feed(p);
    };
    select(10);
    select(11);
    select(13);
    select(14);
    EXPECT_EQ(c.gm->account.profile.LastMask, 5);
    EXPECT_EQ(c.gm->mainPanel->tmpMask->sprite, c.gm->tables.MaskAt(5)->Texture);
    EXPECT_EQ(c.gm->account.profile.LastFrame, 6);
    EXPECT_EQ(c.gm->account.profile.LastTomb, 4);
    EXPECT_EQ(c.gm->account.profile.LastBG, 7);
    // One redraw for each of the four accepted selections; the refused ones below must not add to
    // it.
    EXPECT_EQ(c.gm->lobbyViews.profile.pageRedraws, 4u);

    engine::LogCapture log;
    // The two refusals differ: 12 is in the catalogue but its game id, 200, has no mask record,
    // while 99 is not in the catalogue at all. Both end as a failure on 'itemId' and keep mask 5.
    select(12);
    select(99);
    EXPECT_EQ(c.gm->account.profile.LastMask, 5);
    EXPECT_EQ(c.gm->lobbyViews.profile.pageRedraws, 4u);
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>(2, "dropped lobby message 6: failed on 'itemId'")));
}

TEST(LobbyBadInput, AnOutOfRangeRankOrMaskIsShownNowhere) {
    Client c;
    MyInfo m;
    m.rank = 200;
    m.mask = 250;
    c.Feed(m.Build());
    // The rank is stored as received, even though there is no picture for it; only the display is
    // suppressed.
    EXPECT_EQ(c.gm->account.profile.Rank, 200);
    EXPECT_FALSE(c.gm->mainPanel->imgRank->active());
    EXPECT_EQ(c.gm->mainPanel->tmpMask, nullptr);
    EXPECT_TRUE(c.gm->mainPanel->maskTemp->children().empty());
    // The rest of the message still counts.
    EXPECT_EQ(c.gm->account.profile.NickLong, "ana#0007");
}

// ---------------------------------------------------------------- level-up pop-ups

TEST(LobbyLevelUp, OnePopUpPerLevelUntilTheProfileLevel) {
    Client c;
    MyInfo m;
    m.level = 4;
    m.exp = 60;
    m.levelExp = 120;
    // This first profile opens nothing and sets the starting point: level 4 with the bar at 60 of
    // 120.
    c.Feed(m.Build());
    ASSERT_FALSE(c.ActiveInTree("popUpLevelUpPanel"));
    auto& pop = *c.gm->popUpLevelUpPanel;

    // From level 4 to 6 in one update, so two pop-ups are due: first for level 5, then for level
    // 6.
    c.Feed(Ints(Define::LOBBY_EXP, {6, 30, 120}));
    ASSERT_TRUE(c.ActiveInTree("popUpLevelUpPanel"));
    EXPECT_EQ(pop.Level, 5);
    EXPECT_EQ(pop.txtLevelOld->text, "4");
    EXPECT_EQ(pop.txtLevelNew->text, "5");
    EXPECT_NEAR(pop.sliderLevel->fillAmount, 0.5f, 0.05f);  // one frame into the fill
    // The reward table counts from zero, so level 5 is found at index 4.
    EXPECT_EQ(pop.imgReward->sprite, *c.gm->tables.PassLevelAt(4));
    c.Wait(1.0);
    // Level 5 is only passed through, so its bar runs from the old 0.5 to the full end.
    EXPECT_FLOAT_EQ(pop.sliderLevel->fillAmount, 1.0f);

    // Claiming moves the same pop-up on to the next level instead of closing it.
    pop.btnClaim->Click();
    ASSERT_TRUE(c.ActiveInTree("popUpLevelUpPanel"));
    EXPECT_EQ(pop.Level, 6);
    EXPECT_FLOAT_EQ(pop.sliderLevel->fillAmount, 0.0f);  // claimed between frames
    c.Wait(1.0);
    // Level 6 is the profile's own level, so its bar stops at the real share, 30 of 120.
    EXPECT_FLOAT_EQ(pop.sliderLevel->fillAmount, 0.25f);

    // The profile level has been reached, so this claim closes the pop-up.
    pop.btnClaim->Click();
    EXPECT_FALSE(c.ActiveInTree("popUpLevelUpPanel"));
}

TEST(LobbyLevelUp, NewCultPassOwnerGetsEveryLevelInTurn) {
    Client c;
    // Both messages come from one helper, so they can differ in the pass flag alone and keep the
    // same level.
    auto cult = [](uint8_t flag, int32_t level) {
        auto p = Bytes(Define::LOBBY_CULTPASS, {flag});
        for (int32_t v : {level, 0, 10}) p.AddInt32(v);
        p.AddByte(1);
        return p;
    };
    c.Feed(cult(0, 3));  // levels gathered without the pass
    EXPECT_FALSE(c.ActiveInTree("popUpCultLevelUpPanel"));
    // The level is still 3 and only the flag changes, so what triggers the pop-ups is gaining the
    // pass; they start at level 1 and not at the level last reported.
    c.Feed(cult(1, 3));
    auto& pop = *c.gm->popUpCultLevelUpPanel;
    for (int level = 1; level <= 3; ++level) {
        ASSERT_TRUE(c.ActiveInTree("popUpCultLevelUpPanel")) << level;
        EXPECT_EQ(pop.txtLevel->text, std::to_string(level));
        // The season's rewards are counted from zero, so level 1 shows entry 0.
        EXPECT_EQ(pop.imgReward->sprite, c.gm->tables.SeasonAt(1)->PassCult[level - 1]);
        pop.btnClaim->Click();
    }
    EXPECT_FALSE(c.ActiveInTree("popUpCultLevelUpPanel"));
    // One refresh for each of the two pass messages so far, whether or not a pop-up came with it.
    EXPECT_EQ(c.gm->lobbyViews.pass.titleRefreshes, 2u);
    EXPECT_EQ(c.gm->lobbyViews.pass.cultBarBuilds, 2u);

    c.Feed(cult(1, 3));  // unchanged level
    EXPECT_FALSE(c.ActiveInTree("popUpCultLevelUpPanel"));
}

TEST(LobbyRateUs, ShownOnceFromLevelThree) {
    Client c;
    MyInfo m;
    m.level = 2;
    c.Feed(m.Build());
    EXPECT_FALSE(c.ActiveInTree("popUpRateUs"));
    // The same message object is sent again with only the level raised, so level 3 is what opens
    // the question.
    m.level = 3;
    c.Feed(m.Build());
    EXPECT_TRUE(c.ActiveInTree("popUpRateUs"));
    // The mark is stored when the question opens, before any button is pressed, so closing it
    // without an answer still counts as shown.
    EXPECT_EQ(c.engine->prefs().GetInt("hasRatedNew", 0), 1);
    c.gm->popUpRateUs->btnClose->Click();
    // Repeating the profile at the same level must not bring the question back.
    c.Feed(m.Build());
    EXPECT_FALSE(c.ActiveInTree("popUpRateUs"));
}

TEST(LobbyRateUs, TheQuestionStaysWithTheScreenItOpenedOver) {
    Client c;
    c.Frames(5);  // start-up has shown its first screen
    // The menu is opened first so that the question has a known screen under it.
    c.gm->navigator.OpenPanel(c.gm->mainPanel, false);
    MyInfo m;
    m.level = 3;
    c.Feed(m.Build());
    ASSERT_TRUE(c.ActiveInTree("popUpRateUs"));
    c.gm->navigator.OpenPanel(c.gm->mainPanel, false);  // no change of screen
    EXPECT_TRUE(c.ActiveInTree("popUpRateUs"));
    // A real change of screen takes the question away with the screen it belonged to.
    c.gm->navigator.OpenPanel(c.gm->gameModePanel, false);
    EXPECT_FALSE(c.ActiveInTree("popUpRateUs"));
}

// ---------------------------------------------------------------- emote bar

TEST(LobbyEmoteBar, StoredUnderTheGameIdKeyAndReadBack) {
    // The key is the account's game id as text followed by _Emotes, so bars of different ids are
    // stored apart. The id of a fresh client is all zeros.
    const std::string key = "00000000-0000-0000-0000-000000000000_Emotes";
    EXPECT_EQ(EmoteBarKey(FTServerCore::Guid{}), key);
    Client c;
    c.gm->lobbyHandler->LoadEmotes();
    const std::string empty =
        "-1,-1;-1,-1;-1,-1;-1,-1;-1,-1;-1,-1;-1,-1;-1,-1;-1,-1;-1,-1;-1,-1;-1,-1;-1,-1;-1,-1;-1,-1";
    EXPECT_EQ(c.engine->prefs().GetString(key), empty);  // a missing bar is stored empty first

    // The first and the last of the fifteen slots are used, so an error at either end of the bar
    // would show.
    c.gm->account.emotesInGame[0] = {4, 2};
    c.gm->account.emotesInGame[14] = {0, 11};
    c.gm->lobbyHandler->SaveEmotes();
    EXPECT_EQ(c.gm->lobbyViews.profile.emoteRowReloads, 1u);
    // The ten characters compared are the first two entries: four for "4,2;" and six for "-1,-1;".
    EXPECT_EQ(c.engine->prefs().GetString(key).substr(0, 10), "4,2;-1,-1;");
    // The bar in memory is cleared, so the values checked next can only come from the preferences.
    c.gm->account.emotesInGame = {};
    c.gm->lobbyHandler->LoadEmotes();
    EXPECT_EQ(c.gm->account.emotesInGame[0], (EmoteBarSlot{4, 2}));
    EXPECT_EQ(c.gm->account.emotesInGame[14], (EmoteBarSlot{0, 11}));
    EXPECT_TRUE(c.gm->account.emotesInGame[1].Empty());
}

TEST(LobbyEmoteBar, ParsingKeepsWhatIsReadable) {
    // Fewer entries leave the rest empty; a first number of -1 leaves its slot empty.
    auto bar = ParseEmoteBar("1,2;-1,5;3,4");
    ASSERT_TRUE(bar);
    EXPECT_EQ((*bar)[0], (EmoteBarSlot{1, 2}));
    // The entry -1,5 counts as empty although its second number is valid.
    EXPECT_TRUE((*bar)[1].Empty());
    EXPECT_EQ((*bar)[2], (EmoteBarSlot{3, 4}));
    EXPECT_TRUE((*bar)[3].Empty());
    // Only fifteen entries are read: what follows them is not looked at.
    std::string long_;
    // The last semicolon makes "junk" a sixteenth entry; it would make the bar unreadable if it
    // were parsed.
    for (int i = 0; i < 15; ++i) long_ += "1,1;";
    EXPECT_TRUE(ParseEmoteBar(long_ + "junk"));
}

TEST(LobbyEmoteBar, AnUnreadableValueIsResetAndTheSignInGoesOn) {
    const std::string key = EmoteBarKey(FTServerCore::Guid{});
    // One bad entry spoils the whole value, even after a good 1,2. The list holds text in place of
    // numbers, a missing second number, an empty entry in the middle and a number too large for an
    // int32_t. A bar with too few entries is not among them, since that is accepted.
    for (const char* bad : {"garbage", "1,2;x,3", "1;2", "1,2;;3,4", "99999999999,1", "a,b"}) {
        SCOPED_TRACE(bad);
        Client c(1, {{"UserID", "id"}, {"UserHash", "h"}, {key, bad}});
        engine::LogCapture log;
        c.Frame();
        c.Feed(SignInOk());
        EXPECT_TRUE(c.ActiveInTree("mainPanel"));
        // The bad value is also overwritten in the preferences, so the next start finds a readable
        // bar.
        EXPECT_EQ(c.engine->prefs().GetString(key), FormatEmoteBar(EmoteBar{}));
        for (const auto& s : c.gm->account.emotesInGame) EXPECT_TRUE(s.Empty());
        EXPECT_TRUE(log.Contains("reset to the empty bar"));
    }
}

// ---------------------------------------------------------------- friend replies

TEST(FriendReplies, ReachTheAccountAndTheFriendPopUps) {
    Client c;
    c.Frame();
    namespace fr = protocol::friends;
    FTServerCore::Guid a, b;
    a.bytes[0] = 1;
    b.bytes[15] = 2;
    // A leftover friend again, to show that a list arriving under the friend category replaces the
    // old entries too.
    c.gm->account.Friends.push_back({});
    c.Feed(protocol::Encode(fr::List{.friends = {{a, "ada", 1}, {b, "bo", 3}}}));
    EXPECT_EQ(c.gm->account.Friends, (std::vector<Friend>{{a, "ada", 1}, {b, "bo", 3}}));
    EXPECT_EQ(c.gm->lobbyViews.friendsListsReceived, 1u);

    // Held by reference, so it shows the state after each of the messages below without being
    // fetched again.
    const auto& v = c.gm->lobbyViews.friendPopUps;
    c.Feed(protocol::Encode(fr::Invite{.nick = "ada#0001", .code = "XYZ"}));
    ASSERT_TRUE(v.invitation);
    EXPECT_EQ(v.invitation->nick, "ada#0001");
    EXPECT_EQ(v.invitation->code, "XYZ");
    // The counters stand beside the stored replies so that a repeated reply with the same content
    // can still be told apart.
    EXPECT_EQ(v.invitations, 1u);

    c.Feed(protocol::Encode(fr::Add{.id = b, .nick = "bo"}));
    ASSERT_TRUE(v.request);
    EXPECT_EQ(v.request->id, b);
    EXPECT_EQ(v.request->nick, "bo");
    EXPECT_EQ(v.requests, 1u);

    // Mask, frame and background must have records in the tables, or the profile would be dropped;
    // the other fields are set so that the comparison below covers them too.
    const fr::Profile shown{.nick = "ada",
                            .nickQueue = 1,
                            .mask = 1,
                            .frame = 2,
                            .background = 3,
                            .showRank = 1,
                            .rank = 4,
                            .about = "hi"};
    c.Feed(protocol::Encode(shown));
    ASSERT_TRUE(v.profile);
    EXPECT_EQ(*v.profile, shown);
    EXPECT_EQ(v.profiles, 1u);
}

TEST(FriendReplies, AProfileWhosePicturesHaveNoRecordIsDropped) {
    Client c;
    c.Frame();
    const auto& v = c.gm->lobbyViews.friendPopUps;
    const protocol::friends::Profile good{.nick = "ada", .mask = 1, .frame = 2, .background = 3};
    // A good profile is accepted first, so the refused ones have something they could wrongly
    // replace.
    c.Feed(protocol::Encode(good));
    const struct {
        protocol::friends::Profile p;
        const char* line;
    } cases[] = {
        {{.mask = 250, .frame = 2, .background = 3}, "dropped friend message 6: failed on 'mask'"},
        {{.mask = 1, .frame = 250, .background = 3}, "dropped friend message 6: failed on 'frame'"},
        {{.mask = 1, .frame = 2, .background = 250},
         "dropped friend message 6: failed on 'background'"},
    };
    // Each case has one wrong picture and two valid ones, so the field named in the log must be
    // the one at fault. The capture is made anew for each case and so holds only its line.
    for (const auto& k : cases) {
        engine::LogCapture log;
        c.Feed(protocol::Encode(k.p));
        EXPECT_EQ(log.Lines(), std::vector<std::string>{k.line});
    }
    ASSERT_TRUE(v.profile);
    EXPECT_EQ(*v.profile, good);
    // Still 1: a refused profile neither replaces the shown one nor counts as a new arrival.
    EXPECT_EQ(v.profiles, 1u);
}
