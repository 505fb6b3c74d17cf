#include "engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/Log.h"

namespace engine {

namespace {

template <typename F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log("{} threw: {}", what, e.what());
    } catch (...) {
        Log("{} threw an unknown exception", what);
    }
}

template <typename T, typename Fake>
void Default(std::unique_ptr<T>& p) {
    if (!p) p = std::make_unique<Fake>();
}

}  // namespace

Engine::Engine(EngineConfig config, Backends backends)
    : config_(std::move(config)),
      backends_(std::move(backends)),
      routines_(clock_),
      prefs_(config_.prefsPath),
      resources_(config_.contentDir),
      seed_(config_.seed),
      random_(config_.seed),
      canvas_(std::make_unique<ui::Node>("canvas")) {
    Default<Platform, FakePlatform>(backends_.platform);
    Default<AudioBackend, RecordingAudio>(backends_.audio);
    Default<Http, FakeHttp>(backends_.http);
    Default<SocialSignIn, FakeSocialSignIn>(backends_.signIn);
    Default<RewardedAds, FakeRewardedAds>(backends_.ads);
    Default<Notifications, FakeNotifications>(backends_.notifications);
    Default<Store, FakeStore>(backends_.store);
    prefs_.Load();

    canvas_->size = {kCanvasWidth, kCanvasHeight};
    canvas_->anchor = {0, 0};
    canvas_->pivot = {0, 0};
    canvas_->stretch = true;
}

Engine::~Engine() {
    // Screens first: their destructors cancel routines and tweens, which must
    // still exist then.
    canvas_.reset();
    if (prefs_.Dirty()) prefs_.Save();
}

void Engine::Post(std::function<void()> fn) {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(fn));
}

void Engine::AddUpdate(const void* owner, std::function<void(double dt)> fn) {
    hooks_.push_back({owner, std::move(fn), {}, nextHook_++});
}

void Engine::AddFixedUpdate(const void* owner, std::function<void()> fn) {
    hooks_.push_back({owner, {}, std::move(fn), nextHook_++});
}

void Engine::RemoveHooks(const void* owner) {
    std::erase_if(hooks_, [owner](const Hook& h) { return h.owner == owner; });
}

void Engine::RunHooks(bool fixed, double dt) {
    // By id, looked up each time: a hook may add or remove hooks (a screen
    // closing removes its own), and a removed one must not run.
    std::vector<uint64_t> ids;
    for (const auto& h : hooks_) {
        if (fixed ? bool(h.fixed) : bool(h.update)) ids.push_back(h.id);
    }
    for (uint64_t id : ids) {
        auto it =
            std::find_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; });
        if (it == hooks_.end()) continue;
        if (fixed) {
            auto fn = it->fixed;
            Guarded("fixed update hook", fn);
        } else {
            auto fn = it->update;
            Guarded("update hook", [&] { fn(dt); });
        }
    }
}

void Engine::RunNodes(bool fixed, double dt) {
    // Collected first, with lifetimes: an Update may destroy or hide nodes.
    std::vector<std::pair<ui::Node*, std::weak_ptr<void>>> nodes;
    canvas_->VisitActive([&](ui::Node& n) { nodes.emplace_back(&n, n.Lifetime()); });
    for (auto& [n, life] : nodes) {
        if (life.expired() || !n->ActiveInTree()) continue;
        if (fixed) {
            Guarded("FixedUpdate", [n = n] { n->FixedUpdate(); });
        } else {
            Guarded("Update", [n = n, dt] { n->Update(dt); });
        }
    }
}

void Engine::SetBackLayer(ui::Node& layer, std::function<void()> close) {
    std::erase_if(backLayers_,
                  [&layer](const BackLayer& b) { return b.life.expired() || b.layer == &layer; });
    backLayers_.push_back({&layer, layer.Lifetime(), std::move(close)});
}

bool Engine::CloseTopBackLayer() {
    std::erase_if(backLayers_, [](const BackLayer& b) { return b.life.expired(); });
    if (backLayers_.empty()) return false;
    // The tree is drawn in visiting order, so the last shown layer visited is
    // the one on top.
    const BackLayer* top = nullptr;
    canvas_->VisitActive([&](ui::Node& n) {
        for (const BackLayer& b : backLayers_)
            if (b.layer == &n) top = &b;
    });
    if (top == nullptr) return false;
    auto close = top->close;  // the close may give layers of its own
    if (close) Guarded("back layer", close);
    return true;
}

void Engine::RunFrame(double dt) {
    // The order of a frame is the one documented on the class.
    if (!(dt > 0) || !std::isfinite(dt)) dt = 0;
    ++frames_;
    clock_.Advance(dt);
    routines_.BeginFrame();
    backDown_ = backPending_;
    backPending_ = false;

    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(postMutex_);
        posted.swap(posted_);
    }
    for (auto& fn : posted) {
        if (fn) Guarded("posted event", fn);
    }

    RunHooks(false, dt);
    RunNodes(false, dt);

    // A small tolerance, so that frames of exactly 1/50 s give one step each
    // despite rounding in the sum.
    fixedAccumulator_ += dt;
    int steps = 0;
    while (fixedAccumulator_ + 1e-9 >= kFixedStep) {
        if (steps == kMaxFixedStepsPerFrame) {
            fixedAccumulator_ = 0;
            break;
        }
        fixedAccumulator_ -= kFixedStep;
        ++steps;
        RunHooks(true, dt);
        RunNodes(true, dt);
    }
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
    const bool fixedRan = steps > 0;

    routines_.RunDue();
    tweens_.Step(dt);
    routines_.RunEndOfFrame();
    if (backDown_ && !fixedRan) backPending_ = true;
    backDown_ = false;
}

}  // namespace engine
