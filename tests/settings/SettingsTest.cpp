// The settings screen on a headless client against a scripted lobby server:
// the bytes its controls send, what it shows after the server's answers and
// a language switch, and what it leaves on disk for a client that is killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "match/GamePanel.h"
#include "match/SidePanels.h"
#include "net/Define.h"
#include "services/LanguageManager.h"
#include "session/LobbyViews.h"
#include "session/MainPanel.h"
#include "session/PopUpConnectionLostPanel.h"
#include "session/RegisterPanel.h"
#include "settings/SettingsFixture.h"
#include "settings/TextPagePanel.h"
#include "ui/PopUpNoticePanel.h"

namespace {

namespace D = FTServerCore::Define;
namespace lobby = protocol::lobby;
using Bytes = std::vector<std::uint8_t>;
using qvtest::SettingsClient;
using Outcome = SettingsPanel::NickOutcome;
using Prefs = std::vector<std::pair<std::string, std::string>>;

Bytes NameRequest(const std::string& nick) {
    return protocol::Encode(lobby::ChangeNameRequest{.nick = nick}).PayloadBytes();
}

// Every text shown under `root`, by path, for comparing two clients.
void Texts(ui::Node& n, const std::string& path, std::vector<std::string>& out) {
    if (!n.ActiveInTree()) return;
    if (n.kind() == ui::Kind::Text) out.push_back(path + "=" + static_cast<ui::Text&>(n).text);
    if (auto* in = dynamic_cast<ui::TextInput*>(&n)) out.push_back(path + "~" + in->placeholder);
    for (const auto& c : n.children()) Texts(*c, path + "/" + c->name(), out);
}

TEST(SettingsNick, TheRulesAndThePriceRefuseEarlyAndAGoodNameIsSentTrimmed) {
    struct Case {
        const char* typed;
        int coins;
        Outcome outcome;
        const char* notice;  // null: sent, no notice
        const char* sent;
    };
    const std::vector<Case> cases = {
        {"  abc  ", 20000, Outcome::TooShort, "IDS_NOTICENICKLENGTHLOWER", nullptr},
        {" abcd ", 20000, Outcome::Sent, nullptr, "abcd"},
        {"abcdefghijklm", 20000, Outcome::TooLong, "IDS_NOTICENICKLENGTHBIGGER", nullptr},
        {"abcdefghijkl", 20000, Outcome::Sent, nullptr, "abcdefghijkl"},
        {"ab_cd", 20000, Outcome::BadCharacter, "IDS_NOTICENICKCHARACTER", nullptr},
        {"ABC123", 20000, Outcome::Sent, nullptr, "ABC123"},
        {"Henry", 15000, Outcome::Sent, nullptr, "Henry"},
        {"Henry", 14999, Outcome::NotEnoughCoin, "IDS_NOTENOUGHCOIN", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed + std::string(" with ") + std::to_string(k.coins));
        SettingsClient c;
        c.SignInAndOpenSettings(k.coins);
        ASSERT_TRUE(c.Tap("settingsPanel/btnAccount"));
        c.Settings().txtNewNick->SetText(k.typed);
        const std::size_t before = c.Requests().size();
        ASSERT_TRUE(c.Tap("settingsPanel/account/rowNick/btnChangeNick"));
        // The tap's outcome, told again by the operation itself.
        c.Settings().txtNewNick->SetText(k.typed);
        if (k.sent == nullptr) {
            EXPECT_EQ(c.Settings().ChangeNick(*c.Settings().txtNewNick), k.outcome);
            EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, c.gm->GetText(k.notice));
            EXPECT_EQ(c.Settings().txtNewNick->text(), k.typed) << "a refused name stays";
            c.Frame();
            EXPECT_EQ(c.Requests().size(), before);
            EXPECT_TRUE(c.gm->lobbyViews.nickChangesAsked.empty());
        } else {
            c.Sent(before + 1);
            const auto sent = c.Requests();
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back(), NameRequest(k.sent));
            EXPECT_FALSE(c.gm->popUpNoticePanel->ActiveInTree());
            c.Settings().txtNewNick->SetText("");
        }
    }
    // The layout, byte for byte: category, sub-code, length in characters.
    EXPECT_EQ(NameRequest("abcd"), (Bytes{2, 8, 4, 'a', 'b', 'c', 'd'}));
}

