// The match host on the game manager: match/ and local/ see the rest of the
// client only through it, and the manager hands one to each object it builds.
#include "client/MatchHost.h"

#include "client/GameManager.h"
#include "local/LocalGame.h"
#include "local/LocalGameCustomizePlayer.h"
#include "local/LocalGamePlayerAction.h"
#include "local/LocalGamePlayerTurn.h"
#include "local/LocalPlay.h"
#include "match/MatchHost.h"
#include "match/MatchView.h"
#include "services/LanguageManager.h"
#include "session/MainPanel.h"
#include "session/PopUpConPanel.h"
#include "social/PopUpProfilePanel.h"
#include "ui/PopUpNoticePanel.h"

namespace match {

namespace {

// Holds only a reference and reads the manager's members at each call, so it sees screens and
// connections created after it was. The manager must outlive every host made on it.
class GameManagerHost final : public MatchHost {
  public:
    explicit GameManagerHost(GameManager& gm) : gm_(gm) {}

    engine::Engine& engine() const override { return gm_.engine(); }
    services::LanguageManager& language() const override { return gm_.language(); }
    const economy::ContentTables& tables() const override { return gm_.tables; }

    void SendGame(const FTServerCore::FPacket& p) override { gm_.link.SendGame(p); }
    // The game connection may not exist, in which case there is nothing to close and the call does
    // nothing. DisconnectLobby follows the same rule.
    void DisconnectGame() override {
        if (gm_.link.ServerGame) gm_.link.ServerGame->Disconnect();
    }
    void DisconnectLobby() override {
        if (gm_.link.ServerLobby) gm_.link.ServerLobby->Disconnect();
    }
    // Signs in again with the saved account. The connecting pop-up goes up first, and SignIn in
    // client/Login.cpp hides it when the reply is handled. The source started last is the one
    // MenuMusic returns.
    void ReturnToLobby() override {
        std::string id, hash;
        gm_.account.LoadID(id, hash);
        if (gm_.popUpConPanel != nullptr) gm_.popUpConPanel->SetActive(true);
        gm_.Login(id, hash);
        gm_.sounds.audioSource.Play();
    }
    std::string UserID() const override {
        std::string id, hash;
        gm_.account.LoadID(id, hash);
        return id;
    }

    // The match and wheel screens are looked up in the navigator by type. The three local ones
    // come from the manager's pointers, which stay null until AddLocalScreens has run, so callers
    // must be ready for null.
    ui::Panel* ScreenOf(Screen which) const override {
        switch (which) {
            case Screen::Match:
                return gm_.navigator.Panel<GamePanel>();
            case Screen::Wheel:
                return gm_.navigator.Panel<WheelPanel>();
            case Screen::LocalSeating:
                return gm_.localCustomizePlayerPanel;
            case Screen::LocalTurn:
                return gm_.localPlayerTurn;
            case Screen::LocalAction:
                return gm_.localPlayerAction;
        }
        // Reached only by a value outside the cases above. Without a default label, the compiler
        // can warn when a new Screen value is left out of the switch.
        return nullptr;
    }
    void OpenPanel(ui::Panel* panel, bool back) override { gm_.navigator.OpenPanel(panel, back); }
    const ui::Panel* CurrentScreen() const override { return gm_.navigator.curPanel; }
    bool LobbyShown() const override {
        return gm_.mainPanel != nullptr && gm_.mainPanel->ActiveInTree();
    }
    ui::Image* Background() const override { return gm_.BackGround; }
    void AttachClickSound(ui::Node& subtree) override { gm_.sounds.AttachClickSound(subtree); }
    void ShowNotice(const std::string& text) override {
        if (gm_.popUpNoticePanel != nullptr) gm_.popUpNoticePanel->Notice(text);
    }
    // AddScreen builds these without registering them in the navigator, so the pointers kept here
    // are how ScreenOf finds them. Another call would build three more screens and point at those
    // instead.
    void AddLocalScreens(LocalGame& game) override {
        gm_.localCustomizePlayerPanel = &gm_.AddScreen<LocalGameCustomizePlayer>(game);
        gm_.localPlayerTurn = &gm_.AddScreen<LocalGamePlayerTurn>(game);
        gm_.localPlayerAction = &gm_.AddScreen<LocalGamePlayerAction>(game);
    }

    void OpenSeatProfile(int seat, const SeatCard& card) override {
        PopUpProfilePanel* pop = gm_.navigator.Find<PopUpProfilePanel>();
        // Without a registered pop-up, or for a seat whose card carries no profile, the request is
        // dropped silently.
        if (pop == nullptr || !card.profile) return;
        const SeatProfile& p = *card.profile;
        PopUpProfilePanel::Shown s;
        // Nick, nick queue and mask come from the card itself, the remaining fields from the
        // profile attached to it.
        s.name = card.nick;
        s.nickQueue = card.nickQueue;
        s.level = p.level;
        s.exp = p.exp;
        s.levelExp = p.levelExp;
        s.bestRole = p.bestRole;
        s.winRatio = p.winRatio;
        s.rank = p.rank;
        s.mask = card.mask;
        s.frame = p.frame;
        s.background = p.background;
        s.showRank = p.showRank;
        s.about = p.about;
        pop->ShowProfile(seat, s);
    }

    void PlayOneShot(const std::string& clip) override { gm_.sounds.PlayOneShot(clip); }
    engine::AudioSource& MenuMusic() const override { return gm_.sounds.audioSource; }
    engine::AudioSource& MatchSound() const override { return gm_.sounds.gameAudio; }

    // A borrowed pointer: the client options keep ownership, so the caller must not delete it, and
    // it is null when the options hold no microphone.
    voice::MicrophoneSource* Microphone() const override { return gm_.options().microphone.get(); }

  private:
    GameManager& gm_;
};

}  // namespace

// The host class is local to this file, so this is the way to get one. Each call makes a separate
// host that the caller owns.
std::unique_ptr<MatchHost> HostOn(GameManager& gm) {
    return std::make_unique<GameManagerHost>(gm);
}

}  // namespace match

// Entering local play from the game-mode screen.
void GameManager::StartLocalGame() {
    // Does nothing until local play has been built and has a game. The call goes to the game's own
    // method of the same name, so this is not recursion.
    if (localPlay && localPlay->game()) localPlay->game()->StartLocalGame();
}
