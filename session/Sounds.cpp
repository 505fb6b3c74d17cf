/*
 * Plays interface sounds on their own source but lets the game source's mute silence them.
 */
#include "session/Sounds.h"

#include "engine/ui/Widgets.h"

namespace {
constexpr float kClickVolume = 0.7f;
}  // namespace

Sounds::Sounds(engine::AudioBackend& backend)
    : audioSource(backend), interfaceAudio(backend), gameAudio(backend) {}

Sounds::~Sounds() = default;

void Sounds::PlayOneShot(const std::string& clip) {
    if (gameAudio.Mute()) return;
    interfaceAudio.PlayOneShot(clip);
}

void Sounds::AttachClickSound(ui::Node& subtree) {
    subtree.Visit([this](ui::Node& n) {
        if (auto* b = dynamic_cast<ui::Button*>(&n)) {
            b->AddListener([this] {
                // The mute is read at each click, so changing the setting needs no new listeners.
                interfaceAudio.PlayOneShot(audioBtnClick, gameAudio.Mute() ? 0.0f : kClickVolume);
            });
        }
    });
}
