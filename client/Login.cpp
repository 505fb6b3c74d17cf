// The saved account's sign-in request, the FT_LOGIN replies and the server
// notices of FT_NOTICE.
#include "protocol/Login.h"

#include <exception>

#include "client/GameManager.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Notice.h"
#include "services/LanguageManager.h"
#include "session/BanDate.h"
#include "session/LoadingScreenPanel.h"
#include "session/MainPanel.h"
#include "session/PopUpConPanel.h"
#include "session/RegisterPanel.h"
#include "session/SocialLogins.h"
#include "ui/PopUpNoticePanel.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

namespace login = protocol::login;
namespace notice = protocol::notice;
using protocol::Reader;

// Signs in over the lobby connection and returns without the server's verdict, which comes back as
// a login::SignIn message and is handled by SignIn below. AccountReply calls it for an account
// just received, ReturnToLobby in client/MatchHost.cpp for the saved one.
void GameManager::Login(const std::string& ID, const std::string& Hash) {
    auto& lobby = link.Lobby();
    // A failed connect is only logged, and the caller gets no return value to test.
    if (!lobby.Connect())
        engine::Log("Login: lobby {}:{} unreachable ({})", link.ServerIP, link.ServerPort,
                    lobby.LastError());
    auto& platform = engine_.platform();
    // Designated initializers must follow the order in which SignInRequest declares its fields, so
    // a new field has to go in at its declared place.
    lobby.Send(protocol::Encode(login::SignInRequest{
        .id = ID,
        .hash = Hash,
        .deviceId = platform.DeviceUniqueIdentifier(),
        .reserved = "",
        .deviceModel = platform.DeviceModel(),
        .operatingSystem = platform.OperatingSystem(),
    }));
}

namespace {

// ---------------------------------------------------------------- FT_LOGIN

// LOGIN_REGISTER and LOGIN_SOCIAL: a new (or found) account to sign in with.
void AccountReply(GameManager& gm, std::uint8_t sub, std::uint8_t result, const std::string& id,
                  const std::string& hash) {
    if (result == Define::SUCCESS) {
        // Saved before signing in, so a later sign-in that loads the account, such as
        // ReturnToLobby, uses this same pair.
        gm.account.SaveID(id, hash);
        // A success that lacks either value gives nothing to sign in with, so the registration
        // screen opens and no request is sent.
        if (id.empty() || hash.empty()) {
            gm.navigator.Open<RegisterPanel>();
            return;
        }
        gm.Login(id, hash);
        // A registration that followed a social sign-in: tie that social
        // account to the account just made.
        if (sub == Define::LOGIN_REGISTER) gm.socialLogins->LinkPendingRegistration();
        // A new account: the main menu offers the tutorial at the first Play.
        if (sub == Define::LOGIN_REGISTER) gm.account.profile.isTutorialNeed = true;
        return;
    }
    // Refusals part here: a refused registration ends in this block, so everything below it
    // concerns LOGIN_SOCIAL alone.
    if (sub == Define::LOGIN_REGISTER) {
        gm.popUpNoticePanel->Notice("Server Error (Register)");
        // Give the form back; nothing else will take the connecting pop-up
        // away after a refused registration.
        gm.registerPanel->CancelSignIn();
        gm.popUpConPanel->SetActive(false);
        return;
    }
    // Result 3 stops at the notice. Any other refusal of a social sign-in falls through to the
    // nick form.
    if (result == 3) {
        gm.popUpNoticePanel->Notice("Invalid Token");
        return;
    }
    // No account belongs to this social account yet: choose a nick.
    gm.registerPanel->SwitchToRegister();
}

// Register and Social differ only in the sub-code they pass on, which AccountReply needs because
// both messages carry the same three fields.
void Register(GameManager& gm, const login::Register& m) {
    AccountReply(gm, login::Register::sub, m.result, m.id, m.hash);
}

void Social(GameManager& gm, const login::Social& m) {
    AccountReply(gm, login::Social::sub, m.result, m.id, m.hash);
}

// Ends a sign-in attempt in one of three ways: main menu, new-version notice, or refusal with the
// registration screen. All three run on to the last two lines, which release the form and hide the
// connecting pop-up.
void SignIn(GameManager& gm, const login::SignIn& m) {
    if (m.result == Define::SUCCESS) {
        if (gm.hooks.scheduleReminders) {
            // Reminders are a side matter: an exception from the hook is logged here, so it can't
            // keep the player from reaching the main menu.
            try {
                gm.hooks.scheduleReminders();
            } catch (const std::exception& e) {
                engine::Log("Login: reminders not scheduled: {}", e.what());
            }
        }
        // Only a strictly greater number holds the player back. With a client at 7, a reply of 8
        // shows the notice and leaves the main menu closed, while 7 or 6 goes on to it.
        if (m.version > Define::VERSION) {
            gm.popUpNoticePanel->Notice(gm.GetText("IDS_NEWVERSION"));
        } else {
            if (gm.hooks.loadEmoteBar) gm.hooks.loadEmoteBar();
            gm.navigator.Open<MainPanel>();
            gm.LoadingScreen->Show(false);
            gm.link.AwaitLobbyDone();
        }
    } else {
        // The saved account stays as it is.
        gm.popUpNoticePanel->Notice(gm.GetText("IDS_COULDNTACCESS"));
        gm.navigator.Open<RegisterPanel>();
    }
    gm.registerPanel->CancelSignIn();
    gm.popUpConPanel->SetActive(false);
}

// ---------------------------------------------------------------- FT_NOTICE

void Show(GameManager& gm, const std::string& text) {
    // The FT_NOTICE handlers all end here, so their pop-ups open with the same arguments.
    gm.popUpNoticePanel->Notice(text, {}, false);
}

// The notices whose text the client holds.
constexpr char kReportFail[] = "IDS_NOTICE_REPORTFAIL";
constexpr char kReportSuccess[] = "IDS_NOTICE_REPORTSUCCESS";
constexpr char kFriendAddFail[] = "IDS_NOTICE_FRIENDADDFAIL";
constexpr char kFriendAddSuccess[] = "IDS_NOTICE_FRIENDADDSUCCESS";
constexpr char kBanDevice[] = "IDS_NOTICE_BANDEVICE";

// One handler for all notices with a fixed text. M only gives the signature the table expects for
// that message. Key is a template argument, which a string literal can't be, hence the named
// arrays above. The text is looked up when the notice arrives, so it follows the language in use
// then.
template <typename M, const char* Key>
void Fixed(GameManager& gm, const M&) {
    Show(gm, gm.GetText(Key));
}

void CustomLanguage(GameManager& gm, const notice::CustomLanguage& m) {
    // The match is exact: "tr-tr" picks the Turkish text and every other language code gets the
    // general one.
    Show(gm, gm.language().currentLanguage == "tr-tr" ? m.turkish : m.text);
}

void Custom(GameManager& gm, const notice::Custom& m) {
    Show(gm, m.text);
}

void BanUser(GameManager& gm, const notice::BanUser& m) {
    const auto when = FormatBanDate(m.until, gm.engine().clock().localOffsetMinutes);
    // The next line dereferences the optional, so this relies on Fail leaving the function when no
    // date could be formed.
    if (!when) Reader::Fail("until", "not a date from 0001 to 9999");
    Show(gm, gm.GetText("IDS_NOTICE_BANUSER", {*when}));
}

// A notice the client does not know still opens, empty.
void Unknown(GameManager& gm, Reader&) {
    Show(gm, "");
}

}  // namespace