TEST(SettingsNick, OnlyTheAnswerToANameAskedForChangesTheProfile) {
    SettingsClient c;
    c.SignInAndOpenSettings(20000);
    c.Settings().txtNewNick->SetText("Henry");
    ASSERT_EQ(c.Settings().ChangeNick(*c.Settings().txtNewNick), Outcome::Sent);
    EXPECT_EQ(c.Settings().txtNewNick->text(), "") << "a sent name clears the field";
    const auto profileBefore = c.gm->account.profile;

    engine::LogCapture log;
    // A success for a name never asked for: nothing changes, not even coins.
    c.Feed(protocol::Encode(
        lobby::ChangeName{.result = 1, .nick = "Mallory", .nickQueue = 3, .coin = 1}));
    EXPECT_EQ(c.gm->account.profile.Nick, profileBefore.Nick);
    EXPECT_EQ(c.gm->account.profile.Coin, 20000);
    EXPECT_FALSE(c.gm->popUpNoticePanel->ActiveInTree());
    EXPECT_TRUE(log.Contains("not asked for"));

    // The answer to what was asked (the server may write it in other case).
    c.Feed(protocol::Encode(
        lobby::ChangeName{.result = 1, .nick = "henry", .nickQueue = 7, .coin = 5000}));
    EXPECT_EQ(c.gm->account.profile.NickLong, "henry#0007");
    EXPECT_EQ(c.gm->account.profile.Coin, 5000);
    EXPECT_EQ(c.gm->mainPanel->txtPlayerName->text, "henry#0007");
    EXPECT_EQ(c.gm->popUpNoticePanel->NoticeText->text, c.gm->GetText("IDS_NICKCHANGED"));

    // Answered once: the same answer again is one nobody waits for.
    c.Feed(protocol::Encode(
        lobby::ChangeName{.result = 1, .nick = "henry", .nickQueue = 8, .coin = 1}));
    EXPECT_EQ(c.gm->account.profile.NickLong, "henry#0007");
    EXPECT_EQ(c.gm->account.profile.Coin, 5000);

    // A refusal answers the oldest request: the next success must be for
    // the one after it.
    c.Feed(protocol::Encode(lobby::CoinGem{.coin = 40000, .gem = 0}));
    c.Settings().txtNewNick->SetText("first1");
    c.Settings().ChangeNick(*c.Settings().txtNewNick);
    c.Settings().txtNewNick->SetText("second2");
    c.Settings().ChangeNick(*c.Settings().txtNewNick);
    c.Feed(protocol::Encode(lobby::ChangeName{.result = 0}));
    c.Feed(protocol::Encode(
        lobby::ChangeName{.result = 1, .nick = "first1", .nickQueue = 1, .coin = 1}));
    EXPECT_EQ(c.gm->account.profile.Nick, "henry");
    c.Feed(protocol::Encode(
        lobby::ChangeName{.result = 1, .nick = "second2", .nickQueue = 1, .coin = 2}));
    EXPECT_EQ(c.gm->account.profile.Nick, "second2");
    EXPECT_TRUE(c.gm->lobbyViews.nickChangesAsked.empty());
}

TEST(SettingsSound, EachSwitchIsOnDiskAtOnceFromTheScreenAndFromTheMatch) {
    SettingsClient c;
    c.SignInAndOpenSettings();
    auto& s = c.Settings();
    EXPECT_EQ(s.imgMusic->sprite, SettingsPanel::MusicOn);
    EXPECT_EQ(s.txtMusicState->text, c.gm->GetText("IDS_ON"));

    ASSERT_TRUE(c.Tap("settingsPanel/general/rowMusic/btnMuteMusic"));
    // Nothing has shut down: this is what a killed client leaves.
    EXPECT_EQ(c.OnDisk().GetString("isMusicOpen"), "close");
    EXPECT_TRUE(c.gm->sounds.audioSource.Mute());
    EXPECT_EQ(s.imgMusic->sprite, SettingsPanel::MusicOff);
    EXPECT_EQ(s.txtMusicState->text, c.gm->GetText("IDS_OFF"));
    ASSERT_TRUE(c.Tap("settingsPanel/general/rowMusic/btnMuteMusic"));
    EXPECT_EQ(c.OnDisk().GetString("isMusicOpen"), "open") << "twice restores open";
    EXPECT_FALSE(c.gm->sounds.audioSource.Mute());

    ASSERT_TRUE(c.Tap("settingsPanel/general/rowSound/btnMuteSound"));
    EXPECT_EQ(c.OnDisk().GetString("isSoundOpen"), "close");
    EXPECT_TRUE(c.gm->sounds.gameAudio.Mute());
    EXPECT_EQ(c.OnDisk().GetString("isMusicOpen"), "open") << "one switch leaves the other";

    // The match's pop-up switches the same preferences and saves them too.
    auto* game = c.gm->navigator.Find<GamePanel>();
    ASSERT_NE(game, nullptr);
    game->popUpGameSettingsPanel->SoundClick();
    EXPECT_EQ(c.OnDisk().GetString("isSoundOpen"), "open");
    game->popUpGameSettingsPanel->MusicClick();
    EXPECT_EQ(c.OnDisk().GetString("isMusicOpen"), "close");
    // And the screen shows what the match chose when it is opened again.
    c.gm->navigator.Back<MainPanel>();
    c.Wait(0.3);
    ASSERT_TRUE(c.Tap("mainPanel/btnSettings"));
    EXPECT_EQ(s.imgMusic->sprite, SettingsPanel::MusicOff);
    EXPECT_EQ(s.imgSound->sprite, SettingsPanel::SoundOn);
}

