#pragma once
#include "engine/Prefs.h"

namespace services {

// The music and sound switches as stored preferences: "isMusicOpen" and
// "isSoundOpen", "open" or "close", "open" when missing. The settings screen
// and the match's settings pop-up both switch them through here, and a
// switch is written to disk at once, so a client that dies keeps it.
struct SoundPrefs {
    static constexpr const char* kMusic = "isMusicOpen";
    static constexpr const char* kSound = "isSoundOpen";

    static bool MusicOpen(const engine::Prefs& p) { return Open(p, kMusic); }
    static bool SoundOpen(const engine::Prefs& p) { return Open(p, kSound); }
    static void SetMusicOpen(engine::Prefs& p, bool open) { Set(p, kMusic, open); }
    static void SetSoundOpen(engine::Prefs& p, bool open) { Set(p, kSound, open); }

  private:
    static bool Open(const engine::Prefs& p, const char* key) {
        return p.GetString(key, "open") != "close";
    }
    static void Set(engine::Prefs& p, const char* key, bool open) {
        p.SetString(key, open ? "open" : "close");
        p.Save();
    }
};

}  // namespace services
