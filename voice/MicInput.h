#pragma once
#include <string>

#include "engine/Tweens.h"
#include "engine/ui/Widgets.h"
#include "voice/MicrophoneSource.h"

namespace engine {
class Engine;
}

// A microphone level meter: while enabled it records from the microphone and
// every fixed step moves the fill of `micSlider` (over 0.25 s) to the loudness
// of the latest samples. The screen that shows it calls OnEnable/OnDisable as
// it is shown and hidden, and OnApplicationFocus when the window gains or
// loses focus.
class MicInput {
  public:
    static constexpr int kRecordSeconds = 999;
    static constexpr int kFrequency = 44100;
    static constexpr double kFillSeconds = 0.25;

    MicInput(engine::Engine& engine, voice::MicrophoneSource& mic, ui::Image* micSlider);
    ~MicInput();
    MicInput(const MicInput&) = delete;
    MicInput& operator=(const MicInput&) = delete;

    ui::Image* micSlider;
    std::string device;  // empty: the first device
    int sampleWindow = 128;
    bool isInitialized = false;

    void OnEnable();
    void OnDisable();
    void OnApplicationFocus(bool focus);
    void FixedUpdate();
    // Ten times the largest squared sample of the latest window, 0 before
    // the recording holds a whole window.
    float LevelMax();

  private:
    void InitMic();
    void StopMicrophone();

    engine::Engine& engine_;
    voice::MicrophoneSource& mic_;
    std::string recording_;  // the device being recorded
    bool enabled_ = false;
    engine::TweenPtr fill_;
};
