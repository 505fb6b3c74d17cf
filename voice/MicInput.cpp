/*
 * Turns recent microphone samples into the fill of an image. OnEnable starts the recording and
 * hooks FixedUpdate into the engine; each step takes a level from LevelMax and starts a tween
 * towards it in place of the previous one. OnDisable undoes both, while focus changes stop and
 * restart only the recording.
 */
#include "voice/MicInput.h"

#include <algorithm>
#include <vector>

#include "engine/Engine.h"

MicInput::MicInput(engine::Engine& engine, voice::MicrophoneSource& mic, ui::Image* slider)
    : micSlider(slider), engine_(engine), mic_(mic) {}

MicInput::~MicInput() {
    OnDisable();
    // Matches the owner that FixedUpdate sets on its tweens, so none outlives the meter.
    engine_.tweens().KillOwner(this);
}

void MicInput::InitMic() {
    // The chosen name is kept in recording_, so stopping and reading address the device that was
    // started even if the device field changes meanwhile.
    if (device.empty()) {
        auto devices = mic_.Devices();
        recording_ = devices.empty() ? std::string() : devices.front();
    } else {
        recording_ = device;
    }
    mic_.Start(recording_, true, kRecordSeconds, kFrequency);
    isInitialized = true;
}

void MicInput::StopMicrophone() {
    mic_.End(recording_);
}

void MicInput::OnEnable() {
    if (enabled_) return;
    enabled_ = true;
    InitMic();
    engine_.AddFixedUpdate(this, [this] { FixedUpdate(); });
}

void MicInput::OnDisable() {
    if (!enabled_) return;
    enabled_ = false;
    engine_.RemoveHooks(this);
    if (fill_) fill_->Kill();
    StopMicrophone();
}

void MicInput::OnApplicationFocus(bool focus) {
    if (focus) {
        if (!isInitialized) {
            InitMic();
            isInitialized = true;
        }
    } else {
        StopMicrophone();
        isInitialized = false;
    }
}

void MicInput::FixedUpdate() {
    if (micSlider == nullptr) return;
    // The newest level takes over from the one still moving.
    if (fill_) fill_->Kill();
    fill_ = engine_.tweens().Fill(*micSlider, LevelMax(), kFillSeconds);
    fill_->SetOwner(this);
}

float MicInput::LevelMax() {
    // The recording position of the default device (the one recorded).
    const int64_t position = mic_.GetPosition(recording_);
    // With a window of 128, position 130 gives start 1 and is read, while 129 gives 0 and yields
    // silence. The same happens just after the buffer wraps.
    const int64_t start = position - (sampleWindow + 1);
    if (start <= 0) return 0;
    std::vector<float> window(static_cast<size_t>(std::max(sampleWindow, 0)));
    if (!mic_.GetData(start, window)) return 0;
    float peak = 0;
    for (float s : window) peak = std::max(peak, s * s);
    // Squaring ignores the sign: a peak sample of -0.5 gives 0.25 and returns 2.5.
    return 10 * peak;
}
