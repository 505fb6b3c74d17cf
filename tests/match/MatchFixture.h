#pragma once
// A fresh client with the match screen and a loopback game server, for the
// match tests: scripted server messages go in through the screen's handler,
// sent bytes come out of the fake server.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "client/MatchHost.h"
#include "economy/AdsBuilder.h"
#include "engine/Log.h"
#include "match/GamePanel.h"
#include "match/WheelPanel.h"
#include "net/Define.h"
#include "net/FSocket.h"
#include "protocol/Game.h"
#include "session/FakeServer.h"
#include "session/TestClient.h"

namespace qvtest {

namespace D = FTServerCore::Define;
using Bytes = std::vector<std::uint8_t>;

// A game message: FT_GAME, the sub-code, then bytes.
inline FTServerCore::FPacket Game(std::initializer_list<std::uint8_t> bytes) {
    FTServerCore::FPacket p;
    p.AddByte(D::FT_GAME);
    for (auto b : bytes) p.AddByte(b);
    return p;
}

struct SeatFields {
    std::string nick = "Ana";
    std::uint8_t seat = 0;
    std::uint8_t mask = 1, frame = 1, bg = 2, tomb = 1;
    std::uint8_t connected = 1, dead = 0;
    std::int32_t level = 7, exp = 30, levelExp = 100;
    std::uint8_t rank = 2, bestRole = 5;
    std::int16_t winRatio = 55;
    std::int32_t nickQueue = 4;
    std::uint8_t gift = 255;
    std::int32_t coins = 500;  // GAME_MYINFO only
    std::uint8_t moderator = 0, showRank = 0;
    std::string about = "hi";
};

// The seating messages' shared fields, as the protocol definitions name them.
template <typename M>
M Card(const SeatFields& s) {
    M m;
    m.nick = s.nick;
    m.seat = s.seat;
    m.mask = s.mask, m.frame = s.frame, m.background = s.bg, m.tomb = s.tomb;
    m.connected = s.connected != 0, m.dead = s.dead != 0;
    m.level = s.level, m.exp = s.exp, m.levelExp = s.levelExp;
    m.rank = s.rank, m.bestRole = s.bestRole;
    m.winRatio = s.winRatio;
    m.nickQueue = s.nickQueue;
    m.gift = s.gift;
    m.moderator = s.moderator != 0;
    m.showRank = s.showRank;
    m.about = s.about;
    return m;
}

inline FTServerCore::FPacket UserIn(const SeatFields& s) {
    return protocol::Encode(Card<protocol::game::UserIn>(s));
}

inline FTServerCore::FPacket MyInfo(const SeatFields& s, const std::string& channel = "room-7") {
    auto m = Card<protocol::game::MyInfo>(s);
    m.channel = channel;
    m.coins = s.coins;
    return protocol::Encode(m);
}

inline FTServerCore::FPacket Login(std::uint8_t type, const std::string& code = "ABC123",
                                   std::uint8_t voice = 1) {
    return protocol::Encode(protocol::game::Login{
        .result = D::SUCCESS, .code = code, .roomType = type, .voice = voice != 0});
}

struct MatchFixture : ::testing::Test {
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    TestClient c;
    GamePanel* g = nullptr;
    WheelPanel* wheel = nullptr;
    std::unique_ptr<economy::AdsBuilder> ownAds;

    MatchFixture() {
        GameManager& gm = *c.gm;
        g = dynamic_cast<GamePanel*>(gm.navigator.PanelSlot<GamePanel>());
        if (g == nullptr) {
            g = &gm.AddScreen<GamePanel>(match::HostOn(gm), gm.tables);
            gm.navigator.PanelSlot<GamePanel>() = g;
        }
        wheel = dynamic_cast<WheelPanel*>(gm.navigator.PanelSlot<WheelPanel>());
        if (wheel == nullptr) {
            wheel = &gm.AddScreen<WheelPanel>(match::HostOn(gm), *g);
            gm.navigator.PanelSlot<WheelPanel>() = wheel;
        }
        if (g->adsBuilder == nullptr) {
            ownAds = std::make_unique<economy::AdsBuilder>(*c.engine);
            g->adsBuilder = ownAds.get();
        }
        c.Frame();  // start-up
        gm.link.ServerGame = std::make_unique<FTServerCore::FSocket>(
            "127.0.0.1", server->port(), gm.link.PacketQueue, gm.link.disconnected);
        EXPECT_TRUE(gm.link.ServerGame->Connect());
        EXPECT_TRUE(server->WaitConnections(1));
        // The match screen on show, as after a game login.
        gm.navigator.OpenPanel(g, false);
        c.Wait(0.3);
    }
    ~MatchFixture() override {
        c.gm.reset();
        c.engine.reset();
        server.reset();
    }

    // Hands a message to the screen's handler (the cursor after the category).
    void Feed(const FTServerCore::FPacket& msg) {
        FTServerCore::FPacket p(msg.PayloadBytes());
        p.ReadByte();
        g->GamePacketHandler(p);
    }
    void Feed(std::initializer_list<std::uint8_t> gameBytes) { Feed(Game(gameBytes)); }
    // A whole message as its protocol definition writes it.
    template <typename M>
    requires requires(const M& m, FTServerCore::FPacket& p) { m.Write(p); }
    void Feed(const M& m) { Feed(protocol::Encode(m)); }

    PlayerFrame& S(int i) { return *g->players[static_cast<size_t>(i)]; }

    // A started match: the local player in seat `self` with `role`, and
    // `others` more players in the seats after it (wrapping round).
    void Seat(int self, int others, std::uint8_t role = 255) {
        Feed(Login(D::ROOM_NORMAL));
        SeatFields me;
        me.seat = static_cast<std::uint8_t>(self);
        me.nick = "Me";
        Feed(MyInfo(me));
        for (int k = 1; k <= others; ++k) {
            SeatFields s;
            s.seat = static_cast<std::uint8_t>((self + k) % 10);
            s.nick = "P" + std::to_string(s.seat);
            Feed(UserIn(s));
        }
        Feed({D::GAME_START});
        if (role != 255)
            Feed(
                protocol::game::Round{.tour = D::TOUR_ROLE_ASSIGNED, .countdown = 0, .role = role});
        c.Frames(2);
    }

    // Every frame the client sent since the last call, keep-alives left out.
    // A marker is sent last and awaited: frames arrive in order, so once it
    // is there so is everything sent before it.
    std::vector<Bytes> SentNow() {
        FTServerCore::FPacket mark;
        for (auto b : qvtest::FakeServer::kMarker) mark.AddByte(b);
        c.gm->link.SendGame(mark);
        return server->FramesUpToMarker(0, seen_);
    }
    std::size_t seen_ = 0;

    std::string Text(const char* key) { return c.gm->GetText(key); }
    std::vector<std::string> Played() { return c.audio->TakePlayed(); }
    static bool Has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
};

}  // namespace qvtest
