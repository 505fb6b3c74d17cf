#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "net/FPacket.h"

class GameManager;
class VoiceSession;

// Reads every FT_LOBBY message of the lobby server into the player profile,
// then shows the new values on every screen that shows them (the screens the
// lobby does not build read them from the manager's lobbyViews). Each message
// is read whole before anything changes, so a message that ends early
// changes nothing; it throws FTServerCore::PacketError and the main loop
// drops it with a log line.
class LobbyPacketHandler {
  public:
    explicit LobbyPacketHandler(GameManager& gm) : gm_(gm) {}

    // One FT_LOBBY message with the cursor on its sub-code. Sub-codes the
    // client does not handle (LOBBY_PROFILESHOWRANK among them) are ignored.
    void Handle(FTServerCore::FPacket& p);

    // The emote bar: loaded after every sign-in, saved when the player
    // changes it in the collection.
    void LoadEmotes();
    void SaveEmotes();

    // The voice chat a new profile signs out of; none: the game manager's.
    VoiceSession* voiceSession = nullptr;

    // The leaderboard lives on a screen above this folder: the client tells
    // the handler how to fill its rows (place 1 to 10; the player's own row).
    struct RankRows {
        std::function<void(int place, std::int32_t points, const std::string& name)> place;
        std::function<void(int place, std::int32_t points, const std::string& name)> own;
    } rankRows;

  private:
    void MyInfo(FTServerCore::FPacket& p);
    void CoinGem(FTServerCore::FPacket& p);
    void Rank(FTServerCore::FPacket& p);
    void Quest(FTServerCore::FPacket& p);
    void Friends(FTServerCore::FPacket& p);
    void ItemSelect(FTServerCore::FPacket& p);
    void ChangeName(FTServerCore::FPacket& p);
    void Link(FTServerCore::FPacket& p);
    void Unlink(FTServerCore::FPacket& p);
    void Exp(FTServerCore::FPacket& p);
    void CultPass(FTServerCore::FPacket& p);
    void DailyRewards(FTServerCore::FPacket& p);
    void WheelRewards(FTServerCore::FPacket& p);
    void Done();

    // The balances on the main menu, the bank and the shop.
    void ShowCoin();
    void ShowGem();
    void ShowLevel();

    GameManager& gm_;
};
