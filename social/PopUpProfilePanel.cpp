/*
 * Shows a player's profile, either for a seat in the match or for a friend whose data comes from
 * the lobby. TakeReplies looks for friend replies each frame, turns down those nobody asked for
 * and passes the rest to ShowProfile with -1 in place of a seat. ShowProfile fills the widgets,
 * decides which buttons work and opens the pop-up. The button handlers later rely on what it
 * stored: seat actions use playerID, while friend answers use the selected friend.
 */
#include "social/PopUpProfilePanel.h"

#include <string>

#include "economy/tables/ContentTables.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "protocol/Friend.h"
#include "services/LanguageLabel.h"
#include "session/LobbyViews.h"
#include "session/PlayerProfile.h"
#include "session/PopUpLevelUpPanel.h"
#include "session/ServerLink.h"
#include "social/ProfileText.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"
#include "ui/Theme.h"
#include "voice/VoiceService.h"

namespace friends = protocol::friends;

namespace {
// The box grows downwards by one row while a friend request can be answered.
constexpr ui::Vec2 kBox{900, 1500};
constexpr float kRequestRow = 100;
// With the top edge here, the full box ends at 720 - 1500 = -780, and without the request row at
// -680.
constexpr float kBoxTop = 720;  // from the canvas centre
constexpr ui::Vec2 kCard{300, 440};
constexpr float kCardY = 440;
constexpr double kLevelSeconds = 1;
constexpr const char* kSoundOn = "SoundOn";
constexpr const char* kSoundOff = "SoundOff";
// A pending friend request from the player shown.
constexpr std::uint8_t kRequestStatus = 3;
}  // namespace