TEST(SettingsLanguage, AChoiceReachesEveryShownTextAsAStartInThatLanguageShowsIt) {
    SettingsClient english;
    english.SignInAndOpenSettings();
    ASSERT_TRUE(english.Tap("settingsPanel/general/rowLanguage/LanguageList"));
    ASSERT_TRUE(english.Shown("settingsPanel/LanguageOptions/list/1"));
    const auto& codes = english.gm->language().supportedLanguages;
    const auto tr = std::find(codes.begin(), codes.end(), "tr-tr");
    ASSERT_NE(tr, codes.end());
    const std::string row = std::to_string(tr - codes.begin());
    ASSERT_TRUE(english.Tap("settingsPanel/LanguageOptions/list/" + row));
    EXPECT_FALSE(english.Shown("settingsPanel/LanguageOptions")) << "a choice closes the list";
    EXPECT_EQ(english.OnDisk().GetString("Language"), "tr-tr");

    SettingsClient turkish(Prefs{{"Language", "tr-tr"}});
    turkish.SignInAndOpenSettings();
    for (const char* tab : {"settingsPanel/btnGeneral", "settingsPanel/btnAccount"}) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(english.Tap(tab));
        ASSERT_TRUE(turkish.Tap(tab));
        std::vector<std::string> switched, started;
        Texts(english.Settings(), "settingsPanel", switched);
        Texts(turkish.Settings(), "settingsPanel", started);
        EXPECT_EQ(switched, started);
        EXPECT_GT(switched.size(), 10u);
    }
    // The screens behind it follow when they come back.
    english.gm->navigator.Back<MainPanel>();
    turkish.gm->navigator.Back<MainPanel>();
    // The balances count up to what they show for two seconds.
    english.Wait(2.5);
    turkish.Wait(2.5);
    std::vector<std::string> menuSwitched, menuStarted;
    Texts(*english.gm->mainPanel, "mainPanel", menuSwitched);
    Texts(*turkish.gm->mainPanel, "mainPanel", menuStarted);
    EXPECT_EQ(menuSwitched, menuStarted);

    // The back key closes an open list before it leaves the screen.
    ASSERT_TRUE(english.Tap("mainPanel/btnSettings"));
    english.Wait(0.3);
    ASSERT_TRUE(english.Tap("settingsPanel/general/rowLanguage/LanguageList"));
    english.engine->PressBack();
    english.Frame();
    english.Frame();
    EXPECT_FALSE(english.Shown("settingsPanel/LanguageOptions"));
    EXPECT_EQ(english.gm->navigator.curPanel, &english.Settings());
}

TEST(SettingsLinks, TheBarsFollowTheLobbyAndTheButtonsSendLinkAndUnlink) {
    SettingsClient c;
    c.SignInAndOpenSettings();
    ASSERT_TRUE(c.Tap("settingsPanel/btnAccount"));
    const std::string links = "settingsPanel/account/rowLinks/";
    EXPECT_FALSE(c.Shown(links + "linkedGoogle"));
    EXPECT_TRUE(c.Shown(links + "txtNotLinkedApple"));

    c.Feed(protocol::Encode(lobby::Link{.result = 1, .provider = 2, .account = "ivy@example.org"}));
    c.Feed(protocol::Encode(lobby::Link{.result = 1, .provider = 1, .account = "ivy@icloud"}));
    EXPECT_TRUE(c.Shown(links + "linkedGoogle"));
    EXPECT_EQ(c.Find<ui::Text>(links + "linkedGoogle/txtMail")->text, "ivy@example.org");
    EXPECT_FALSE(c.Find<ui::Button>(links + "btnLinkGoogle")->interactable);
    EXPECT_FALSE(c.Shown(links + "linkedFacebook"));
    EXPECT_TRUE(c.Find<ui::Button>(links + "btnLinkFacebook")->interactable);
    EXPECT_TRUE(c.Shown(links + "linkedApple"));
    EXPECT_FALSE(c.Shown(links + "txtNotLinkedApple"));

    const std::size_t before = c.Requests().size();
    c.signIn->results[engine::SocialProviderKind::Facebook] = {true, "fb-token"};
    ASSERT_TRUE(c.Tap(links + "btnLinkFacebook"));
    ASSERT_TRUE(c.Tap(links + "linkedGoogle/btnUnlink"));
    ASSERT_TRUE(c.Tap(links + "linkedApple/btnUnlink"));
    c.Sent(before + 3);
    const auto sent = c.Requests();
    ASSERT_EQ(sent.size(), before + 3);
    EXPECT_EQ(
        sent[before],
        protocol::Encode(lobby::LinkRequest{.provider = 3, .token = "fb-token"}).PayloadBytes());
    EXPECT_EQ(sent[before + 1], (Bytes{2, 10, 2}));
    EXPECT_EQ(sent[before + 2], (Bytes{2, 10, 1}));

    c.Feed(protocol::Encode(lobby::Unlink{.result = 1, .provider = 2}));
    EXPECT_FALSE(c.Shown(links + "linkedGoogle"));
    EXPECT_TRUE(c.Find<ui::Button>(links + "btnLinkGoogle")->interactable);
    c.Feed(protocol::Encode(lobby::Unlink{.result = 0}));
    EXPECT_TRUE(c.Shown(links + "linkedApple")) << "a refused unlink leaves the bar";

    // A cancelled sign-in sends nothing.
    c.signIn->results.clear();
    const std::size_t now = c.Requests().size();
    ASSERT_TRUE(c.Tap(links + "btnLinkFacebook"));
    c.Wait(0.2);
    EXPECT_EQ(c.Requests().size(), now);
}

