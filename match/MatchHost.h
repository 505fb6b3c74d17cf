#pragma once
// Everything the match screen and local play need from the rest of the
// client, in one place. match/ and local/ see the client only through this;
// client/MatchHost.cpp is the one implementation, on the game manager.
#include <memory>
#include <string>
#include <vector>

#include "net/FPacket.h"

class LocalGame;
namespace engine {
class Engine;
class AudioSource;
}  // namespace engine
namespace services {
class LanguageManager;
}
namespace economy {
class ContentTables;
}
namespace ui {
class Node;
class Image;
class Panel;
}  // namespace ui
namespace voice {
class MicrophoneSource;
}

namespace match {

struct SeatCard;

// The full screens the match moves between, by their part in it.
enum class Screen {
    Match,         // the match screen
    Wheel,         // the role wheel
    LocalSeating,  // pass-and-play: seating a player
    LocalTurn,     // pass-and-play: whose turn it is
    LocalAction,   // pass-and-play: the role page
};

class MatchHost {
  public:
    virtual ~MatchHost() = default;

    // ---- what every screen stands on
    virtual engine::Engine& engine() const = 0;
    virtual services::LanguageManager& language() const = 0;
    virtual const economy::ContentTables& tables() const = 0;
    // The current language's texts.
    std::string GetText(const std::string& key) const;
    std::string GetText(const std::string& key, const std::vector<std::string>& par) const;

    // ---- connections
    // Sends on the game connection (a connection that is down drops it).
    virtual void SendGame(const FTServerCore::FPacket& p) = 0;
    virtual void DisconnectGame() = 0;
    virtual void DisconnectLobby() = 0;
    // Back to the lobby after a match: the connecting pop-up, a fresh
    // sign-in with the stored account, the menu music.
    virtual void ReturnToLobby() = 0;
    // The stored account's user id (the rewarded advertisement carries it).
    virtual std::string UserID() const = 0;

    // ---- screens
    // None when the client has not built that screen.
    virtual ui::Panel* ScreenOf(Screen which) const = 0;
    // Switches the full screen (none: no screen), sliding back when `back`.
    virtual void OpenPanel(ui::Panel* panel, bool back) = 0;
    virtual const ui::Panel* CurrentScreen() const = 0;
    // The lobby's main menu is on show (the back key belongs to it then).
    virtual bool LobbyShown() const = 0;
    // The scene's backdrop the match tints; none when there is no scene.
    virtual ui::Image* Background() const = 0;
    // The interface click sound on every button of a subtree built late.
    virtual void AttachClickSound(ui::Node& subtree) = 0;
    virtual void ShowNotice(const std::string& text) = 0;
    // Builds the pass-and-play screens for `game` as the client's screens.
    virtual void AddLocalScreens(LocalGame& game) = 0;
    // The profile of the player in `seat`, from the seat's card (its online
    // profile is there). A host without the profile pop-up shows nothing.
    virtual void OpenSeatProfile(int seat, const SeatCard& card) {
        (void)seat;
        (void)card;
    }

    // ---- sound
    // Once on the interface source, unless the game sound is off.
    virtual void PlayOneShot(const std::string& clip) = 0;
    // The menu music and the source the match plays its phase sounds on.
    virtual engine::AudioSource& MenuMusic() const = 0;
    virtual engine::AudioSource& MatchSound() const = 0;

    // ---- the device
    // The platform's microphone; none on a client without one.
    virtual voice::MicrophoneSource* Microphone() const = 0;
};

}  // namespace match
