#pragma once
// One headless client per fuzzing process, handed the inputs one after the
// other. Building a client reads every content file and builds every screen,
// which costs far more than handling a message, so the client is built once
// and put back between inputs: the queue emptied, the lost-connection flag
// lowered, the pop-ups closed, the match screen reset as a lost connection
// resets it, the main menu opened. Messages are dispatched back to back with
// the clock, routines and tweens moved on between them, and whatever the
// input started runs to its end on a clock moved on by a minute (without the
// widget walks and fixed steps that a minute of frames would run), then one
// whole frame runs. Every few thousand inputs,
// or as soon as the scheduler holds more than a handful of pending steps, the
// client is rebuilt, so nothing an input leaves behind can pile up across a
// run.
//
// A message input is a list of chunks, a length byte and that many bytes;
// each chunk is one message of the target's category (the category byte is
// put in front), handled by the main loop in a frame of its own.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "client/GameManager.h"
#include "client/MatchHost.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "match/GamePanel.h"
#include "match/WheelPanel.h"
#include "net/Define.h"
#include "net/FPacket.h"
#include "protocol/Room.h"
#include "session/MainPanel.h"
#include "session/PopUpConPanel.h"
#include "session/PopUpConnectionLostPanel.h"
#include "session/PopUpContinuePanel.h"
#include "session/PopUpLevelUpPanel.h"
#include "session/PopUpRateUs.h"
#include "ui/PopUpNoticePanel.h"

namespace fuzzclient {

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

// At most this many messages are taken from one input: a longer one says
// nothing a shorter one could not, and runs slower.
inline constexpr std::size_t kMaxMessages = 64;
// A fresh client after this many inputs, whatever they left.
inline constexpr std::size_t kRebuildEvery = 4096;
// Pending routines or tweens beyond this after a reset mean an input left
// something repeating: the client is rebuilt before it can grow.
inline constexpr std::size_t kMaxLeftOver = 256;

class Client {
  public:
    static Client& Shared() {
        static Client c;
        return c;
    }

    GameManager& gm() { return *gm_; }
    engine::Engine& engine() { return *engine_; }
    GamePanel& game() { return *game_; }

    // Puts the client back where every input starts: the main menu, or the
    // match screen for the game messages.
    enum class Start { MainMenu, Match };
    void Reset(Start start = Start::MainMenu) {
        if (++inputs_ % kRebuildEvery == 0) return Build();
        GameManager& m = *gm_;
        m.link.PacketQueue.Clear();
        m.link.disconnected.store(false);
        game_->CancelMatchRoutines();
        game_->PrepareRoomOnline(false);
        for (ui::Panel* p : PopUps())
            if (p != nullptr) p->SetActive(false);
        if (start == Start::Match) {
            m.navigator.Open<GamePanel>();
        } else {
            m.navigator.Open<MainPanel>();
        }
        Tick(1.0);  // the slides
        if (engine_->routines().Count() > kMaxLeftOver || engine_->tweens().Count() > kMaxLeftOver)
            Build();
    }

    // Hands one message to the main loop's dispatch, as a frame would, and
    // moves time on a little so the routines it started meet the next one.
    // What a handler throws past the dispatch, the frame would have caught
    // and logged.
    void Deliver(std::vector<std::uint8_t> payload) {
        gm_->link.PacketQueue.Enqueue(FPacket(std::move(payload)));
        try {
            gm_->link.Dispatch();
        } catch (const std::exception&) {
        }
        Tick(0.25);
    }

    // A frame without the widget tree: the clock, due routines, tweens and
    // end-of-frame waits. Walking every widget is most of a frame's cost, so
    // only the last frame of an input walks them.
    void Tick(double dt) {
        engine_->clock().Advance(dt);
        engine_->routines().BeginFrame();
        engine_->routines().RunDue();
        engine_->tweens().Step(dt);
        engine_->routines().RunEndOfFrame();
    }