PopUpProfilePanel::PopUpProfilePanel(const LobbyContext& lobby)
    : ui::Panel("popUpProfilePanel", lobby.engine), lobby_(lobby) {
    const auto& th = ui::theme();
    auto& lang = lobby.language;
    ui::AddPopUpBackdrop(*this, th.popUp.dim);
    auto& box = ui::MakePanel(*this, "box", kBox);
    box.cornerRadius = th.radius.popUp;
    box_ = &box;

    imgBackGround = &box.Add<ui::Image>("imgBackGround");
    imgBackGround->size = kCard;
    imgBackGround->position = {0, kCardY};
    imgBackGround->preserveAspect = true;
    imgMask = &box.Add<ui::Image>("imgMask");
    imgMask->size = {220, 220};
    imgMask->position = {0, kCardY};
    imgMask->preserveAspect = true;
    imgFrame = &box.Add<ui::Image>("imgFrame");
    imgFrame->size = kCard;
    imgFrame->position = {0, kCardY};
    imgFrame->preserveAspect = true;

    txtName = &ui::MakeText(box, "txtName", th.font.playerName, {820, 80}, {0, 170});
    txtName->wrap = false;

    lblLevel =
        &ui::MakeLabel(box, "lblLevel", lang, "IDS_LEVEL", th.font.body, {300, 70}, {-220, 80});
    lblLevel->halign = ui::HAlign::Right;
    txtLevel = &ui::MakeText(box, "txtLevel", th.font.heading, {200, 90}, {40, 80});
    imgRank = &box.Add<ui::Image>("imgRank");
    imgRank->size = {110, 110};
    imgRank->position = {40, 80};
    imgRank->preserveAspect = true;
    auto& bar = box.Add<ui::Image>("levelBar");
    bar.position = {0, 0};
    bar.size = {600, 32};
    bar.color = th.color.barTrack;
    sliderLevel = &bar.Add<ui::Image>("sliderLevel");
    sliderLevel->stretch = true;
    sliderLevel->color = th.color.barLevel;
    sliderLevel->fillMethod = ui::FillMethod::Horizontal;
    sliderLevel->fillAmount = 0;

    // Makes one line of the profile, its caption on the left and its value on the right, and
    // returns the value's text for ShowProfile to fill.
    auto row = [&](const char* label, const char* key, const char* value, float y) {
        auto& l = ui::MakeLabel(box, label, lang, key, th.font.body, {380, 70}, {-200, y});
        l.halign = ui::HAlign::Left;
        auto& t = ui::MakeText(box, value, th.font.body, {380, 70}, {200, y});
        t.halign = ui::HAlign::Right;
        return &t;
    };
    txtBestRole = row("lblBestRole", "IDS_PROFILEBESTROLE", "txtBestRole", -80);
    txtWinRatio = row("lblWinRatio", "IDS_PROFILEWINRATIO", "txtWinRatio", -160);

    auto& aboutPlate = ui::MakePanel(box, "aboutPlate", {800, 230}, th.color.rowBackground);
    aboutPlate.position = {0, -330};
    aboutPlate.cornerRadius = th.radius.plate;
    txtAbout = &ui::MakeText(aboutPlate, "txtAbout", th.font.small, {760, 210});

    btnAddPlayer = &ui::MakeButton(box, "btnAddPlayer", lang, "IDS_PROFILEADDFRIEND", {-280, -540},
                                   {260, 110}, th.buttonDialog);
    btnAddPlayer->AddListener([this] { AddPlayer(); });
    btnMutePlayer = &ui::MakeButton(box, "btnMutePlayer", {0, -540}, {260, 110}, th.buttonDialog);
    imgMute = &btnMutePlayer->Add<ui::Image>("imgMute", kSoundOn);
    imgMute->size = {80, 80};
    imgMute->preserveAspect = true;
    btnMutePlayer->AddListener([this] { MutePlayer(); });
    btnReportPlayer = &ui::MakeButton(box, "btnReportPlayer", lang, "IDS_PROFILEREPORT",
                                      {280, -540}, {260, 110}, th.buttonDialogDanger);
    btnReportPlayer->AddListener([this] { ReportPlayer(); });

    btnAcceptFriend = &ui::MakeButton(box, "btnAcceptFriend", lang, "IDS_PROFILEACCEPT",
                                      {-200, -650}, {360, 110}, th.buttonDialog);
    btnAcceptFriend->AddListener([this] { AcceptFriend(); });
    btnDenyFriend = &ui::MakeButton(box, "btnDenyFriend", lang, "IDS_PROFILEDENY", {200, -650},
                                    {360, 110}, th.buttonDialogDanger);
    btnDenyFriend->AddListener([this] { DenyFriend(); });

    auto& close = ui::MakeTextButton(box, "btnClose", "X", {kBox.x / 2 - 80, kBox.y / 2 - 80},
                                     {110, 110}, th.buttonSmall);
    close.AddListener([this] { ClosePanel(); });
    lobby.engine.SetBackLayer(*this, [this] { ClosePanel(); });

    // Laid out above from the box's centre at its full height; held from its
    // top edge from here on, so that only the bottom moves when it grows.
    for (const auto& child : box.children()) {
        // Moves each child's origin from the box's centre to its top edge, 750 higher: the add
        // button goes from -540 to -1290 and the close button from 670 to -80. The loop has to
        // follow the last child added to the box, as one added later would keep its centre anchor.
        child->anchor = {0.5f, 1};
        child->position.y -= kBox.y / 2;
    }
    box.pivot = {0.5f, 1};
    box.position = {0, kBoxTop};
    FitBox(false);

    // The friend-profile reply arrives while the pop-up is closed, so it is
    // looked for every frame, after the main loop has dispatched the frame's
    // message.
    seenReplies_ = lobby.views.friendPopUps.profiles;
    lobby.engine.AddUpdate(this, [this](double) { TakeReplies(); });
    SetActive(false);
}

