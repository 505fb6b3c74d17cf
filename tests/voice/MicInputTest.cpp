#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "voice/MicInput.h"

namespace {

struct MicFixture : ::testing::Test {
    engine::Engine engine;
    voice::FakeMicrophone mic;
    ui::Image& slider = engine.canvas().Add<ui::Image>("micSlider");
    MicInput meter{engine, mic, &slider};
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame(1.0 / 60.0);
    }
};

using MicLevel = MicFixture;
using MicLifecycle = MicFixture;

}  // namespace

TEST_F(MicLevel, PeakOfTheWindowBeforeThePositionTimesTen) {
    mic.samples.assign(1000, 0.0f);
    mic.recording = true;
    // The window is the 128 samples starting 129 before the position.
    mic.samples[500 - 129] = 0.5f;  // first sample of the window
    mic.samples[500 - 2] = -0.25f;  // last sample of the window
    mic.samples[500 - 1] = 0.9f;    // just after it: not read
    mic.samples[500 - 130] = 0.9f;  // just before it: not read
    mic.position = 500;
    EXPECT_FLOAT_EQ(meter.LevelMax(), 10 * 0.25f);
    mic.samples[500 - 129] = 0;
    EXPECT_FLOAT_EQ(meter.LevelMax(), 10 * 0.0625f);

    // Not beyond 129 samples into the buffer: silence.
    for (int64_t pos : {0, 128, 129}) {
        mic.position = pos;
        EXPECT_EQ(meter.LevelMax(), 0) << pos;
    }
    mic.position = 130;
    mic.samples[1] = 1.0f;
    EXPECT_FLOAT_EQ(meter.LevelMax(), 10);
}

TEST_F(MicLifecycle, RecordsWhileEnabledAndFollowsTheFocus) {
    mic.samples.assign(1000, 0.0f);
    mic.samples[300] = 0.2f;
    mic.position = 400;
    meter.OnEnable();
    EXPECT_TRUE(mic.recording);
    EXPECT_EQ(mic.startedDevice, "Test microphone");  // none configured: the first
    EXPECT_TRUE(meter.isInitialized);
    Frames(60);  // each fixed step restarts a 0.25 s fill towards the level
    EXPECT_NEAR(slider.fillAmount, 10 * 0.04f, 0.01);

    meter.OnApplicationFocus(false);
    EXPECT_FALSE(mic.recording);
    EXPECT_FALSE(meter.isInitialized);
    Frames(60);
    EXPECT_NEAR(slider.fillAmount, 0, 0.01);
    meter.OnApplicationFocus(true);
    EXPECT_TRUE(mic.recording);
    EXPECT_EQ(mic.starts, 2);
    meter.OnApplicationFocus(true);  // already initialised: no second start
    EXPECT_EQ(mic.starts, 2);

    meter.OnDisable();
    EXPECT_FALSE(mic.recording);
    slider.fillAmount = 0.5f;
    Frames(30);
    EXPECT_EQ(slider.fillAmount, 0.5f);  // no longer updated
}

TEST_F(MicLifecycle, NoCaptureDeviceMeansLevelZero) {
    mic.devices.clear();
    meter.OnEnable();
    EXPECT_FALSE(mic.recording);
    Frames(60);
    EXPECT_NEAR(slider.fillAmount, 0, 0.01);
}
