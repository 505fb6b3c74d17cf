#pragma once
// A fresh headless client with the rewards' pop-ups, the lobby messages
// they read, the log lines they write, and the wall clock set where a test
// needs it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/GameManager.h"
#include "engine/Log.h"
#include "protocol/Lobby.h"
#include "rewards/PopUpDailyGameRewards.h"
#include "rewards/PopUpQuest.h"
#include "rewards/WheelAds.h"
#include "session/MainPanel.h"
#include "session/TestClient.h"
#include "ui/PopUpNoticePanel.h"

namespace rewardstest {

namespace lobby = protocol::lobby;

// Saturday 2 January 2027, 20:30:00 UTC: 23:30 on UTC+3.
constexpr std::int64_t kSaturdayEvening = 1798921800000;
constexpr std::int64_t kHourMs = 3600LL * 1000;

struct Client : qvtest::TestClient {
    explicit Client(int port = 1, const std::vector<std::pair<std::string, std::string>>& prefs =
                                      {{"UserID", "a1b2c3d4-0000-4000-8000-000000000001"}})
        : qvtest::TestClient(port, prefs) {
        previousSink_ = engine::SetLogSink([this](std::string_view l) { logs.emplace_back(l); });
        Frame();
    }
    ~Client() { engine::SetLogSink(previousSink_); }

    WheelAds& Wheel() { return *gm->navigator.Find<WheelAds>(); }
    PopUpDailyGameRewards& Daily() { return *gm->navigator.Find<PopUpDailyGameRewards>(); }
    PopUpQuest& Quests() { return *gm->navigator.Find<PopUpQuest>(); }

    // Hands one lobby message to the main loop and runs the frame that handles it.
    template <typename M>
    void Feed(const M& m) {
        Receive(protocol::Encode(m));
        Frame();
    }
    void Multiplier(int m) {
        Feed(lobby::WheelRewards{.kind = lobby::WheelRewards::kMultiplier,
                                 .multiplier = static_cast<std::uint8_t>(m)});
    }
    void SpinResult(int segment) {
        Feed(lobby::WheelRewards{.kind = lobby::WheelRewards::kSpin,
                                 .segment = static_cast<std::uint8_t>(segment)});
    }
    // Opens the wheel and lets its opening animation finish.
    void OpenWheel() {
        gm->navigator.ShowPopUp<WheelAds>();
        Wait(3.5);
    }
    // The engine's wall clock reads `utcMs` now.
    void SetWall(std::int64_t utcMs) {
        engine->clock().SetWallStart(utcMs -
                                     static_cast<std::int64_t>(engine->clock().Time() * 1000.0));
    }
    int LogsWith(const std::string& needle) const {
        int n = 0;
        for (const auto& l : logs) n += l.find(needle) != std::string::npos ? 1 : 0;
        return n;
    }
    bool NoticeShown() const { return gm->popUpNoticePanel->ActiveInTree(); }

    std::vector<std::string> logs;

  private:
    engine::LogSink previousSink_;
};

}  // namespace rewardstest
