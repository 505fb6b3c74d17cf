#pragma once
// A fresh headless client with helpers for the lobby's messages: builders of
// the byte images a lobby server sends, and a way to hand one to the main loop.
#include <cstdint>
#include <string>
#include <vector>

#include "client/GameManager.h"
#include "net/Define.h"
#include "net/FPacket.h"
#include "protocol/Lobby.h"
#include "session/TestClient.h"
#include "ui/PopUpNoticePanel.h"
#include "voice/VoiceSession.h"

namespace lobbytest {

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

// The fields of LOBBY_MYINFO, in wire order.
struct MyInfo {
    std::string nick = "ana";
    int32_t queue = 7, level = 4, exp = 30, levelExp = 120;
    uint8_t rank = 2, mostPlayed = 5;
    int16_t winRatio = 534;
    uint8_t mask = 1, frame = 2, bg = 3, tomb = 1;
    int32_t chalice = 9;
    uint8_t cultFlag = 1;
    int32_t cultLevel = 2, cultExp = 5, cultLevelExp = 10, elo = 1234;
    uint8_t season = 1;
    int32_t place = 42;
    uint8_t showRank = 1;

    FPacket Build() const {
        FPacket p = protocol::Encode(protocol::lobby::MyInfo{
            .nick = nick,
            .nickQueue = queue,
            .level = level,
            .exp = exp,
            .levelExp = levelExp,
            .rank = rank,
            .mostPlayed = mostPlayed,
            .winRatio = winRatio,
            .mask = mask,
            .frame = frame,
            .background = bg,
            .tomb = tomb,
            .chalice = chalice,
            .cultPass = cultFlag == 1,
            .cultLevel = cultLevel,
            .cultExp = cultExp,
            .cultLevelExp = cultLevelExp,
            .eloRate = elo,
            .cultSeason = season,
            .place = place,
            .showRank = showRank,
        });
        // The flag byte as given, 2 included: header, nick, four Int32s,
        // rank, most played, win ratio, four cosmetics and chalice before it.
        p.Packet[2 + 2 + nick.size() + 16 + 1 + 1 + 2 + 4 + 4] = cultFlag;
        return p;
    }
};

// Raw images for messages the definitions do not describe (unknown
// sub-codes, odd lengths). FT_LOBBY, sub-code, then Int32 fields.
inline FPacket Ints(uint8_t sub, std::initializer_list<int32_t> values) {
    FPacket p;
    p.AddByte(Define::FT_LOBBY);
    p.AddByte(sub);
    for (int32_t v : values) p.AddInt32(v);
    return p;
}

// FT_LOBBY, sub-code, then bytes.
inline FPacket Bytes(uint8_t sub, std::initializer_list<uint8_t> values) {
    FPacket p;
    p.AddByte(Define::FT_LOBBY);
    p.AddByte(sub);
    for (uint8_t v : values) p.AddByte(v);
    return p;
}

// A voice chat whose sign-in a test moves by hand.
class FakeVoice : public VoiceSession {
  public:
    bool login = true;
    voice::LoginState state = voice::LoginState::LoggedIn;
    int logouts = 0;
    bool HasLogin() const override { return login; }
    voice::LoginState State() const override { return state; }
    void LogoutAndRestart() override {
        ++logouts;
        state = voice::LoginState::LoggingOut;
    }
};

struct Client : qvtest::TestClient {
    using qvtest::TestClient::TestClient;

    // Hands one message to the main loop and runs the frame that handles it.
    void Feed(const FPacket& p) {
        Receive(p);
        Frame();
    }
    // The payload of a built message, for cutting it short.
    static std::vector<uint8_t> Payload(const FPacket& p) { return p.PayloadBytes(); }
    std::string Notice() const;
    bool NoticeShown() const { return ActiveInTree("popUpNoticePanel"); }
};

}  // namespace lobbytest
