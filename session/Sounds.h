#pragma once
#include <string>

#include "engine/Audio.h"

namespace ui {
class Node;
}

// The client's audio sources. audioSource is the music; interfaceAudio plays
// the interface's one-shots; gameAudio is the game-sound source the match
// screen plays through, and its mute is the "game sound off" setting.
class Sounds {
  public:
    explicit Sounds(engine::AudioBackend& backend);
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    // Plays `clip` once on the interface source unless the game sound is off.
    void PlayOneShot(const std::string& clip);
    // Gives every button of the subtree the interface click sound (for rows
    // and controls built after the screens were).
    void AttachClickSound(ui::Node& subtree);

    std::string audioBtnClick = "btnClick";
    std::string audioWheelOpen = "wheelOpen";
    std::string audioWheelClose = "wheelClose";
    engine::AudioSource audioSource;
    engine::AudioSource interfaceAudio;
    engine::AudioSource gameAudio;
};
