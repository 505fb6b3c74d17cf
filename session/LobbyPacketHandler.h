#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "net/FPacket.h"
#include "protocol/Friend.h"
#include "protocol/Lobby.h"
#include "protocol/Table.h"
#include "session/LobbyContext.h"

class MatchVoice;
class VoiceSession;
namespace economy {
class Items;
}

// Reads every FT_LOBBY message of the lobby server into the player profile,
// then shows the new values on every screen that shows them: the lobby's own
// screens, found by type through the navigator (a screen not registered is
// skipped), and the lobby views for the screens the lobby does not build.
// The friend
// replies of FT_FRIEND, from either server, land in the same places. Each
// message is read whole through its protocol definition before anything
// changes, so a message that ends early changes nothing: the table reports it
// dropped and the server link writes its one line.
class LobbyPacketHandler {
  public:
    // `items`: the catalogue the shop messages fill; `voice`: the match's
    // voice chat, which a new profile leaves.
    LobbyPacketHandler(const LobbyContext& lobby, const economy::Items& items, MatchVoice& voice)
        : lobby_(lobby), items_(items), voice_(voice) {}

    // One FT_LOBBY (FT_FRIEND) message with the cursor on its sub-code.
    // Sub-codes the client does not handle (LOBBY_PROFILESHOWRANK among them)
    // are ignored.
    protocol::Outcome Handle(FTServerCore::FPacket& p) { return LobbyTable().Dispatch(*this, p); }
    protocol::Outcome HandleFriend(FTServerCore::FPacket& p) {
        return FriendTable().Dispatch(*this, p);
    }
    static const protocol::Table<LobbyPacketHandler>& LobbyTable();
    static const protocol::Table<LobbyPacketHandler>& FriendTable();

    // The emote bar: loaded after every sign-in, saved when the player
    // changes it in the collection.
    void LoadEmotes();
    void SaveEmotes();

    // The voice chat a new profile signs out of; none: the match voice's.
    VoiceSession* voiceSession = nullptr;

    // The leaderboard lives on a screen above this folder: the client tells
    // the handler how to fill its rows (place 1 to 10; the player's own row).
    struct RankRows {
        std::function<void(int place, std::int32_t points, const std::string& name)> place;
        std::function<void(int place, std::int32_t points, const std::string& name)> own;
    } rankRows;

  private:
    template <typename M>
    static void Apply(LobbyPacketHandler& h, const M& m) {
        h.On(m);
    }
    template <typename... M>
    static void Register(protocol::Table<LobbyPacketHandler>& t) {
        (t.On<M>(&Apply<M>), ...);
    }

    // FT_LOBBY; each message's field layout stands beside its definition.
    void On(const protocol::lobby::MyInfo& m);
    void On(const protocol::lobby::CoinGem& m);
    void On(const protocol::lobby::Rank& m);
    void On(const protocol::lobby::Quest& m);
    void On(const protocol::lobby::Friends& m);
    void On(const protocol::lobby::ItemSelect& m);
    void On(const protocol::lobby::Collect& m);
    void On(const protocol::lobby::ChangeName& m);
    void On(const protocol::lobby::Link& m);
    void On(const protocol::lobby::Unlink& m);
    void On(const protocol::lobby::Gem& m);
    void On(const protocol::lobby::Coin& m);
    void On(const protocol::lobby::Exp& m);
    void On(const protocol::lobby::CultPass& m);
    void On(const protocol::lobby::Chalice& m);
    void On(const protocol::lobby::Social& m);
    void On(const protocol::lobby::Tutorial& m);
    void On(const protocol::lobby::ProfileAbout& m);
    void On(const protocol::lobby::DailyRewards& m);
    void On(const protocol::lobby::WheelRewards& m);
    void On(const protocol::lobby::Done& m);

    // FT_FRIEND
    void On(const protocol::friends::List& m);
    void On(const protocol::friends::Invite& m);
    void On(const protocol::friends::Add& m);
    void On(const protocol::friends::Profile& m);

    // The new friend list of LOBBY_FRIENDS and FRIEND_LIST.
    void ReplaceFriends(const std::vector<protocol::friends::Entry>& list);
    // The balances on the main menu, the bank and the shop.
    void ShowCoin();
    void ShowGem();
    void ShowLevel();
    void ShowProfile(std::uint8_t showRank);

    // The lobby's screen or pop-up of type T, or none while it is not built.
    template <typename T>
    T* Screen() const;

    LobbyContext lobby_;
    const economy::Items& items_;
    MatchVoice& voice_;
};
