/*
 * Wires local play together: the game and the replays share one table on the match screen and one
 * shelf, and each match the game keeps is offered for watching.
 */
#include "local/LocalPlay.h"

#include "engine/Log.h"
#include "local/GamePanelTable.h"
#include "local/LocalGame.h"
#include "local/LocalReplay.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"

// The shelf's path is read through host_, which is initialised before it; the parameter `host` has
// been moved from by then.
LocalPlay::LocalPlay(std::unique_ptr<match::MatchHost> host)
    : host_(std::move(host)), shelf_(replay::Shelf::FolderBeside(host_->engine().prefs().Path())) {
    auto* panel = dynamic_cast<GamePanel*>(host_->ScreenOf(match::Screen::Match));
    if (panel == nullptr) {
        engine::Log("local play unavailable: no match screen");
        return;
    }
    table_ = std::make_unique<GamePanelTable>(*panel);
    game_ = std::make_unique<LocalGame>(*host_, *table_);
    table_->Connect(*game_);
    replay_ = std::make_unique<LocalReplay>(*host_, *table_, *game_, shelf_);
    game_->shelf = &shelf_;
    game_->recorded = [r = replay_.get()](const std::string& name) { r->Offer(name); };
    host_->AddLocalScreens(*game_);
}

LocalPlay::~LocalPlay() = default;