// Handles at most one reply per frame. The counter starts at the value it had when the panel was
// built, so replies from before then are not shown.
void PopUpProfilePanel::TakeReplies() {
    auto& v = lobby_.views.friendPopUps;
    if (v.profiles == seenReplies_) return;
    // Taken over before the checks, so that a refused reply is logged once and not again every
    // frame.
    seenReplies_ = v.profiles;
    if (!v.profile) return;
    // A reply passes if an AskProfile is still waiting, or if the selected friend is not the one
    // answered last. After two asks for one friend, two replies pass and bring the count to 0; a
    // third is then refused, because that friend's id is already in answeredFor_.
    const bool asked = pendingAsks_ > 0 || (selected && selected->ID != answeredFor_);
    if (!asked) {
        engine::Log("FRIEND_PROFILE refused: no profile was asked for");
        return;
    }
    // The count may already be 0 when the selected friend alone let the reply through, so it must
    // not be lowered blindly.
    if (pendingAsks_ > 0) --pendingAsks_;
    if (selected) answeredFor_ = selected->ID;
    const friends::Profile& m = *v.profile;
    Shown s;
    s.name = m.nick;
    s.nickQueue = m.nickQueue;
    s.level = m.level;
    s.exp = m.exp;
    s.levelExp = m.levelExp;
    s.bestRole = m.bestRole;
    s.winRatio = m.winRatio;
    s.rank = m.rank;
    s.mask = m.mask;
    s.frame = m.frame;
    s.background = m.background;
    s.showRank = m.showRank;
    s.about = m.about;
    ShowProfile(-1, s);
}

// The friend is selected and the ask counted before the packet leaves, so TakeReplies finds both
// when the reply comes.
void PopUpProfilePanel::AskProfile(const Friend& f) {
    selected = f;
    ++pendingAsks_;
    lobby_.link.SendLobby(protocol::Encode(friends::ProfileRequest{.id = f.ID}));
}

void PopUpProfilePanel::ShowProfile(int ID, const Shown& p) {
    const economy::ContentTables& t = lobby_.tables;
    playerID = ID;
    // The nick is clipped to kNickMax before MakeNickLong extends it; the final limit is 16 wider
    // so that the extension is not cut off again.
    txtName->text =
        profile::Literal(MakeNickLong(profile::Clip(p.name, profile::kNickMax), p.nickQueue),
                         profile::kNickMax + 16);

    // A lookup that finds nothing gives null, and that image is hidden instead of keeping the last
    // player's picture. Frame and background come from the same table but use different sprites of
    // their entry.
    const economy::Mask* mask = t.MaskAt(p.mask);
    const economy::Frame* frame = t.FrameAt(p.frame);
    const economy::Frame* bg = t.FrameAt(p.background);
    imgMask->sprite = mask ? mask->Texture : "";
    imgFrame->sprite = frame ? frame->FrameOut : "";
    imgBackGround->sprite = bg ? bg->FrameBack : "";
    imgMask->SetActive(mask != nullptr);
    imgFrame->SetActive(frame != nullptr);
    imgBackGround->SetActive(bg != nullptr);
    txtAbout->text = profile::Literal(p.about, profile::kAboutMax);

    // The rank badge and the level number share one spot, so each branch clears or hides the
    // other's widget.
    if (p.showRank != 0) {
        txtLevel->text.clear();
        const economy::Sprite* badge = t.RankAt(p.rank);
        imgRank->sprite = badge ? *badge : "";
        imgRank->SetActive(badge != nullptr);
        lblLevel->SetKey("IDS_RANKED");
    } else {
        txtLevel->text = std::to_string(p.level);
        imgRank->SetActive(false);
        lblLevel->SetKey("IDS_LEVEL");
    }
    // The pop-up can be filled again while the bar is still moving. The old tween has to stop
    // before the reset, or it would go on writing to the same bar as the new one.
    if (levelFill_) levelFill_->Kill();
    sliderLevel->fillAmount = 0;
    levelFill_ =
        Own(engine().tweens().Fill(*sliderLevel, LevelFill(p.exp, p.levelExp), kLevelSeconds));
    txtBestRole->text = profile::RoleText(p.bestRole);
    txtWinRatio->text = profile::WinRatioText(p.winRatio);

    bool request = false;
    if (IsSeat()) {
        // Without an ownSeat callback the own seat is taken as -1, so every seat counts as another
        // player's. On the player's own seat the add, mute and report buttons are disabled.
        const int own = match.ownSeat ? match.ownSeat() : -1;
        const bool other = ID != own;
        for (ui::Button* b : {btnAddPlayer, btnMutePlayer, btnReportPlayer})
            b->interactable = other;
        // A seat without a voice participant keeps the icon it had.
        if (const voice::Participant* part = SeatParticipant()) ShowMute(part->LocalMute());
    } else {
        for (ui::Button* b : {btnAddPlayer, btnMutePlayer, btnReportPlayer})
            b->interactable = false;
        // The answer buttons appear only if the selected friend has a pending request and the same
        // nick as the profile shown. The comparison uses the nick as received, not the clipped
        // text on the label.
        request = selected && selected->Nick == p.name && selected->Status == kRequestStatus;
    }
    btnAcceptFriend->SetActive(request);
    btnDenyFriend->SetActive(request);
    // Sized in the same step as the two buttons, since the extra row exists only for them.
    FitBox(request);

    SetActive(true);
}

