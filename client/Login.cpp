// The saved account, the sign-in request and the FT_LOGIN replies.
#include <exception>

#include "client/GameManager.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "session/LoadingScreenPanel.h"
#include "session/MainPanel.h"
#include "session/PopUpConPanel.h"
#include "session/RegisterPanel.h"
#include "session/SocialLogins.h"
#include "ui/PopUpNoticePanel.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

// Sign in: FT_LOGIN, LOGIN_SIGNIN, str16 id, str16 hash, str16 device id,
// str16 "" (unused), str16 device model, str16 operating system.
void GameManager::Login(const std::string& ID, const std::string& Hash) {
    auto& lobby = link.Lobby();
    if (!lobby.Connect())
        engine::Log("Login: lobby {}:{} unreachable ({})", link.ServerIP, link.ServerPort,
                    lobby.LastError());
    auto& platform = engine_.platform();
    FPacket p;
    p.AddByte(Define::FT_LOGIN);
    p.AddByte(Define::LOGIN_SIGNIN);
    p.AddStr16(ID);
    p.AddStr16(Hash);
    p.AddStr16(platform.DeviceUniqueIdentifier());
    p.AddStr16("");
    p.AddStr16(platform.DeviceModel());
    p.AddStr16(platform.OperatingSystem());
    lobby.Send(p);
}

// FT_LOGIN replies, after the category byte:
//   LOGIN_REGISTER, LOGIN_SOCIAL: byte result; if SUCCESS: str16 id, str16 hash
//   LOGIN_SIGNIN:                 byte result; if SUCCESS: int32 server version
void GameManager::LoginPacketHandler(FPacket& p) {
    const uint8_t sub = p.ReadByte();
    switch (sub) {
        case Define::LOGIN_REGISTER:
        case Define::LOGIN_SOCIAL: {
            const uint8_t result = p.ReadByte();
            if (result == Define::SUCCESS) {
                const std::string id = p.ReadStr16();
                const std::string hash = p.ReadStr16();
                account.SaveID(id, hash);
                if (id.empty() || hash.empty()) {
                    navigator.Open<RegisterPanel>();
                    return;
                }
                Login(id, hash);
                // A registration that followed a social sign-in: tie that
                // social account to the account just made.
                if (sub == Define::LOGIN_REGISTER) socialLogins->LinkPendingRegistration();
                return;
            }
            if (sub == Define::LOGIN_REGISTER) {
                popUpNoticePanel->Notice("Server Error (Register)");
                // Give the form back; nothing else will take the connecting
                // pop-up away after a refused registration.
                registerPanel->CancelSignIn();
                popUpConPanel->SetActive(false);
                return;
            }
            if (result == 3) {
                popUpNoticePanel->Notice("Invalid Token");
                return;
            }
            // No account belongs to this social account yet: choose a nick.
            registerPanel->SwitchToRegister();
            return;
        }
        case Define::LOGIN_SIGNIN: {
            const uint8_t result = p.ReadByte();
            if (result == Define::SUCCESS) {
                if (hooks.scheduleReminders) {
                    try {
                        hooks.scheduleReminders();
                    } catch (const std::exception& e) {
                        engine::Log("Login: reminders not scheduled: {}", e.what());
                    }
                }
                const int32_t version = p.ReadInt32();
                if (version > Define::VERSION) {
                    popUpNoticePanel->Notice(GetText("IDS_NEWVERSION"));
                } else {
                    if (hooks.loadEmoteBar) hooks.loadEmoteBar();
                    navigator.Open<MainPanel>();
                    LoadingScreen->Show(false);
                }
            } else {
                // The saved account stays as it is.
                popUpNoticePanel->Notice(GetText("IDS_COULDNTACCESS"));
                navigator.Open<RegisterPanel>();
            }
            registerPanel->CancelSignIn();
            popUpConPanel->SetActive(false);
            return;
        }
        default:
            return;
    }
}
