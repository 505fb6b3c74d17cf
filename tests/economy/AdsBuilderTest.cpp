#include <gtest/gtest.h>

#include "economy/AdsBuilder.h"
#include "engine/Engine.h"

namespace {

using economy::AdsBuilder;
using engine::AdVerification;

// An engine whose advertising service is a scriptable fake.
struct AdsBuilderTest : ::testing::Test {
    engine::FakeRewardedAds* ads = nullptr;
    std::unique_ptr<engine::Engine> engine;

    AdsBuilderTest() {
        engine::Backends b;
        auto fake = std::make_unique<engine::FakeRewardedAds>();
        ads = fake.get();
        b.ads = std::move(fake);
        engine = std::make_unique<engine::Engine>(engine::EngineConfig{}, std::move(b));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame(1.0 / 60);
    }
};

TEST_F(AdsBuilderTest, KeepsOneLoadedAndLoadsTheNextAfterAClose) {
    AdsBuilder builder(*engine, "unit-7");
    builder.Init();
    EXPECT_TRUE(ads->initialized);
    ASSERT_EQ(ads->created, std::vector<std::string>{"unit-7"});
    ASSERT_TRUE(builder.rewardedAd && builder.rewardedAd->IsLoaded());

    // Loaded: shown at once with this call's data.
    ads->closeOnShow = false;
    builder.Show("acc-1", "room-9");
    ASSERT_EQ(ads->shown.size(), 1u);
    EXPECT_EQ(ads->shown[0], (AdVerification{"acc-1", "room-9"}));
    EXPECT_EQ(builder.lastShown, (AdVerification{"acc-1", "room-9"}));

    // Nothing new while it is open; the next one only after the close, and
    // not inside the closing advertisement's own notification.
    Frames(3);
    EXPECT_EQ(ads->created.size(), 1u);
    ads->CloseShown();
    EXPECT_EQ(ads->created.size(), 1u);
    Frames(1);
    EXPECT_EQ(ads->created.size(), 2u);
    EXPECT_TRUE(builder.rewardedAd->IsLoaded());
    EXPECT_EQ(ads->LiveAds(), 1u);
    EXPECT_FALSE(builder.isFailedToLoad());
}

TEST_F(AdsBuilderTest, ShowBeforeALoadShowsOnArrivalWithTheLatestCallsData) {
    AdsBuilder builder(*engine);
    ads->holdLoads = true;
    builder.Init();
    EXPECT_EQ(ads->created.back(), AdsBuilder::kDevelopmentAdUnitId);
    builder.Show("u1", "first");
    builder.Show("u2", "second");
    Frames(3);
    EXPECT_TRUE(ads->shown.empty());
    // The advertisements of the earlier calls are gone: only the last one loads.
    EXPECT_EQ(ads->PendingLoads(), 1u);
    ads->FinishLoads(true);
    ASSERT_EQ(ads->shown.size(), 1u);
    EXPECT_EQ(ads->shown[0], (AdVerification{"u2", "second"}));
    EXPECT_FALSE(builder.ssvo.has_value());

    // The next one loads without being shown.
    Frames(1);
    ads->FinishLoads(true);
    EXPECT_EQ(ads->shown.size(), 1u);
    EXPECT_TRUE(builder.rewardedAd->IsLoaded());
}

TEST_F(AdsBuilderTest, AShowBetweenACloseAndTheReloadIsNotLost) {
    AdsBuilder builder(*engine);
    builder.Init();
    builder.Show("u1", "daily");  // shown and closed at once: a reload is due
    ads->holdLoads = true;
    builder.Show("u1", "wheel");  // in the same frame: loads with its data
    Frames(2);
    ads->FinishLoads(true);
    ASSERT_EQ(ads->shown.size(), 2u);
    EXPECT_EQ(ads->shown[1].customData, "wheel");
}

TEST_F(AdsBuilderTest, AFailedLoadIsReportedOnceAndTheNextShowLoadsAgain) {
    AdsBuilder builder(*engine);
    ads->holdLoads = true;
    builder.Init();
    builder.Show("u1", "wheel");
    ads->FinishLoads(false);
    EXPECT_TRUE(ads->shown.empty());
    EXPECT_TRUE(builder.isFailed);
    EXPECT_TRUE(builder.isFailedToLoad());
    EXPECT_FALSE(builder.isFailedToLoad());
    Frames(5);
    EXPECT_FALSE(builder.isFailedToLoad());  // no retry behind the player's back

    ads->holdLoads = false;
    builder.Show("u1", "");
    ASSERT_EQ(ads->shown.size(), 1u);
    EXPECT_EQ(ads->shown[0], (AdVerification{"u1", ""}));
    EXPECT_FALSE(builder.isFailedToLoad());
}

}  // namespace
