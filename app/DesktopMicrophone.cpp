/*
 * Records from an SDL capture device into a buffer that the game thread reads by position. Start
 * opens the device, sizes the buffer and only then lets SDL call Callback, which writes samples on
 * the audio thread. The mutex guards the buffer, the write position and the loop flag between the
 * two. The device names passed to the other calls are ignored, as one device is open at a time.
 */
#include "app/DesktopMicrophone.h"

#include <algorithm>
#include <cstring>

#include "engine/Log.h"

DesktopMicrophone::~DesktopMicrophone() {
    End("");
    if (initedAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool DesktopMicrophone::EnsureAudio() {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initedAudio_ = true;
    return true;
}

std::vector<std::string> DesktopMicrophone::Devices() {
    std::vector<std::string> out;
    if (!EnsureAudio()) return out;
    // SDL may return -1 when it cannot list devices; the loop then does not run and the list is
    // empty.
    const int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        out.emplace_back(name != nullptr ? name : "");
    }
    return out;
}

bool DesktopMicrophone::Start(const std::string& device, bool loop, int lengthSeconds,
                              int frequency) {
    End(device);
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &DesktopMicrophone::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    if (EnsureAudio())
        device_ =
            SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have, 0);
    // Still 0 when either the audio subsystem or the device failed to open, because End cleared it
    // above.
    if (device_ == 0) {
        if (!warned_)
            engine::Log("microphone: no capture device ({}): the level stays at 0", SDL_GetError());
        warned_ = true;
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Asking for 60 seconds gives 10, and 0 gives 1; at 48000 Hz ten seconds are 480000
        // samples.
        const int seconds = std::clamp(lengthSeconds, 1, kMaxLoopSeconds);
        buffer_.assign(static_cast<size_t>(seconds) * static_cast<size_t>(std::max(have.freq, 1)),
                       0.0f);
        position_ = 0;
        loop_ = loop;
    }
    // SDL opens devices paused, so no callback runs before the buffer is ready.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void DesktopMicrophone::End(const std::string&) {
    if (device_ == 0) return;
    // Must be called without mutex_: the callback takes that lock, and waiting for it while
    // holding the lock would never end.
    SDL_CloseAudioDevice(device_);  // waits for the callback to finish
    device_ = 0;
    std::lock_guard lock(mutex_);
    position_ = 0;
}

// Tells whether the device is open; a recording that does not loop still counts after its buffer
// is full.
bool DesktopMicrophone::IsRecording(const std::string&) {
    return device_ != 0;
}

int64_t DesktopMicrophone::GetPosition(const std::string&) {
    std::lock_guard lock(mutex_);
    return device_ != 0 ? position_ : 0;
}

bool DesktopMicrophone::GetData(int64_t offset, std::vector<float>& out) {
    std::lock_guard lock(mutex_);
    if (device_ == 0 || buffer_.empty()) return false;
    const auto n = static_cast<int64_t>(buffer_.size());
    // Wraps offsets on either side of the buffer. With n = 10, offset 12 reads index 2, and -3
    // gives -3 + 10 = 7. The caller chooses the number of samples through the size of `out`.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = buffer_[static_cast<size_t>(((offset + int64_t(i)) % n + n) % n)];
    return true;
}

int64_t DesktopMicrophone::LoopLength(const std::string&) {
    std::lock_guard lock(mutex_);
    return device_ != 0 ? static_cast<int64_t>(buffer_.size()) : 0;
}

void DesktopMicrophone::Callback(void* self, Uint8* stream, int len) {
    auto* mic = static_cast<DesktopMicrophone*>(self);
    const size_t count = static_cast<size_t>(len) / sizeof(float);
    std::lock_guard lock(mic->mutex_);
    if (mic->buffer_.empty()) return;
    const auto size = static_cast<int64_t>(mic->buffer_.size());
    for (size_t i = 0; i < count; ++i) {
        // The position may rest at the buffer's size until the next sample comes. A looping
        // recording then starts over; any other drops the rest and keeps what it has.
        if (mic->position_ >= size) {
            if (!mic->loop_) return;
            mic->position_ = 0;
        }
        float s;
        std::memcpy(&s, stream + i * sizeof(float), sizeof(float));
        mic->buffer_[static_cast<size_t>(mic->position_++)] = s;
    }
}