    // Lets the delays and animations an input started end (a minute of
    // clock, so every countdown a byte can ask for is over), then runs one
    // whole frame: updates, a fixed step, the main loop.
    void Settle() {
        Tick(30.0);
        Tick(30.0);
        engine_->RunFrame(1.0 / 50.0);
    }

    // Cuts `in` into [length][bytes] chunks, each the fields of one message
    // of `category` after the category byte.
    template <typename Each>
    static void Chunks(std::span<const std::uint8_t> in, Each&& each) {
        std::size_t count = 0;
        while (!in.empty() && count++ < kMaxMessages) {
            const std::size_t n = std::min<std::size_t>(in[0], in.size() - 1);
            each(in.subspan(1, n));
            in = in.subspan(1 + n);
        }
    }

    // One input of a category the main loop dispatches.
    void RunCategory(std::uint8_t category, std::span<const std::uint8_t> in) {
        Reset();
        Chunks(in, [&](std::span<const std::uint8_t> fields) {
            std::vector<std::uint8_t> payload{category};
            payload.insert(payload.end(), fields.begin(), fields.end());
            if (category == Define::FT_ROOM) payload = Grounded(std::move(payload));
            Deliver(std::move(payload));
        });
        Settle();
    }

    // A room reply that names a game server sends the client there: a fuzzed
    // one would have the harness resolve and connect to arbitrary hosts. The
    // reply is read by its definition and written again naming the loopback
    // address on a port nobody listens on (the connection is refused at once),
    // so the hand-over itself still runs with every other field as given.
    static std::vector<std::uint8_t> Grounded(std::vector<std::uint8_t> payload) {
        if (payload.size() < 2) return payload;
        switch (payload[1]) {
            case Define::ROOM_NORMAL:
                return Rewrite<protocol::room::Normal>(std::move(payload));
            case Define::ROOM_RANKED:
                return Rewrite<protocol::room::Ranked>(std::move(payload));
            case Define::ROOM_CUSTOM:
                return Rewrite<protocol::room::Custom>(std::move(payload));
            default:
                return payload;
        }
    }

  private:
    Client() {
        // Thousands of inputs a second: the dropped-message lines would drown
        // the output.
        engine::SetLogSink([](std::string_view) {});
        Build();
    }

    template <typename M>
    static std::vector<std::uint8_t> Rewrite(std::vector<std::uint8_t> payload) {
        try {
            FPacket p{std::vector<std::uint8_t>(payload)};
            M m = protocol::Decode<M>(p);
            m.host = "127.0.0.1";
            m.port = 1;
            return protocol::Encode(m).PayloadBytes();
        } catch (const protocol::ReadError&) {
            return payload;  // dropped by the handler the same way
        }
    }

    std::vector<ui::Panel*> PopUps() const {
        GameManager& m = *gm_;
        return {m.popUpConPanel,      m.popUpNoticePanel, m.popUpConnectionLostPanel,
                m.popUpContinuePanel, m.popUpRateUs,      m.popUpLevelUpPanel};
    }

    void Build() {
        gm_.reset();
        engine_ = std::make_unique<engine::Engine>();  // every outside service faked
        ClientOptions options;
        options.serverHost = "127.0.0.1";
        options.serverPort = 1;  // nobody listens: connecting fails at once
        gm_ = std::make_unique<GameManager>(*engine_, options);
        game_ = gm_->navigator.Find<GamePanel>();
        if (game_ == nullptr) {
            game_ = &gm_->AddScreen<GamePanel>(match::HostOn(*gm_), gm_->tables);
            gm_->navigator.Register(*game_);
        }
        if (gm_->navigator.Find<WheelPanel>() == nullptr)
            gm_->navigator.Register(gm_->AddScreen<WheelPanel>(match::HostOn(*gm_), *game_));
        engine_->RunFrame(1.0 / 60.0);
        inputs_ = 0;
    }

    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<GameManager> gm_;
    GamePanel* game_ = nullptr;
    std::size_t inputs_ = 0;
};

}  // namespace fuzzclient
