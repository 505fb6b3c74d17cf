#include "match/PlayerFrame.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "economy/tables/ContentTables.h"
#include "match/ChatLog.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"

namespace Define = FTServerCore::Define;

namespace {
constexpr double kTurnHalf = 0.1;
constexpr double kSpeakerFade = 0.1;
constexpr double kColorStrip = 3.0;
const std::string kModeratorMark = "\xE2\x97\x8F";  // ●
const ui::Color kDemonRed = ui::theme().color.demonMark;
// The plate behind the name; a light one while the name shows a camp or the
// demon in its own colour, which would not read on the dark one.
const ui::Color kPlate = ui::Color::FromBytes(14, 12, 20, 235);
const ui::Color kPlateLight = ui::Color::FromBytes(245, 242, 250);
// An empty seat: a flat face a shade darker than a seated one, with a small
// hourglass where the mask would be.
const ui::Color kEmptyFace = ui::Color::FromBytes(32, 29, 42);
const ui::Color kEmptyMark = ui::Color::FromBytes(120, 114, 138);
// The lovers' mark: a heart drawn as shapes on a dark plate rimmed in rose,
// found by its shape as much as by its colour.
const ui::Color kLoveRose = ui::Color::FromBytes(240, 80, 130);
// The evil camp's red darkened for the light plate: the camp's own red reads
// there at under 4:1, this one at 5:1. The blue reads as it is.
const ui::Color kRedOnLight = ui::Color::FromBytes(200, 32, 34);

// The seat's layout, in the seat's own units (the table scales it).
constexpr ui::Vec2 kMaskCentre{0, 40};
constexpr ui::Vec2 kMaskSize{150, 150};
// The role card on the back, with its name under it in letters a phone
// reads; both clear of the name plate.
constexpr ui::Vec2 kRoleCentre{0, 66};
constexpr ui::Vec2 kRoleSize{210, 136};
constexpr ui::Vec2 kRolePlateCentre{0, -16};
constexpr ui::Vec2 kRolePlate{236, 38};
constexpr float kNameY = -62;
constexpr ui::Vec2 kPlateSize{246, 50};
constexpr float kBadge = 40;
constexpr float kStripY = -93;
constexpr float kActionY = -132;
constexpr float kActionH = 62;
constexpr float kVoteFont = 21;
constexpr float kActionFont = 28, kActionFloor = 18;
// The leader's seat: a gold ring inside the seat's edge and the crown on a
// dark plate rimmed in gold, so the leader is found at a glance and by shape,
// not by colour alone.
const ui::Color kLeaderGold = ui::Color::FromBytes(240, 190, 50);
constexpr float kRing = 6;
constexpr ui::Vec2 kLeaderTabCentre{0, 140};
constexpr ui::Vec2 kLeaderTab{96, 50};
constexpr float kLeaderMark = 44;
constexpr ui::Vec2 kLoveCentre{-95, 140};
constexpr float kLoveTab = 48;
constexpr float kHeartSquare = 17;  // the heart: a square turned 45 degrees under two discs

// Characters of a UTF-8 text, and its first n of them.
size_t Chars(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
std::string Head(const std::string& s, size_t n) {
    size_t i = 0;
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n-- == 0) break;
    return s.substr(0, i);
}

// The text and size at which `text` fits one line of `width`: the largest
// size up to `top`, no smaller than `floor`, and at the floor the text cut
// with an ellipsis. Measured at a bold glyph's average width.
std::pair<std::string, float> FitLine(const std::string& text, float top, float floor,
                                      float width) {
    // Of the size, per character: the widest average of the table's bold
    // letters and digits, so a name of wide ones still fits.
    constexpr float kBoldAdvance = 0.72f;
    const size_t chars = Chars(text);
    if (chars == 0) return {text, top};
    const float fit = width / (kBoldAdvance * static_cast<float>(chars));
    if (fit >= floor) return {text, std::min(top, fit)};
    const auto room = static_cast<size_t>(width / (kBoldAdvance * floor));
    return {Head(text, room > 1 ? room - 1 : 0) + "\xE2\x80\xA6", floor};  // …
}

// A card's name is the table's upper-case key: shown as a word.
std::string RoleWord(std::string name) {
    for (size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

ui::Color ToColor(Define::Rgba c) {
    return ui::Color::FromBytes(c.r, c.g, c.b, c.a);
}

// Adds a child and places it relative to its parent. Later siblings lie over earlier ones, so the
// order of the calls in the constructor is also the stacking order.
template <typename T>
T& Part(ui::Node& parent, const char* name, ui::Vec2 pos, ui::Vec2 size) {
    auto& n = parent.Add<T>(name);
    n.position = pos;
    n.size = size;
    return n;
}
}  // namespace

PlayerFrame::PlayerFrame(std::string name, engine::Engine& engine,
                         const economy::ContentTables& tables, GamePanel* owner, int seat)
    : ui::Node(std::move(name)), engine_(engine), tables_(tables), owner_(owner), seat_(seat) {
    size = {kSeatSize.x, kSeatSize.y};
    FrontSide = &Part<ui::Image>(*this, "FrontSide", {0, 0}, size);
    FrontSide->color = ui::theme().color.seatFront;
    btnFront = &Part<ui::Button>(*this, "btnFront", {0, 0}, size);
    btnFront->color = ui::theme().color.invisible;
    btnFront->AddListener([this] { FrontClick(true); });
    frameBG = &Part<ui::Image>(*this, "frameBG", kMaskCentre, {170, 170});
    MaskArea3D = &Part<ui::Image>(*this, "MaskArea3D", kMaskCentre, kMaskSize);
    MaskArea3D->preserveAspect = true;
    EmoteArea = &Part<ui::Image>(*this, "EmoteArea", kMaskCentre, kMaskSize);
    EmoteArea->preserveAspect = true;
    EmoteArea->SetActive(false);
    frameOut = &Part<ui::Image>(*this, "frameOut", kMaskCentre, {178, 178});
    leaderMark = &Part<ui::Node>(*this, "leaderMark", {0, 0}, size);
    const float edgeX = size.x / 2 - kRing / 2, edgeY = size.y / 2 - kRing / 2;
    for (const auto& [pos, side] : {std::pair<ui::Vec2, ui::Vec2>{{0, edgeY}, {size.x, kRing}},
                                    {{0, -edgeY}, {size.x, kRing}},
                                    {{-edgeX, 0}, {kRing, size.y}},
                                    {{edgeX, 0}, {kRing, size.y}}})
        Part<ui::Image>(*leaderMark, "ring", pos, side).color = kLeaderGold;
    Part<ui::Image>(*leaderMark, "tabRim", kLeaderTabCentre, kLeaderTab).color = kLeaderGold;
    Part<ui::Image>(*leaderMark, "tab", kLeaderTabCentre, {kLeaderTab.x - 8, kLeaderTab.y - 8})
        .color = kPlate;
    leaderMark->SetActive(false);
    MidFlag = &Part<ui::Image>(*this, "MidFlag", kLeaderTabCentre, {kLeaderMark, kLeaderMark});
    MidFlag->preserveAspect = true;
    LeftFlag = &Part<ui::Image>(*this, "LeftFlag", kLoveCentre, {kLoveTab, kLoveTab});
    LeftFlag->color = kLoveRose;
    LeftFlag->cornerRadius = 8;
    Part<ui::Image>(*LeftFlag, "tab", {0, 0}, {kLoveTab - 8, kLoveTab - 8}).color = kPlate;
    {
        // Two discs on the upper edges of a turned square: the heart's width
        // is 1.71 squares, its height 1.56, centred on the tab.
        const float half = kHeartSquare * 0.3536f, lift = -kHeartSquare * 0.07f;
        auto& point = Part<ui::Image>(*LeftFlag, "heart", {0, lift}, {kHeartSquare, kHeartSquare});
        point.rotation = 45;
        point.color = kLoveRose;
        for (float side : {-1.0f, 1.0f}) {
            auto& lobe = Part<ui::Image>(*LeftFlag, side < 0 ? "lobeL" : "lobeR",
                                         {side * half, lift + half}, {kHeartSquare, kHeartSquare});
            lobe.cornerRadius = kHeartSquare / 2;
            lobe.color = kLoveRose;
        }
    }
    RightFlag = &Part<ui::Image>(*this, "RightFlag", {95, 140}, {48, 48});
    RightFlag->preserveAspect = true;
    speaker = &Part<ui::Image>(*this, "speaker", {95, 80}, {40, 40});
    speaker->sprite = "imgSpeaker";
    speaker->color.a = 0;
    // The marks of the votes on this seat run down the side that faces the
    // middle of the table, clear of the mask, the name and the buttons; each
    // is the voter's colour with the voter's number, so it reads without the
    // colour too.
    const float inner = seat % 2 == 0 ? 1.0f : -1.0f;
    auto& votes = Part<ui::Node>(*this, "Votes", {inner * kVoteColumnX, 0},
                                 {kVoteMark, kVoteStep * kVoteSlots});
    for (int i = 0; i < kVoteSlots; ++i) {
        auto& v = Part<ui::Image>(votes, ("Vote" + std::to_string(i)).c_str(),
                                  {0, kVoteTop - kVoteStep * static_cast<float>(i)},
                                  {kVoteMark, kVoteMark});
        auto& number = Part<ui::Text>(v, "txtVoter", {0, 0}, {kVoteMark, kVoteMark});
        number.fontSize = kVoteFont;
        number.bold = true;
        number.wrap = false;
        v.SetActive(false);
        Votes[static_cast<size_t>(i)] = &v;
    }
    // A dead or disconnected player's shade darkens the front; the name
    // plate lies above it and stays readable.
    FrameDCDie = &Part<ui::Image>(*this, "FrameDCDie", {0, 0}, size);
    FrameDCDie->color = ui::theme().color.seatShade;
    imgDC = &Part<ui::Image>(*this, "imgDC", kMaskCentre, {80, 80});
    imgDC->sprite = "imgDC";
    EmptyMid = &Part<ui::Node>(*this, "EmptyMid", kMaskCentre, {100, 100});
    Empty = &Part<ui::Image>(*this, "Empty", {0, 0}, size);
    Empty->color = kEmptyFace;
    emptyMark = &Part<ui::Image>(*Empty, "emptyMark", kMaskCentre, {84, 84});
    emptyMark->sprite = "imgEmptySeat";
    emptyMark->preserveAspect = true;
    emptyMark->color = kEmptyMark;
    EmptyAdd = &Part<ui::Button>(*this, "EmptyAdd", kMaskCentre, {120, 120});
    EmptyAdd->sprite = "imgAddPlayer";
    EmptyAdd->AddListener([this] { Action_NewPlayer(); });
    btnProfile = &Part<ui::Button>(*this, "btnProfile", {-95, 80}, {50, 50});
    btnProfile->sprite = "imgProfile";
    btnProfile->AddListener([this] { ProfileClick(); });

    BackSide = &Part<ui::Image>(*this, "BackSide", {0, 0}, size);
    BackSide->color = ui::theme().color.seatBack;
    BackSide->raycastTarget = true;
    // The role card keeps above the name plate, so a turned seat still
    // shows whose role it is.
    roleCard = &Part<ui::Image>(*BackSide, "roleCard", kRoleCentre, kRoleSize);
    roleCard->preserveAspect = true;
    // A dead player's card is shaded as the front is; its role still reads.
    backShade = &Part<ui::Image>(*BackSide, "backShade", {0, 0}, size);
    backShade->color = ui::theme().color.seatShade;
    rolePlate = &Part<ui::Image>(*BackSide, "rolePlate", kRolePlateCentre, kRolePlate);
    rolePlate->color = kPlate;
    txtRole = &Part<ui::Text>(*rolePlate, "txtRole", {0, 0}, {kRolePlate.x - 8, kRolePlate.y});
    txtRole->fontSize = kRoleFont;
    txtRole->bold = true;
    txtRole->wrap = false;
    txtRole->color = ui::theme().color.textOnDark;
    rolePlate->SetActive(false);
    btnBack = &Part<ui::Button>(*BackSide, "btnBack", {0, 0}, size);
    btnBack->color = ui::theme().color.invisible;
    btnBack->AddListener([this] { BackClick(true); });
    BackSide->SetActive(false);

    // The name lies over both sides: on a plate so every seat colour reads,
    // behind the seat's number in its colour.
    namePlate = &Part<ui::Image>(*this, "namePlate", {0, kNameY}, kPlateSize);
    namePlate->color = kPlate;
    seatBadge = &Part<ui::Image>(*this, "seatBadge", {-kPlateSize.x / 2 + kBadge / 2 + 4, kNameY},
                                 {kBadge, kBadge});
    txtSeat = &Part<ui::Text>(*seatBadge, "txtSeat", {0, 0}, {kBadge, kBadge});
    txtSeat->text = std::to_string(seat + 1);
    txtSeat->fontSize = kVoteFont;
    txtSeat->bold = true;
    // The seat's number and colour are the seat's own, seated or not.
    if (auto c = Define::SeatColor(seat)) seatBadge->color = ToColor(*c);
    txtSeat->color = InkOn(seatBadge->color);
    txtName = &Part<ui::Text>(*this, "txtName", {kBadge / 2 + 2, kNameY},
                              {kPlateSize.x - kBadge - 12, kPlateSize.y});
    txtName->fontSize = kNameFont;
    txtName->bold = true;
    txtName->wrap = false;
    imgPlayerColor = &Part<ui::Image>(*this, "imgPlayerColor", {0, kStripY}, {kPlateSize.x, 8});

    // The action buttons lie over both sides (a turned card still votes),
    // below the name.
    btnAction0 = &Part<ui::Button>(*this, "btnAction0", {0, kActionY}, {236, kActionH});
    btnAction0->color = ui::theme().color.actionPrimary;
    txtAction0 = &Part<ui::Text>(*btnAction0, "txtAction0", {0, 0}, {226, kActionH - 6});
    btnAction0->AddListener([this] { Action0_Click(); });
    btnTwo = &Part<ui::Node>(*this, "btnTwo", {0, kActionY}, {240, kActionH});
    btnAction1 = &Part<ui::Button>(*btnTwo, "btnAction1", {-61, 0}, {116, kActionH});
    btnAction1->color = ui::theme().color.actionPrimary;
    txtAction1 = &Part<ui::Text>(*btnAction1, "txtAction1", {0, 0}, {110, kActionH - 6});
    btnAction1->AddListener([this] { Action1_Click(); });
    btnAction2 = &Part<ui::Button>(*btnTwo, "btnAction2", {61, 0}, {116, kActionH});
    btnAction2->color = ui::theme().color.actionAlternative;
    txtAction2 = &Part<ui::Text>(*btnAction2, "txtAction2", {0, 0}, {110, kActionH - 6});
    btnAction2->AddListener([this] { Action2_Click(); });
    for (ui::Text* t : {txtAction0, txtAction1, txtAction2}) {
        t->fontSize = kActionFont;
        t->bold = true;
        t->wrap = false;
    }
    HideActions();
    ResetState(false);
}

// A tie goes to the dark ink.
ui::Color PlayerFrame::InkOn(ui::Color back) {
    // Whichever of the two reads better, measured as the contrast test measures.
    const ui::Color dark = ui::Color::FromBytes(10, 10, 14),
                    light = ui::Color::FromBytes(255, 255, 255);
    return ui::Contrast(dark, back) >= ui::Contrast(light, back) ? dark : light;
}

PlayerFrame::~PlayerFrame() {
    // The tweens started by this class capture the seat or drive its parts and are tagged with
    // SetOwner(this). Stopping them here keeps a callback from running on a destroyed seat; a new
    // tween needs the same tag.
    engine_.tweens().KillOwner(this);
    engine_.routines().CancelOwner(this);
}

void PlayerFrame::SetActionLabel(int button, const std::string& text) {
    ui::Text* labels[] = {txtAction0, txtAction1, txtAction2};
    if (button < 0 || button > 2) return;
    ui::Text& label = *labels[button];
    // A label is never cut: it shrinks further than a name does.
    const auto [shown, font] = FitLine(text, kActionFont, kActionFloor, label.size.x);
    const bool fits = shown == text;
    label.text = text;
    label.fontSize = font;
    // One too long even then takes two lines of the floor's size.
    label.wrap = !fits;
}

// btnAction1 and btnAction2 sit inside btnTwo, and all three are switched off, so showing the pair
// again means activating the holder as well as the buttons.
void PlayerFrame::HideActions() {
    btnAction0->SetActive(false);
    btnAction1->SetActive(false);
    btnAction2->SetActive(false);
    btnTwo->SetActive(false);
}

ui::Vec2 PlayerFrame::WorldCentre() const {
    const ui::Rect r = WorldRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// ---------------------------------------------------------------- filling

void PlayerFrame::ResetState(bool offline) {
    // Set first because OpenFrame, at the end of the reset, reads it to decide whether the empty
    // seat offers the add button.
    isOffline = offline;
    if (!isFront) BackClick(false);
    isShowedLocalActionPage = false;
    isConnected = false;
    nickQueue = 0;
    ShowRank = 0;
    playerID = -1;
    isDead = true;
    BackClass = -1;
    // Cleared before KillPlayer below, which draws the tomb from LastTomb.
    LastMask = LastFrame = LastBG = LastTomb = 0;
    About.clear();
    ChangeName("Waiting", 0, false);
    ShowVote(false);
    HideVote();
    ShowLove(false);
    // Must follow ShowVote(false): on a leader's seat that call leaves the middle flag visible
    // with the plain crown, and this one hides it.
    ShowLeader(false);
    ShowDemon(false);
    KillPlayer(true);
    ShowColor(false);
    HideRole();
    HideSide();
    // Runs after KillPlayer(true) and removes the shade that call put up, so an empty seat counts
    // as dead but is not darkened. It also leaves isConnected true, whatever was assigned above.
    Disconnected(false);
    // Has to come after KillPlayer(true), since ShowTomb activates the mask area to draw the tomb.
    HideMask();
    ShowFrame(0, 0);
    HideGift();
    FadeSpeaker(0);
    OpenFrame(false);
}

void PlayerFrame::ChangeName(const std::string& name, int32_t nickqueue, bool isModerator) {
    plainName_ = name;
    // The plate holds one line; the chat and the messages take the whole name.
    const auto [shown, font] = FitLine(isModerator ? kModeratorMark + name + kModeratorMark : name,
                                       kNameFont, kNameFloor, txtName->size.x);
    txtName->text = shown;
    txtName->fontSize = font;
    ShowNameInk(ui::theme().color.textOnDark, false);
    nickQueue = nickqueue;
}

// A number without a seat colour leaves playerColor as it was but is still stored as playerID.
// ShowCard passes the seat's own index, so for a player seated that way playerID equals seat_.
void PlayerFrame::ChangeColor(int color) {
    if (auto c = Define::SeatColor(color)) playerColor = ToColor(*c);
    playerID = color;
    seatBadge->color = playerColor;
    txtSeat->color = InkOn(playerColor);
}

void PlayerFrame::ShowNameInk(ui::Color ink, bool lightPlate) {
    txtName->color = ink;
    namePlate->color = lightPlate ? kPlateLight : kPlate;
}

void PlayerFrame::OpenFrame(bool open) {
    if (!isFront) BackClick(false);
    Empty->SetActive(!open);
    // Opaque, so nothing of an earlier player shows through an empty seat.
    Empty->color = kEmptyFace;
    // The add marker belongs to an empty seat: a seated player's seat never offers it.
    EmptyAdd->SetActive(isOffline && !open);
    // The add marker takes the hourglass's place.
    emptyMark->SetActive(!EmptyAdd->active());
    // There is no profile behind an empty seat or a local player: the button
    // would sit over the waiting overlay and answer a tap with nothing.
    btnProfile->SetActive(open && !isOffline);
    imgPlayerColor->SetActive(open);
}

void PlayerFrame::ShowColor(bool state) {
    // The target colour is read when the tween starts, so ChangeColor has to come before this
    // call; a later change does not reach the running fade.
    engine_.tweens()
        .ColorTo(*imgPlayerColor, state ? playerColor : ui::theme().color.seatStrip, kColorStrip)
        ->SetOwner(this);
}

void PlayerFrame::KillPlayer(bool state) {
    isDead = state;
    backShade->SetActive(state);
    if (state) {
        ShowTomb();
        FadeSpeaker(0);
        FrameDCDie->SetActive(true);
    } else {
        ShowMask3D(LastMask);
        ShowFrame(LastFrame, LastBG);
        FrameDCDie->SetActive(!isConnected);
    }
}

void PlayerFrame::Disconnected(bool v) {
    isConnected = !v;
    FadeSpeaker(0);
    // Written from the connection alone, without looking at isDead. Where both states are set, the
    // later of Disconnected and KillPlayer decides the shade.
    FrameDCDie->SetActive(!isConnected);
    imgDC->SetActive(!isConnected);
    EmptyMid->SetActive(isConnected);
}

void PlayerFrame::ShowLeader(bool state) {
    isLeader = state;
    leaderMark->SetActive(state);
    MidFlag->sprite = imgLeader;
    MidFlag->SetActive(state);
}

// On the leader's seat, false brings back the plain crown instead of hiding the flag; elsewhere
// the flag is there for the tick alone.
void PlayerFrame::ShowVote(bool state) {
    if (isLeader) {
        MidFlag->sprite = state ? imgLeaderVoteTick : imgLeader;
        MidFlag->SetActive(true);
    } else {
        MidFlag->sprite = imgVoteTick;
        MidFlag->SetActive(state);
    }
}

// Sets leader and vote together, so the result does not depend on the order of two calls as with
// ShowLeader and ShowVote. When neither holds, the sprite is left alone because the flag is
// hidden.
void PlayerFrame::ShowMidFlag(bool leader, bool voted) {
    isLeader = leader;
    leaderMark->SetActive(leader);
    if (leader)
        MidFlag->sprite = voted ? imgLeaderVoteTick : imgLeader;
    else if (voted)
        MidFlag->sprite = imgVoteTick;
    MidFlag->SetActive(leader || voted);
}

void PlayerFrame::ShowVote(int voter) {
    auto c = Define::SeatColor(voter);
    // A voter without a seat colour is skipped without using up a slot, and votes past the tenth
    // are dropped, which keeps LastVote a valid index into Votes.
    if (!c || LastVote >= kVoteSlots) return;
    ui::Image* mark = Votes[LastVote];
    mark->color = ToColor(*c);
    // The cast relies on the constructor having created txtVoter as a ui::Text under each mark.
    if (auto* number = static_cast<ui::Text*>(mark->Find("txtVoter"))) {
        // Seats count from 0 in code and from 1 on screen: voter 3 is shown as 4, matching the
        // number on that seat's badge.
        number->text = std::to_string(voter + 1);
        number->color = InkOn(mark->color);
    }
    mark->SetActive(true);
    ++LastVote;
}

void PlayerFrame::HideVote() {
    LastVote = 0;
    for (ui::Image* v : Votes) v->SetActive(false);
}

void PlayerFrame::ShowLove(bool state) {
    LeftFlag->SetActive(state);
}

void PlayerFrame::ShowCardFace(const std::string& sprite, const std::string& name) {
    roleCard->sprite = sprite;
    txtRole->text = name;
    rolePlate->SetActive(!name.empty());
}

void PlayerFrame::ShowCampCard(bool good) {
    const char* key = good ? "IDS_CAMPCOSMOS" : "IDS_CAMPCHAOS";
    std::string name = owner_ != nullptr ? owner_->host().GetText(key) : "";
    if (name.empty() || name == key) name = good ? "Cosmos" : "Chaos";
    ShowCardFace(good ? tables_.ImgRoleCosmos : tables_.ImgRoleChaos, name);
}

void PlayerFrame::ShowDemon(bool state) {
    if (state) {
        ShowNameInk(kDemonRed, true);
        // Any number up to 3 selects the Chaos picture. If a role is already known, ShowSide keeps
        // that role's card and just turns the seat.
        ShowSide(1);
    } else {
        ShowNameInk(ui::theme().color.textOnDark, false);
        // Forgets the role and resets the picture but does not turn the card back to its front.
        HideRole();
    }
}

void PlayerFrame::ShowRole(int role) {
    const economy::RoleCard* card = tables_.RoleCardAt(role);
    if (card == nullptr) return;
    BackClass = role;
    ShowCardFace(card->RoleCardImage, RoleWord(card->RoleName));
    if (isFront) TurnTo(false, false);
}

void PlayerFrame::ShowSide(int role) {
    if (BackClass == -1) ShowCampCard(role > 3);
    if (isFront) TurnTo(false, false);
}

void PlayerFrame::HideRole() {
    BackClass = -1;
    HideSide();
}

void PlayerFrame::HideSide() {
    if (const economy::RoleCard* card = tables_.RoleCardAt(0))
        ShowCardFace(card->RoleCardImage, "");
}

void PlayerFrame::ShowMask3D(int num) {
    MaskArea3D->SetActive(true);
    if (const economy::Mask* m = tables_.MaskAt(num)) MaskArea3D->sprite = m->Texture;
}

// Draws into the same image as the mask, so the mask's number survives only in LastMask.
void PlayerFrame::ShowTomb() {
    MaskArea3D->SetActive(true);
    if (const economy::Tomb* t = tables_.TombAt(LastTomb)) MaskArea3D->sprite = t->Texture;
}

// Both numbers index the same table but use different pictures of the entry: the background comes
// from bgNum's FrameBack, the rim from frameNum's FrameOut. Swapped arguments would still compile.
void PlayerFrame::ShowFrame(int frameNum, int bgNum) {
    if (const economy::Frame* bg = tables_.FrameAt(bgNum)) frameBG->sprite = bg->FrameBack;
    if (const economy::Frame* fr = tables_.FrameAt(frameNum)) frameOut->sprite = fr->FrameOut;
}

void PlayerFrame::HideMask() {
    MaskArea3D->SetActive(false);
}

void PlayerFrame::HideGift() {
    RightFlag->SetActive(false);
}

void PlayerFrame::ShowGift(int num) {
    // 255 stands for no gift. It leaves the flag as it is rather than hiding it; Draw calls
    // HideGift for that.
    if (num == 255) return;
    const economy::Gift* g = tables_.GiftAt(num);
    if (g == nullptr) return;
    RightFlag->sprite = g->texture;
    RightFlag->SetActive(true);
}

// The flight is a temporary image on the game panel, not on the seat, so it can cross the table.
// The real flag gets its picture while hidden and is switched on when the move ends.
void PlayerFrame::ShowGift(int num, PlayerFrame& sender) {
    const economy::Gift* g = tables_.GiftAt(num);
    if (g == nullptr || owner_ == nullptr) return;
    // The flag shows the gift when the flight lands, not at the next drawing.
    shown_.gift = static_cast<uint8_t>(num);
    RightFlag->SetActive(false);
    RightFlag->sprite = g->texture;
    // Positions on the match screen, anchored at its top centre.
    const ui::Rect screen = owner_->WorldRect();
    // World y grows upwards, so the top edge is y + h. On a screen at the origin measuring 1920 by
    // 1080 this is (960, 1080), and a seat centred at (300, 700) becomes (-660, -380).
    const ui::Vec2 top{screen.x + screen.w / 2, screen.y + screen.h};
    const ui::Vec2 from = sender.WorldCentre();
    const ui::Vec2 to = WorldCentre();
    vec1 = {from.x - top.x, from.y - top.y};
    vec2 = {to.x - top.x, to.y - top.y};

    auto& flying = owner_->Add<ui::Image>("GiftFlight", g->texture);
    // Must match the top-centre point the two positions were measured from, or the flight would
    // start and land in the wrong place.
    flying.anchor = {0.5f, 1};
    flying.position = vec1;
    flying.size = RightFlag->size;
    flying.preserveAspect = true;
    flying.SetActive(true);
    auto& tw = engine_.tweens();
    auto seq = tw.NewSequence();
    seq->Append(tw.Scale(flying, {3, 3}, 0.5))
        ->AppendInterval(0.5)
        ->Append(tw.Scale(flying, {1, 1}, 0.5));
    seq->SetOwner(this);
    ui::Node* copy = &flying;
    GamePanel* screenPanel = owner_;
    tw.Move(flying, vec2, 1.0)
        ->SetEase(engine::Ease::Linear)
        ->SetOwner(this)
        ->OnComplete([this, copy, screenPanel] {
            screenPanel->RemoveChild(copy);
            RightFlag->SetActive(true);
        });
}

void PlayerFrame::ShowEmote(int pack, int index) {
    // Needs a visible mask to stand in for, so an empty seat shows no emote. The mask is hidden
    // for the 3 seconds of the run (0.5 growing, 2 held, 0.5 shrinking) and the closing callback
    // brings it back.
    if (!MaskArea3D->active()) return;
    const economy::Emote* e = tables_.EmoteAt(pack, index);
    if (e == nullptr) return;
    MaskArea3D->SetActive(false);
    EmoteArea->sprite = e->EmoteImg;
    EmoteArea->scale = {0, 0};
    EmoteArea->SetActive(true);
    auto& tw = engine_.tweens();
    auto seq = tw.NewSequence();
    seq->Append(tw.Scale(*EmoteArea, {1, 1}, 0.5))
        ->AppendInterval(2.0)
        ->Append(tw.Scale(*EmoteArea, {0, 0}, 0.5))
        ->AppendCallback([this] {
            EmoteArea->SetActive(false);
            MaskArea3D->SetActive(true);
        });
    seq->SetOwner(this);
}

void PlayerFrame::Speaking(bool state) {
    FadeSpeaker(state ? 1.0f : 0.0f);
}

void PlayerFrame::FadeSpeaker(float to) {
    engine_.tweens().Alpha(*speaker, to, kSpeakerFade)->SetOwner(this);
}

std::string PlayerFrame::GetName(bool withColor) const {
    // The two forms differ on an empty seat: the plain one returns the "Waiting" text set by
    // ResetState, the coloured one an empty string.
    if (!withColor) return plainName_;
    if (playerID == -1) return "";
    // As the messages write it, on the dark plate and chat: lifted where too dark.
    return "<color=" +
           match::ChatLog::ReadableOnPanel(Define::ColorHexFromColor(
               playerColor.r, playerColor.g, playerColor.b, playerColor.a)) +
           ">" + plainName_ + "</color>";
}

void PlayerFrame::LocalShowSide(bool state) {
    ForceBackClick();
    if (state) {
        const bool good = BackClass > 3;
        ShowNameInk(good ? ToColor(Define::BlueTeam) : kRedOnLight, true);
        ShowCampCard(good);
    } else {
        ShowNameInk(ui::theme().color.textOnDark, false);
        HideSide();
    }
}

void PlayerFrame::LocalShowRole() {
    if (const economy::RoleCard* card = tables_.RoleCardAt(BackClass))
        ShowCardFace(card->RoleCardImage, RoleWord(card->RoleName));
}

// ---------------------------------------------------------------- the card

// The card turns about its vertical axis: its width shrinks to nothing (90
// degrees), the sides swap, and it widens again.
void PlayerFrame::TurnTo(bool front, bool playSound) {
    // Changes before the animation starts, so code that tests isFront sees the side the card is
    // heading for, not the one still visible.
    isFront = front;
    if (playSound && owner_ != nullptr) owner_->host().PlayOneShot(audioTurnCard);
    // The previous turn is finished first; otherwise two sequences would drive scale.x at the same
    // time and swap the sides against each other.
    if (turnTween_) turnTween_->Complete();
    auto& tw = engine_.tweens();
    auto seq = tw.NewSequence();
    // The sides swap in the callback at zero width, where the change can't be seen.
    seq->Append(
           tw.Value(scale.x, 0.0, kTurnHalf, [this](double v) { scale.x = static_cast<float>(v); }))
        ->AppendCallback([this, front] {
            FrontSide->SetActive(front);
            BackSide->SetActive(!front);
        })
        ->Append(
            tw.Value(0.0, 1.0, kTurnHalf, [this](double v) { scale.x = static_cast<float>(v); }));
    seq->SetOwner(this);
    turnTween_ = seq;
}

void PlayerFrame::FrontClick(bool playSound) {
    // While a gift is selected, a tap on the front gives it to this seat instead of turning the
    // card. The selection is cleared before sending, so one selection gives one gift.
    if (owner_ != nullptr && owner_->selectedGift != -1) {
        const int gift = owner_->selectedGift;
        owner_->selectedGift = -1;
        owner_->SendGift(seat_, gift);
        return;
    }
    TurnTo(false, playSound);
}

void PlayerFrame::BackClick(bool playSound) {
    TurnTo(true, playSound);
}

// Named after the tap it imitates: a click on the front, so it leaves the back showing.
// ForceBackClick is its mirror image and leaves the front showing.
void PlayerFrame::ForceFrontClick() {
    // The running turn is dropped and both sides and the width are set by hand; without resetting
    // scale.x a card stopped halfway would stay narrow.
    if (turnTween_) turnTween_->Kill();
    isFront = false;
    scale.x = 1;
    FrontSide->SetActive(false);
    BackSide->SetActive(true);
}

void PlayerFrame::ForceBackClick() {
    if (turnTween_) turnTween_->Kill();
    isFront = true;
    scale.x = 1;
    FrontSide->SetActive(true);
    BackSide->SetActive(false);
}

void PlayerFrame::ProfileClick() {
    if (isOffline || playerID == -1 || owner_ == nullptr) return;
    if (owner_->links.openProfile)
        owner_->links.openProfile(*this);
    else
        owner_->OpenSeatProfile(seat_);
}

void PlayerFrame::Action0_Click() {
    if (owner_) owner_->SeatAction0(seat_);
}
void PlayerFrame::Action1_Click() {
    if (owner_) owner_->SeatAction1(seat_);
}
void PlayerFrame::Action2_Click() {
    if (owner_) owner_->SeatAction2(seat_);
}
void PlayerFrame::ActionSkip_Click() {
    if (owner_) owner_->SeatActionSkip(seat_);
}

void PlayerFrame::Draw(const match::SeatValue& v) {
    // Handled before the other comparisons because seating or clearing redraws several things at
    // once and updates shown_ to match, so the checks below act only on what is still different.
    if (v.seating != shown_.seating) {
        if (v.taken) {
            // The card draws the name, the mask, death and, from a profile,
            // the connection and the gift; the marks stay as they were.
            ShowCard(v.card);
            // ShowCard has already drawn this state, so noting it here keeps the checks below from
            // drawing it again.
            shown_.dead = v.card.dead;
            if (const auto& p = v.card.profile) {
                shown_.disconnected = !p->connected;
                // ShowGift ignores 255, so in that case the old gift stays noted. With gift 3
                // shown and 255 in the new value, the comparison further down still differs and
                // hides the flag.
                if (p->gift != 255) shown_.gift = p->gift;
            }
        } else {
            ResetState(v.local);
            // The reveal counters outlive the reset. Were they blanked along with the rest, they
            // could differ from the incoming ones and play an old reveal again on the emptied
            // seat.
            const uint32_t reveals = shown_.reveals, localReveals = shown_.localReveals;
            shown_ = match::SeatValue{};
            shown_.reveals = reveals;
            shown_.localReveals = localReveals;
        }
        shown_.taken = v.taken;
        shown_.local = v.local;
        shown_.card = v.card;
        shown_.seating = v.seating;
    }
    if (v.disconnected != shown_.disconnected) Disconnected(v.disconnected);
    if (v.dead != shown_.dead) KillPlayer(v.dead);
    if (v.leader != shown_.leader || v.voted != shown_.voted) ShowMidFlag(v.leader, v.voted);
    // True if the new list starts with the one already drawn. From {2, 5} to {2, 5, 7} only 7 is
    // added; {2, 7} clears the column and redraws it from the first vote. The size test comes
    // first so that std::equal can't read past the shorter new list.
    const bool votesGrew =
        v.votesOn.size() >= shown_.votesOn.size() &&
        std::equal(shown_.votesOn.begin(), shown_.votesOn.end(), v.votesOn.begin());
    if (!votesGrew) HideVote();
    for (size_t i = votesGrew ? shown_.votesOn.size() : 0; i < v.votesOn.size(); ++i)
        ShowVote(static_cast<int>(v.votesOn[i]));
    if (v.lover != shown_.lover) ShowLove(v.lover);
    if (v.demon != shown_.demon) ShowDemon(v.demon);
    // Compares a counter rather than the role, so revealing the same role again still counts as a
    // new reveal. A role takes precedence over a side.
    if (v.reveals != shown_.reveals) {
        // A side revealed after the role turns the card the same way.
        if (v.role != -1)
            ShowRole(v.role);
        else if (v.side != -1)
            ShowSide(v.side);
    }
    if (v.localReveals != shown_.localReveals) {
        const match::LocalReveal& r = v.localReveal;
        // The steps of a local reveal build on each other: store the role, derive the side from
        // it, lay the role's picture over the side's, then turn the card. A role of -1 keeps the
        // one already known.
        if (r.role != -1) BackClass = r.role;
        LocalShowSide(r.camp);
        if (r.picture) LocalShowRole();
        if (r.back) FrontClick(false);
    }
    if (v.gift != shown_.gift) {
        if (v.gift == 255)
            HideGift();
        else
            ShowGift(v.gift);
    }
    shown_ = v;
}

// A card without a profile changes just the name, colour, mask and death; the connection, frame,
// background, tomb and statistics keep their earlier values.
void PlayerFrame::ShowCard(const match::SeatCard& card) {
    const match::SeatProfile* p = card.profile ? &*card.profile : nullptr;
    ChangeName(card.nick, card.nickQueue, card.moderator);
    ChangeColor(seat_);
    // Goes before KillPlayer, because it sets the shade from the connection alone and would
    // otherwise lift it from a dead player.
    if (p != nullptr) Disconnected(!p->connected);
    // The picture numbers are stored before KillPlayer, which draws from them: the mask and frame
    // for a living player, the tomb for a dead one.
    LastMask = card.mask;
    if (p != nullptr) {
        LastFrame = p->frame;
        LastBG = p->background;
        LastTomb = p->tomb;
    }
    KillPlayer(card.dead);
    if (p != nullptr) {
        ChangeLevel(p->level);
        ChangeExperience(p->exp, p->levelExp);
        ChangeRank(p->rank);
        ChangeBestRole(p->bestRole);
        ChangeWinRatio(p->winRatio);
        ShowGift(p->gift);
        ShowRank = p->showRank;
        About = p->about;
    }
    OpenFrame(true);
}

void PlayerFrame::Action_NewPlayer() {
    if (owner_ == nullptr) return;
    match::MatchHost& host = owner_->host();
    // Nothing happens if the host has no local seating screen.
    if (ui::Panel* seating = host.ScreenOf(match::Screen::LocalSeating))
        host.OpenPanel(seating, false);
}
