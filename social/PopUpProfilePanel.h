#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/Friend.h"
#include "session/LobbyContext.h"

namespace services {
class LanguageLabel;
}
namespace voice {
class Participant;
}

// Another player's profile as a pop-up: from the friends list (the server's
// friend-profile reply, with no seat) or from a seat of the match (the seat's
// card). Offers to befriend, mute and report a seated player, and to answer a
// pending friend request of the friend-list entry it was asked for.
class PopUpProfilePanel : public ui::Panel {
  public:
    // What the pop-up shows of a player. Mask, frame and background are
    // indexes into their tables; level and experience count only when the
    // player shows the level, the rank only when it shows the rank.
    struct Shown {
        std::string name;
        std::int32_t nickQueue = 0;
        std::int32_t level = 0, exp = 0, levelExp = 0;
        std::uint8_t bestRole = 0;
        std::int16_t winRatio = 0;
        std::uint8_t rank = 0;
        std::uint8_t mask = 0, frame = 0, background = 0;
        std::uint8_t showRank = 0;
        std::string about;
    };

    // What only the match screen knows; the client fills it. Each entry is
    // optional: an empty one reads as no match.
    struct MatchSide {
        std::function<int()> ownSeat;                         // 255 before seating
        std::function<voice::Participant*(int)> participant;  // the seat's voice, or none
        std::function<void(int)> openReport;                  // the report form for a seat
    } match;

    explicit PopUpProfilePanel(const LobbyContext& lobby);

    // `ID`: the seat of the player in a match (0..254), or -1 off a match.
    void ShowProfile(int ID, const Shown& p);
    // The friends list asks for a friend's profile: the entry is remembered
    // for the reply (and its accept and deny), and the request goes out on
    // the lobby socket.
    void AskProfile(const Friend& f);
    void AcceptFriend();
    void DenyFriend();
    void AddPlayer();
    void MutePlayer();
    void ReportPlayer();
    void BlockPlayer() {}
    void ClosePanel();

    int playerID = -1;
    // The friend-list entry the pop-up was asked for, if any.
    std::optional<Friend> selected;

    ui::Image* imgBackGround = nullptr;
    ui::Image* imgMask = nullptr;
    ui::Image* imgFrame = nullptr;
    ui::Text* txtName = nullptr;
    services::LanguageLabel* lblLevel = nullptr;  // "Level" or "Rank"
    ui::Text* txtLevel = nullptr;
    ui::Image* imgRank = nullptr;
    ui::Image* sliderLevel = nullptr;
    ui::Text* txtBestRole = nullptr;
    ui::Text* txtWinRatio = nullptr;
    ui::Text* txtAbout = nullptr;
    ui::Button* btnAddPlayer = nullptr;
    ui::Button* btnMutePlayer = nullptr;
    ui::Image* imgMute = nullptr;
    ui::Button* btnReportPlayer = nullptr;
    ui::Button* btnAcceptFriend = nullptr;
    ui::Button* btnDenyFriend = nullptr;

  private:
    // A seat of the match (0..254) rather than a friend's profile.
    bool IsSeat() const { return playerID >= 0 && playerID <= 254; }
    voice::Participant* SeatParticipant() const;
    void ShowMute(bool muted);
    // The box with or without the row that answers a friend request.
    void FitBox(bool requestRow);
    // The friend-profile replies the lobby handler put in the lobby views.
    void TakeReplies();

    LobbyContext lobby_;
    ui::Image* box_ = nullptr;
    engine::TweenPtr levelFill_;
    std::uint64_t seenReplies_ = 0;
    // Profiles asked for and not answered yet, and the entry the last answer
    // was for (an entry chosen without AskProfile counts as asked until then).
    int pendingAsks_ = 0;
    std::optional<FTServerCore::Guid> answeredFor_;
};
