#pragma once
// A fresh headless client with helpers for the lobby's messages: builders of
// the byte images a lobby server sends, and a way to hand one to the main loop.
#include <cstdint>
#include <string>
#include <vector>

#include "client/GameManager.h"
#include "net/Define.h"
#include "net/FPacket.h"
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
        FPacket p;
        p.AddByte(Define::FT_LOBBY);
        p.AddByte(Define::LOBBY_MYINFO);
        p.AddStr16(nick);
        p.AddInt32(queue);
        p.AddInt32(level);
        p.AddInt32(exp);
        p.AddInt32(levelExp);
        p.AddByte(rank);
        p.AddByte(mostPlayed);
        p.AddInt16(winRatio);
        p.AddByte(mask);
        p.AddByte(frame);
        p.AddByte(bg);
        p.AddByte(tomb);
        p.AddInt32(chalice);
        p.AddByte(cultFlag);
        p.AddInt32(cultLevel);
        p.AddInt32(cultExp);
        p.AddInt32(cultLevelExp);
        p.AddInt32(elo);
        p.AddByte(season);
        p.AddInt32(place);
        p.AddByte(showRank);
        return p;
    }
};

// FT_LOBBY, sub-code, then Int32 fields.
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
    static std::vector<uint8_t> Payload(const FPacket& p) { return p._Packet(); }
    std::string Notice() const;
    bool NoticeShown() const { return ActiveInTree("popUpNoticePanel"); }
};

}  // namespace lobbytest