const protocol::Table<GameManager>& GameManager::LoginTable() {
    // Built once, on the first call, and shared from then on. The handlers get their GameManager
    // as an argument, so the table holds nothing that belongs to one instance.
    static const auto table = [] {
        auto t = LinkTable<GameManager>("login");
        t.On<login::Register>(&Register);
        t.On<login::SignIn>(&SignIn);
        t.On<login::Social>(&Social);
        return t;
    }();
    return table;
}

// Built once like LoginTable. The known notices go in first, because the closing loop gives
// Unknown only to the slots still free. Its counter is an int since a std::uint8_t would wrap from
// 255 to 0 and never reach 256.
const protocol::Table<GameManager>& GameManager::NoticeTable() {
    static const auto table = [] {
        auto t = LinkTable<GameManager>("notice");
        t.On<notice::ReportFail>(&Fixed<notice::ReportFail, kReportFail>);
        t.On<notice::ReportSuccess>(&Fixed<notice::ReportSuccess, kReportSuccess>);
        t.On<notice::FriendAddFail>(&Fixed<notice::FriendAddFail, kFriendAddFail>);
        t.On<notice::FriendAddSuccess>(&Fixed<notice::FriendAddSuccess, kFriendAddSuccess>);
        t.On<notice::CustomLanguage>(&CustomLanguage);
        t.On<notice::Custom>(&Custom);
        t.On<notice::BanUser>(&BanUser);
        t.On<notice::BanDevice>(&Fixed<notice::BanDevice, kBanDevice>);
        // Unlike the other categories, every sub-code answers here.
        for (int sub = 0; sub < 256; ++sub)
            if (!t.Has(static_cast<std::uint8_t>(sub)))
                t.Set(static_cast<std::uint8_t>(sub), &Unknown);
        return t;
    }();
    return table;
}

protocol::Outcome GameManager::LoginPacketHandler(FPacket& p) {
    return LoginTable().Dispatch(*this, p);
}

protocol::Outcome GameManager::NoticePacketHandler(FPacket& p) {
    return NoticeTable().Dispatch(*this, p);
}
