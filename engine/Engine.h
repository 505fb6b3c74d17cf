#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Platform.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Routines.h"
#include "engine/Services.h"
#include "engine/Tweens.h"
#include "engine/ui/Node.h"

namespace engine {

constexpr float kCanvasWidth = 1080;
constexpr float kCanvasHeight = 1920;
constexpr double kFixedStep = 1.0 / 50.0;
// A late frame (a window dragged or asleep, a test's long jump of the clock)
// catches up at most a third of a second of fixed steps; the rest is let go,
// as the per-step work polls state and a backlog of thousands of polls would
// only stall the frame.
constexpr int kMaxFixedStepsPerFrame = 17;

// The outside world of one client. Any back end left empty is replaced by its
// fake, so a test names only what it wants to script.
struct Backends {
    std::unique_ptr<Platform> platform;
    std::unique_ptr<AudioBackend> audio;
    std::unique_ptr<Http> http;
    std::unique_ptr<SocialSignIn> signIn;
    std::unique_ptr<RewardedAds> ads;
    std::unique_ptr<Notifications> notifications;
    std::unique_ptr<Store> store;
};

struct EngineConfig {
    std::string prefsPath;  // empty: preferences in memory only
    std::filesystem::path contentDir = QV_CONTENT_DIR;
    uint64_t seed = 1;  // every random source derives from it
};

// Runs frames. One frame, in this order:
//   1. posted events (input, completions from other threads), in posting order
//   2. Update hooks in registration order (the game manager's main loop is the
//      first one registered), then Update of every node active in the tree, in
//      tree order
//   3. fixed steps: FixedUpdate hooks, then FixedUpdate of active nodes, once per
//      1/50 s of frame time accumulated
//   4. due routines
//   5. tween steps
//   6. end-of-frame waits; the back key is released
// A hook, node update or posted event that throws is logged and the frame goes
// on. The back key pressed between frames is down for the whole next frame.
// Preferences that changed are saved when the engine is destroyed.
class Engine {
  public:
    explicit Engine(EngineConfig config = {}, Backends backends = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void RunFrame(double dt);
    uint64_t FrameCount() const { return frames_; }

    Clock& clock() { return clock_; }
    Routines& routines() { return routines_; }
    Tweens& tweens() { return tweens_; }
    Prefs& prefs() { return prefs_; }
    Resources& resources() { return resources_; }
    Platform& platform() { return *backends_.platform; }
    AudioBackend& audio() { return *backends_.audio; }
    Http& http() { return *backends_.http; }
    SocialSignIn& signIn() { return *backends_.signIn; }
    RewardedAds& ads() { return *backends_.ads; }
    Notifications& notifications() { return *backends_.notifications; }
    Store& store() { return *backends_.store; }
    std::mt19937_64& random() { return random_; }
    uint64_t seed() const { return seed_; }

    // The interface canvas, 1080 x 1920 units; screens are its children.
    ui::Node& canvas() { return *canvas_; }

    // Thread-safe: runs fn on the main thread at the start of the next frame.
    void Post(std::function<void()> fn);

    // Hooks added during a frame first run in the next one; removed hooks
    // stop at once, even later in the same pass.
    void AddUpdate(const void* owner, std::function<void(double dt)> fn);
    void AddFixedUpdate(const void* owner, std::function<void()> fn);
    void RemoveHooks(const void* owner);

    // The platform back key (Escape): held down for the next frame.
    void PressBack() { backPending_ = true; }
    bool BackKeyDown() const { return backDown_; }
    // Takes the press: true once per press, and readers later in the frame
    // no longer see it. A press nobody took in a frame that ran no fixed step
    // waits for the next frame, so a reader in a fixed step never misses one
    // (at 60 frames a second one frame in six has no fixed step).
    bool TakeBackKey() {
        if (!backDown_) return false;
        backDown_ = false;
        return true;
    }
    // A pop-up, or a panel over a screen, that the back key closes before it
    // reaches any screen. `close` runs while the layer is the topmost shown
    // one (drawn last); a layer that is gone is forgotten.
    void SetBackLayer(ui::Node& layer, std::function<void()> close);
    // Closes the topmost shown layer; false when none is on show.
    bool CloseTopBackLayer();

  private:
    EngineConfig config_;
    Backends backends_;
    Clock clock_;
    Routines routines_;
    Tweens tweens_;
    Prefs prefs_;
    Resources resources_;
    uint64_t seed_;
    std::mt19937_64 random_;
    std::unique_ptr<ui::Node> canvas_;
    uint64_t frames_ = 0;
    double fixedAccumulator_ = 0;
    bool backPending_ = false;
    bool backDown_ = false;
    struct BackLayer {
        ui::Node* layer;
        std::weak_ptr<void> life;
        std::function<void()> close;
    };
    std::vector<BackLayer> backLayers_;

    struct Hook {
        const void* owner;
        std::function<void(double)> update;
        std::function<void()> fixed;
        uint64_t id = 0;
    };
    std::vector<Hook> hooks_;
    uint64_t nextHook_ = 1;
    void RunHooks(bool fixed, double dt);
    void RunNodes(bool fixed, double dt);

    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace engine
