#pragma once
#include "voice/VoiceService.h"

// The voice chat as the lobby needs it: whether the player has a voice
// sign-in, where it stands, and how to leave it. The voice chat manager
// implements it; until a match has signed the player in there is no sign-in
// at all, which is what NoVoiceSession reports.
class VoiceSession {
  public:
    virtual ~VoiceSession() = default;
    // False while there is no voice sign-in (nothing to leave).
    virtual bool HasLogin() const = 0;
    virtual voice::LoginState State() const = 0;
    // Logs out and restarts the service's client. Failures are the service's
    // own business: the caller goes on either way.
    virtual void LogoutAndRestart() = 0;
};

class NoVoiceSession : public VoiceSession {
  public:
    bool HasLogin() const override { return false; }
    voice::LoginState State() const override { return voice::LoginState::LoggedOut; }
    void LogoutAndRestart() override {}
};
