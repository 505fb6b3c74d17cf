#include "economy/AdsBuilder.h"

#include "engine/Engine.h"

namespace economy {

AdsBuilder::AdsBuilder(engine::Engine& engine) : engine_(engine) {}

AdsBuilder::~AdsBuilder() {
    engine_.routines().CancelOwner(this);
}

void AdsBuilder::Init() {
    engine_.ads().Initialize();
    Load(std::nullopt);
}

void AdsBuilder::Load(std::optional<AdsVerification> options) {
    ssvo = std::move(options);
    if (!ssvo || poll_ != 0) return;
    // The service reports no load event: look once a frame until the
    // advertisement is there, or the load failed.
    poll_ = engine_.routines().Every(
        0,
        [this] {
            auto& ads = engine_.ads();
            if (ads.TakeLoadFailed()) isFailed = true;
            if (!ssvo) {
                poll_ = 0;
                return false;
            }
            if (!ads.IsReady()) return true;
            const AdsVerification options = *ssvo;
            ssvo.reset();
            poll_ = 0;
            ShowNow(options);
            return false;
        },
        this);
}

void AdsBuilder::Show(const std::string& uid, const std::string& rid) {
    AdsVerification options{uid, rid};
    if (engine_.ads().IsReady()) {
        ShowNow(options);
        return;
    }
    Load(std::move(options));
}

void AdsBuilder::ShowNow(const AdsVerification& options) {
    lastShown = options;
    // Closing the advertisement loads the next one; the service does that
    // by itself, so only the waiting options are cleared here.
    engine_.ads().Show(options.customData, [](bool) {});
}

bool AdsBuilder::isFailedToLoad() {
    const bool failed = isFailed || engine_.ads().TakeLoadFailed();
    isFailed = false;
    return failed;
}

}  // namespace economy