TEST(SettingsLogOut, TheSavedAccountIsGoneFromDiskAndTheOldSessionEndsQuietly) {
    const std::string secret = "5ecret-hash-0123456789";
    SettingsClient c(
        Prefs{{"UserID", "0f0e0d0c-0b0a-0908-0706-050403020100"}, {"UserHash", secret}});
    c.SignInAndOpenSettings();
    c.gm->account.linkedAccounts[2] = "ivy@example.org";
    ASSERT_TRUE(c.Tap("settingsPanel/btnAccount"));

    // What the old session still had on its way is not for the next one:
    // a message received but not yet handled when the player logs out.
    ASSERT_TRUE(c.server.Send(c.conn, protocol::Encode(lobby::CoinGem{.coin = 777, .gem = 7})));
    ASSERT_TRUE(c.WaitQueued(1));
    engine::LogCapture log;
    ASSERT_TRUE(c.Tap("settingsPanel/account/btnLogOut"));
    c.Wait(0.5);

    const engine::Prefs disk = c.OnDisk();
    EXPECT_EQ(disk.GetString("UserID", "missing"), "");
    EXPECT_EQ(disk.GetString("UserHash", "missing"), "");
    std::ifstream file(c.prefsPath);
    const std::string raw((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(raw.find(secret), std::string::npos) << "the secret is nowhere in the file";
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;

    EXPECT_TRUE(c.server.WaitClosed(c.conn));
    EXPECT_EQ(c.gm->navigator.curPanel, c.gm->registerPanel);
    EXPECT_FALSE(c.gm->popUpConnectionLostPanel->ActiveInTree()) << "a log out is no loss";
    EXPECT_TRUE(c.gm->account.linkedAccounts.empty());
    EXPECT_NE(c.gm->account.profile.Coin, 777);
}

TEST(SettingsPages, PrivacyTermsAndHelpOpenAndTheBackKeyWalksBack) {
    SettingsClient c;
    c.SignInAndOpenSettings();
    auto* privacy = c.gm->navigator.Find<PrivacyPanel>();
    auto* terms = c.gm->navigator.Find<TermsPanel>();
    ASSERT_NE(privacy, nullptr);
    ASSERT_NE(terms, nullptr);

    ASSERT_TRUE(c.Tap("settingsPanel/general/btnPrivacy"));
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, privacy);
    EXPECT_EQ(c.Find<ui::Text>("privacyPanel/imgPage/content/content/0")->text,
              c.gm->GetText("IDS_PRIVACYTEXT1"));
    c.engine->PressBack();
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, &c.Settings());

    ASSERT_TRUE(c.Tap("settingsPanel/general/btnTerms"));
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, terms);
    ASSERT_TRUE(c.Tap("termsPanel/btnBack"));
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, &c.Settings());

    ASSERT_TRUE(c.Tap("settingsPanel/general/btnOpenFAQ"));
    c.gm->language().ChangeCurrentLanguage("tr-tr");
    ASSERT_TRUE(c.Tap("settingsPanel/general/btnOpenFAQ"));
    const ClientOptions defaults;
    EXPECT_EQ(c.platform->openedUrls,
              (std::vector<std::string>{defaults.helpCentrePage, defaults.helpCentrePageTurkish}));

    c.engine->PressBack();
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, c.gm->mainPanel);
}

}  // namespace
