/*
 * Wires local play together on the host's match screen; without that screen, table and game stay
 * null.
 */
#include "local/LocalPlay.h"

#include "engine/Log.h"
#include "local/GamePanelTable.h"
#include "local/LocalGame.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"

LocalPlay::LocalPlay(std::unique_ptr<match::MatchHost> host) : host_(std::move(host)) {
    auto* panel = dynamic_cast<GamePanel*>(host_->ScreenOf(match::Screen::Match));
    if (panel == nullptr) {
        engine::Log("local play unavailable: no match screen");
        return;
    }
    table_ = std::make_unique<GamePanelTable>(*panel);
    game_ = std::make_unique<LocalGame>(*host_, *table_);
    table_->Connect(*game_);
    host_->AddLocalScreens(*game_);
}

// Defined here because unique_ptr needs complete types to delete, and the header only
// forward-declares them.
LocalPlay::~LocalPlay() = default;
