#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "replay/Online.h"
#include "replay/Player.h"
#include "replay/Shelf.h"

namespace match {
class MatchHost;
}
namespace ui {
class Button;
class Node;
class ScrollList;
class Text;
}  // namespace ui
class GamePanel;
class GamePanelTable;
class LocalGame;

// Watching a kept match on the match screen itself: the seats as they stood
// after each step with every role face up, each pick shown as its mark on
// the seat it named (the night's too) and told by name under the central
// message, the step's announcements on the central message, and a bar of controls under the table:
// the previous phase, pause and play, the next phase, and the speed (x1, x4, x16). The play moves
// on the engine's clock, so tests and the headless driver watch it frame by frame. Leaving the
// match screen ends it. The chat of an online record comes into the chat log as the match
// reaches it, each line with the first step that starts at or after its time.
class LocalReplay {
  public:
    struct Row {
        std::string name;   // the record's file, for Watch
        std::string label;  // when it was played and by how many
    };

    LocalReplay(match::MatchHost& host, GamePanelTable& table, LocalGame& game,
                replay::Shelf& shelf);
    ~LocalReplay();
    LocalReplay(const LocalReplay&) = delete;
    LocalReplay& operator=(const LocalReplay&) = delete;

    // The kept records, newest first; a damaged one is left out (one log line).
    std::vector<Row> Rows() const;
    // Opens the record on the match screen, playing at x1. A record that is
    // damaged or of other rules gives a notice and nothing else.
    bool Watch(const std::string& name);
    bool Watching() const { return player_ != nullptr; }
    const replay::Player* Player() const { return player_.get(); }

    void TogglePause();
    void StepForward();
    void StepBack();
    void NextSpeed();
    // The match just kept (""): offered on the table until another begins.
    void Offer(const std::string& name);
    // Brings the records of the player's own online matches from `address`
    // (empty: nothing) onto the shelf, without waiting for them; the list
    // holds them once they are in, marked online.
    void FetchOnline(const std::string& address, const std::string& account,
                     const std::string& hash);

    ui::Node* replayBar = nullptr;
    ui::Button* btnReplayBack = nullptr;
    ui::Button* btnReplayPause = nullptr;
    ui::Button* btnReplayForward = nullptr;
    ui::Button* btnReplaySpeed = nullptr;
    ui::Text* replayLine = nullptr;
    // The table's chat of an online record, above the controls: the match
    // screen's own chat log belongs to the online bottom frame, which local
    // play hides. Shown only for a record that has chat.
    ui::ScrollList* replayChat = nullptr;
    ui::Text* replayChatLog = nullptr;
    ui::Button* btnWatchReplay = nullptr;

  private:
    void Update(double dt);
    void Stop();
    void Draw();
    void DrawBar();
    void DrawPresses();
    // Brings the chat log to the current frame: the lines up to it, after
    // emptying the log when the play went back.
    void DrawChat();
    std::string MessageText(const rules::Message& m) const;

    match::MatchHost& host_;
    GamePanelTable& table_;
    GamePanel& panel_;
    LocalGame& game_;
    replay::Shelf& shelf_;
    std::unique_ptr<replay::Player> player_;
    size_t phases_ = 0;
    // The record's chat in the order said, the frame each shows with, the
    // seats' names; how many lines the log holds and the frame it is up to.
    std::vector<replay::ChatLine> chat_;
    std::vector<size_t> chatFrame_;
    std::vector<std::string> nicks_;
    size_t chatShown_ = 0;
    size_t chatAt_ = 0;
    std::string offered_;
    replay::OnlineRecords online_;
};