// The height is 1500 with the request row and 1400 without it. The pivot is at the top edge, so
// only the bottom edge moves.
void PopUpProfilePanel::FitBox(bool requestRow) {
    box_->size.y = kBox.y - (requestRow ? 0 : kRequestRow);
}

// Null when no seat is shown, when the match has set no callback, or when the callback has nobody
// for that seat; callers must test for it.
voice::Participant* PopUpProfilePanel::SeatParticipant() const {
    if (!IsSeat() || !match.participant) return nullptr;
    return match.participant(playerID);
}

void PopUpProfilePanel::ShowMute(bool muted) {
    imgMute->sprite = muted ? kSoundOff : kSoundOn;
}

// Answers by the account id of the selected friend, as a friend's profile has no seat to name.
// With nobody selected it just closes.
void PopUpProfilePanel::AcceptFriend() {
    if (selected)
        lobby_.link.SendLobby(protocol::Encode(friends::AcceptRequest{.id = selected->ID}));
    ClosePanel();
}

// Refusing sends the same message as removing a friend.
void PopUpProfilePanel::DenyFriend() {
    if (selected)
        lobby_.link.SendLobby(protocol::Encode(friends::RemoveRequest{.id = selected->ID}));
    ClosePanel();
}

void PopUpProfilePanel::AddPlayer() {
    // The seat is sent as one byte, so the -1 of a friend's profile would turn into 255 without
    // this check.
    if (!IsSeat()) return;
    lobby_.link.SendGame(
        protocol::Encode(friends::AddRequest{.seat = static_cast<std::uint8_t>(playerID)}));
    // One request per showing: the server's notice says how it went.
    btnAddPlayer->interactable = false;
}

void PopUpProfilePanel::MutePlayer() {
    voice::Participant* part = SeatParticipant();
    if (part == nullptr) return;
    // The new state is worked out from the participant and not from the icon, which may be left
    // over from a seat shown earlier.
    const bool muted = !part->LocalMute();
    part->SetLocalMute(muted);
    ShowMute(muted);
}

void PopUpProfilePanel::ReportPlayer() {
    if (!IsSeat()) return;
    // The form is the match screen's, below every pop-up: this one makes way.
    ClosePanel();
    // ClosePanel leaves playerID alone, so the seat is still known here.
    if (match.openReport) match.openReport(playerID);
}

// The tween is stopped so that it does not go on filling a hidden bar. The selected friend and
// playerID keep their values until the next showing.
void PopUpProfilePanel::ClosePanel() {
    if (levelFill_) levelFill_->Kill();
    SetActive(false);
}
