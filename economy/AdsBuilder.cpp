#include "economy/AdsBuilder.h"

#include "engine/Engine.h"
#include "engine/Log.h"

namespace economy {

AdsBuilder::AdsBuilder(engine::Engine& engine, std::string adUnitId)
    : engine_(engine), adUnitId_(adUnitId.empty() ? kDevelopmentAdUnitId : std::move(adUnitId)) {}

AdsBuilder::~AdsBuilder() {
    engine_.routines().CancelOwner(this);
}

void AdsBuilder::Init() {
    std::weak_ptr<bool> alive = alive_;
    engine_.ads().Initialize([this, alive] {
        if (alive.expired()) return;
        Load(std::nullopt);
    });
}

void AdsBuilder::Load(std::optional<AdsVerification> options) {
    ssvo = std::move(options);
    // The previous advertisement goes with its handlers: a load still on its
    // way for it can no longer show anything.
    rewardedAd = engine_.ads().CreateRewardedAd(adUnitId_);
    const uint64_t generation = ++generation_;
    engine::RewardedAd& ad = *rewardedAd;
    ad.events.loaded = [this] { OnLoaded(); };
    ad.events.failedToLoad = [this](const std::string& error) {
        engine::Log("rewarded advertisement failed to load: {}", error);
        isFailed = true;
    };
    // The next one is made on a later frame: this advertisement is still
    // inside its own notification here. A Show in between has made one
    // already, which must not be replaced.
    ad.events.closed = [this, generation] {
        engine_.routines().After(
            0,
            [this, generation] {
                if (generation == generation_) Load(std::nullopt);
            },
            this);
    };
    ad.Load();
}

void AdsBuilder::OnLoaded() {
    if (!ssvo) return;
    const AdsVerification options = *ssvo;
    ssvo.reset();
    ShowNow(options);
}

void AdsBuilder::Show(const std::string& uid, const std::string& rid) {
    AdsVerification options{uid, rid};
    if (rewardedAd && rewardedAd->IsLoaded()) {
        ShowNow(options);
        return;
    }
    Load(std::move(options));
}

void AdsBuilder::ShowNow(const AdsVerification& options) {
    lastShown = options;
    rewardedAd->SetServerSideVerificationOptions(options);
    rewardedAd->Show();
}

bool AdsBuilder::isFailedToLoad() {
    const bool failed = isFailed;
    isFailed = false;
    return failed;
}

}  // namespace economy
