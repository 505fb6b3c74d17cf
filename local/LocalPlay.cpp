#include "local/LocalPlay.h"

#include "engine/Log.h"
#include "local/GamePanelTable.h"
#include "local/LocalGame.h"
#include "local/LocalGameCustomizePlayer.h"
#include "local/LocalGamePlayerAction.h"
#include "local/LocalGamePlayerTurn.h"
#include "match/GamePanel.h"
#include "session/GameManager.h"

LocalPlay::LocalPlay(GameManager& gm) {
    auto* panel = dynamic_cast<GamePanel*>(gm.gamePanel);
    if (panel == nullptr) {
        engine::Log("local play unavailable: no match screen");
        return;
    }
    table_ = std::make_unique<GamePanelTable>(gm, *panel);
    game_ = std::make_unique<LocalGame>(gm, *table_);
    table_->Connect(*game_);
    gm.localCustomizePlayerPanel = &gm.AddScreen<LocalGameCustomizePlayer>(gm, *game_);
    gm.localPlayerTurn = &gm.AddScreen<LocalGamePlayerTurn>(gm, *game_);
    gm.localPlayerAction = &gm.AddScreen<LocalGamePlayerAction>(gm, *game_);
}

LocalPlay::~LocalPlay() = default;

// Entering local play from the game-mode screen.
void GameManager::StartLocalGame() {
    if (localPlay && localPlay->game()) localPlay->game()->StartLocalGame();
}
