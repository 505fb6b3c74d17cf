#pragma once
#include <memory>

#include "replay/Shelf.h"

class GamePanelTable;
class LocalGame;
class LocalReplay;
namespace match {
class MatchHost;
}

// Everything local play adds to the client: the engine, its table on the
// match screen, and the seating, turn and role screens (built as the game
// manager's localCustomizePlayerPanel, localPlayerTurn and localPlayerAction).
// The game manager owns one, built after the match screen.
class LocalPlay {
  public:
    explicit LocalPlay(std::unique_ptr<match::MatchHost> host);
    ~LocalPlay();
    LocalPlay(const LocalPlay&) = delete;
    LocalPlay& operator=(const LocalPlay&) = delete;

    // None when the client has no match screen to play on.
    LocalGame* game() const { return game_.get(); }
    GamePanelTable* table() const { return table_.get(); }
    // Watching kept matches on the same table; none without a match screen.
    LocalReplay* replays() const { return replay_.get(); }
    // The kept matches: `replays/` beside the preferences, in memory without them.
    replay::Shelf& shelf() { return shelf_; }

  private:
    // Declared first: the table and the game use it until they are gone.
    std::unique_ptr<match::MatchHost> host_;
    std::unique_ptr<GamePanelTable> table_;
    std::unique_ptr<LocalGame> game_;
    replay::Shelf shelf_;
    std::unique_ptr<LocalReplay> replay_;
};
