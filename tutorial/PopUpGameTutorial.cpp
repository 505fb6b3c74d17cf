/*
 * Draws the guiding overlay of the tutorial: a scroll with text, pictures, demonstration controls
 * and a pointer that shows where to tap. Everything is built once and hidden; the table then
 * drives it step by step through Show and the methods that put up single controls. Taps go back to
 * the table, which decides what follows. Each moving part keeps a handle to its tween, which is
 * killed before a new one starts. Stop cancels whatever is pending and restores the starting
 * state.
 */
#include "tutorial/PopUpGameTutorial.h"

#include <algorithm>
#include <cctype>

#include "economy/tables/ContentTables.h"
#include "engine/Engine.h"
#include "match/PlayerFrame.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "tutorial/TutorialGamePanel.h"
#include "ui/Factories.h"
#include "ui/Theme.h"

namespace {
// The scroll: a light parchment with dark ink, drawn as a plain face so it
// reads before any art exists.
const ui::Color kParchment = ui::Color::FromBytes(242, 230, 200);
const ui::Color kInk = ui::Color::FromBytes(52, 36, 20);
const ui::Color kPointer = ui::Color::FromBytes(255, 205, 60);
const ui::Color kPointerRim = ui::Color::FromBytes(20, 16, 10);
const ui::Color kChatLog = ui::Color::FromBytes(28, 24, 36);
const ui::Color kInputFace = ui::Color::FromBytes(62, 57, 80);

constexpr double kSize = 0.5, kSizeDelay = 0.2;  // every change of the scroll's size
constexpr double kSkipDelay = 1.25;              // from the scroll open to the hint
// Below the table's top row of controls, above the picture.
constexpr ui::Vec2 kScrollAt{0, 600};
constexpr ui::Vec2 kRoleShown{0, 300}, kRoleHidden{0, -500};
constexpr ui::Vec2 kCardsShown{0, -350}, kCardsHidden{0, 350};
constexpr ui::Vec2 kPointerOffset{20, -55};

// The table's layout as the tutorial table draws it (two columns of five at
// 0.8 of their size, the table's middle 150 units above the canvas centre):
// a seat's action button in the overlay's centred units.
constexpr float kTableScale = 0.8f;
constexpr float kTableY = 150;
// Seats run left, right, then down a row, so i / 2 is the row. Seat 0 gives {-400, 574}: 150 +
// (662 - 132) * 0.8. Seat 3 is in the right column of row 1 and gives {400, 309.2}.
ui::Vec2 SeatAction(int i) {
    const float x = (i % 2 == 0) ? -500.0f : 500.0f;
    const float y = 662.0f - 331.0f * static_cast<float>(i / 2);
    return {x * kTableScale, kTableY + (y - 132) * kTableScale};
}

// The chat box, small and over the keyboard.
constexpr ui::Vec2 kMiniChat{826, 405};
constexpr float kCanvasHalfH = engine::kCanvasHeight / 2;

ui::Vec2 Times(ui::Vec2 a, ui::Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}
}  // namespace

PopUpGameTutorial::PopUpGameTutorial(engine::Engine& engine, services::LanguageManager& lang,
                                     const economy::ContentTables& tables, TutorialGamePanel& table)
    : ui::Panel("popUpGameTutorial", engine), lang_(lang), tables_(tables), table_(table) {
    // Picture i of the step tables: 0 the general one (a card's back), then
    // the roles in the order the roles tutorial meets them.
    for (int role : {0, 1, 2, 3, 5, 4, 6, 8, 7, 9, 0}) {
        // Indices differ from role numbers where the order is swapped: picture 4 is role 5 and
        // picture 8 is role 7. Both ends, 0 and 10, are the general picture. A missing card still
        // adds an empty name, so the later indices do not shift.
        const economy::RoleCard* card = tables.RoleCardAt(role);
        imgRoles.push_back(card != nullptr ? card->RoleCardImage : std::string());
    }
    Build();
}

void PopUpGameTutorial::Build() {
    stretch = true;
    const auto& t = ui::theme();
    btnContinue = &Add<ui::Button>("btnContinue");
    btnContinue->stretch = true;
    btnContinue->color = t.color.invisible;
    // The button covers the whole overlay, so it stays off until Skippable turns it on; otherwise
    // a tap anywhere would skip the step at once.
    btnContinue->interactable = false;
    btnContinue->AddListener([this] { table_.Skip(); });

    cardsPage = &Add<ui::Node>("cardsPage");
    cardsPage->size = {1000, 560};
    cardsPage->position = kCardsHidden;
    ui::MakePanel(*cardsPage, "face", cardsPage->size);
    // One row per camp, its name over its cards.
    auto row = [&](const char* name, const char* key, float y, std::initializer_list<int> roles) {
        auto& label = ui::MakeLabel(*cardsPage, std::string("txt") + name, lang_, key,
                                    t.font.caption, {900, 60}, {0, y + 110});
        label.color = t.color.textOnDark;
        // Centres the row on x = 0. Three cards start at -150 and end at 150; six start at -375
        // and end at 375.
        const float step = 150, left = -step * static_cast<float>(roles.size() - 1) / 2;
        int i = 0;
        for (int r : roles) {
            auto& card = cardsPage->Add<ui::Image>(std::string(name) + std::to_string(r));
            if (const economy::RoleCard* c = tables_.RoleCardAt(r)) card.sprite = c->RoleCardImage;
            card.preserveAspect = true;
            card.size = {136, 180};
            card.position = {left + step * static_cast<float>(i++), y - 10};
        }
    };
    row("Chaos", "IDS_CAMPCHAOS", 120, {1, 2, 3});
    row("Cosmos", "IDS_CAMPCOSMOS", -150, {4, 5, 6, 7, 8, 9});
    cardsPage->SetActive(false);

    imgRole = &Add<ui::Image>("imgRole");
    imgRole->size = {220, 220};
    imgRole->position = kRoleHidden;
    imgRole->preserveAspect = true;
    imgRole->SetActive(false);

    Papirus = &Add<ui::Image>("Papirus");
    Papirus->size = kScrollClosed;
    Papirus->position = kScrollAt;
    Papirus->color = kParchment;
    Papirus->cornerRadius = t.radius.panel;
    PapirusText = &Papirus->Add<ui::Text>("PapirusText", "", t.font.small);
    PapirusText->size = {kScrollOpen.x - 80, 260};
    PapirusText->position = {0, 30};
    PapirusText->color = kInk;
    // The text stays hidden until the sheet has its full size, as it is laid out for the open
    // scroll and not the closed one.
    PapirusText->SetActive(false);
    txtSkip = &ui::MakeLabel(*Papirus, "txtSkip", lang_, "IDS_TUTORIAL_CONTINUE", t.font.detail,
                             {kScrollOpen.x - 80, 56}, {0, -150});
    txtSkip->color = kInk;
    txtSkip->SetActive(false);
    Papirus->SetActive(false);

    BuildPages();
    BuildSeatButtons();
    BuildBottom();

    // The pointer: a gold disc in a dark ring that beats while it waits.
    clickAnim = &Add<ui::Image>("clickAnim");
    clickAnim->size = {86, 86};
    clickAnim->color = kPointerRim;
    clickAnim->cornerRadius = 43;
    auto& dot = clickAnim->Add<ui::Image>("dot");
    dot.size = {62, 62};
    dot.color = kPointer;
    dot.cornerRadius = 31;
    clickAnim->SetActive(false);
}

void PopUpGameTutorial::BuildPages() {
    const auto& t = ui::theme();
    // The mask choice: the two masks, the chosen one ticked, and the confirm.
    maskPage = &Add<ui::Node>("maskPage");
    maskPage->size = {900, 860};
    ui::MakePanel(*maskPage, "face", maskPage->size);
    ui::MakeLabel(*maskPage, "txtTitle", lang_, "IDS_TUTORIAL_CHOOSEMASK", t.font.popUpTitle,
                  {820, 90}, {0, 340})
        .color = t.color.textOnDark;
    for (int i = 0; i < 2; ++i) {
        auto& b = maskPage->Add<ui::Button>("mask" + std::to_string(i));
        b.size = {340, 340};
        b.position = {i == 0 ? -200.0f : 200.0f, 50};
        b.color = t.color.panelList;
        b.cornerRadius = t.radius.button;
        auto& pic = b.Add<ui::Image>("imgMask");
        pic.size = {280, 280};
        pic.preserveAspect = true;
        if (const economy::Mask* m = tables_.MaskAt(i)) pic.sprite = m->Texture;
        auto& tick = b.Add<ui::Image>("imgSelected", "imgVoteTic");
        tick.size = {90, 90};
        tick.position = {120, -120};
        tick.preserveAspect = true;
        tick.SetActive(false);
        // The choice travels as a bool: mask 0 passes true and mask 1 false. The confirm button
        // below calls SelectMask without an argument instead.
        b.AddListener([this, i] { table_.SelectMask(i == 0); });
        maskChoices[static_cast<size_t>(i)] = &b;
    }
    ui::MakeButton(*maskPage, "btnConfirm", lang_, "IDS_OK", {0, -320}, {420, 120})
        .AddListener([this] { table_.SelectMask(); });
    maskPage->SetActive(false);

    // The learner's large card: the seat at twice its size, and one cover
    // over it that takes the tap.
    frame1 = &Add<ui::Node>("frame1");
    frame1->size = Times(PlayerFrame::kSeatSize, {2, 2});
    // The seat's own turn works its width's scale, so the doubling is its
    // holder's.
    auto& holder = frame1->Add<ui::Node>("cardHolder");
    holder.size = PlayerFrame::kSeatSize;
    holder.scale = {2, 2};
    frame1Seat = &holder.Add<PlayerFrame>("card", engine(), tables_, nullptr, 0);
    // The cover has the doubled size of the frame, so it spans the whole enlarged seat and a tap
    // on any part of the card reaches ClickFrame1.
    frame1Button = &frame1->Add<ui::Button>("btnFrame1");
    frame1Button->size = frame1->size;
    frame1Button->color = t.color.invisible;
    frame1Button->AddListener([this] { table_.ClickFrame1(); });
    frame1->SetActive(false);

    // A player's profile, as the match's profile pop-up shows it.
    profilePage = &Add<ui::Node>("profilePage");
    profilePage->size = {860, 760};
    ui::MakePanel(*profilePage, "face", profilePage->size);
    profileName = &ui::MakeText(*profilePage, "txtName", t.font.popUpTitle, {780, 90}, {0, 260});
    profileName->color = t.color.textOnDark;
    auto& mask = profilePage->Add<ui::Image>("imgMask");
    mask.size = {240, 240};
    mask.position = {0, 60};
    mask.preserveAspect = true;
    if (const economy::Mask* m = tables_.MaskAt(0)) mask.sprite = m->Texture;
    auto& level = ui::MakeText(*profilePage, "txtLevel", t.font.body, {780, 70}, {0, -120});
    level.color = t.color.textOnDark;
    // The escaped bytes are the UTF-8 form of a middle dot, written out so that the source file's
    // encoding does not matter.
    level.text = lang_.GetText("IDS_LEVEL") + " 1  \xC2\xB7  50%";
    ui::MakeTextButton(*profilePage, "btnClose", "X", {0, -280}, {300, 110}).AddListener([this] {
        table_.Pressed(TutorialGamePanel::Control::Close);
    });
    profilePage->SetActive(false);

    rolePage = &Add<ui::Node>("rolePage");
    rolePage->size = {860, 900};
    rolePage->SetActive(false);
}

void PopUpGameTutorial::BuildSeatButtons() {
    const auto& t = ui::theme();
    auto label = [&t](ui::Button& b, const char* name) {
        auto& txt = b.Add<ui::Text>(name, "", 26);
        txt.size = {b.size.x - 8, b.size.y - 4};
        txt.bold = true;
        txt.wrap = false;
        txt.color = t.color.textOnDark;
    };
    // Each seat gets two alternatives in the same spot: a single button whose caption is set when
    // it is shown, and a pair with fixed captions. Both start hidden, and HideButtons clears both
    // kinds.
    for (int i = 0; i < kSeats; ++i) {
        auto& b = Add<ui::Button>("btnOne" + std::to_string(i));
        b.size = {190, 54};
        b.position = SeatAction(i);
        b.color = t.color.actionPrimary;
        b.cornerRadius = t.radius.plate;
        label(b, "txtAction");
        b.AddListener([this, i] { table_.ActionRoleOne(i); });
        b.SetActive(false);
        btnOne[static_cast<size_t>(i)] = &b;

        auto& pair = Add<ui::Node>("btnTwo" + std::to_string(i));
        pair.size = {194, 54};
        pair.position = SeatAction(i);
        const char* keys[] = {"IDS_FOLLOW", "IDS_CAPTIVE"};
        for (int k = 0; k < 2; ++k) {
            auto& h = pair.Add<ui::Button>(k == 0 ? "btnFollow" : "btnCaptive");
            h.size = {94, 54};
            // Halves 94 wide centred at -49 and 49 leave a gap of 4 between them and fit the
            // pair's width of 194.
            h.position = {k == 0 ? -49.0f : 49.0f, 0};
            h.color = k == 0 ? t.color.actionPrimary : t.color.actionAlternative;
            h.cornerRadius = t.radius.plate;
            label(h, "txtAction");
            static_cast<ui::Text*>(h.Find("txtAction"))->text = lang_.GetText(keys[k]);
            static_cast<ui::Text*>(h.Find("txtAction"))->fontSize = 20;
            // Only k is captured: the table is told which half was pressed, not at which seat.
            h.AddListener([this, k] {
                if (k == 0)
                    table_.ActionRoleTwoFirst();
                else
                    table_.ActionRoleTwoSecond();
            });
        }
        pair.SetActive(false);
        btnTwo[static_cast<size_t>(i)] = &pair;
    }
    // As the match screen places them: over the chat, either side of the middle.
    btnSkip = &ui::MakeButton(*this, "btnSkip", lang_, "IDS_SKIP", {-140, -300}, {260, 100},
                              t.buttonSmall);
    // Skipping uses the same call as a seat's action, with -1 in place of a seat index.
    btnSkip->AddListener([this] { table_.ActionRoleOne(-1); });
    btnSkip->SetActive(false);
    btnKill = &ui::MakeButton(*this, "btnKill", lang_, "IDS_KILL", {140, -300}, {260, 100},
                              t.buttonSmall);
    btnKill->color = t.color.actionPrimary;
    btnKill->AddListener([this] { table_.ActionRoleKill(); });
    btnKill->SetActive(false);
}

void PopUpGameTutorial::BuildBottom() {
    const auto& t = ui::theme();
    using C = TutorialGamePanel::Control;
    // Where the match screen has them, in the overlay's centred units.
    auto icon = [this, &t](const char* name, const char* sprite, ui::Vec2 pos, C c) {
        auto& b = Add<ui::Button>(name, sprite);
        b.size = {110, 110};
        b.position = pos;
        b.color = t.color.textOnDark;
        b.AddListener([this, c] { table_.Pressed(c); });
        b.SetActive(false);
        return &b;
    };
    BottomBtnMute = icon("BottomBtnMute", "btnMic", {-480, -660}, C::Mute);
    BottomBtnEmote = icon("BottomBtnEmote", "btnEmote", {-480, -820}, C::Emote);
    BottomBtnGift = icon("BottomBtnGift", "btnGift", {480, -660}, C::Gift);
    BottomBtnRole = icon("BottomBtnRole", "btnRoles", {-340, 890}, C::Role);

    BottomChat = &Add<ui::Image>("BottomChat");
    BottomChat->size = kMiniChat;
    // Half the box's height above the canvas's lower edge, so the box rests on that edge.
    // SwitchToMiniChat uses the same formula to bring it back here.
    BottomChat->position = {0, -kCanvasHalfH + kMiniChat.y / 2};
    BottomChat->color = t.color.chatFrame;
    txtMidFrame = &BottomChat->Add<ui::Text>("txtMidFrame", "", t.font.chat);
    // The log: its own dark face, so its lines read over every scheme.
    auto& log = BottomChat->Add<ui::Image>("log");
    log.size = {800, 280};
    log.position = {0, 50};
    log.color = kChatLog;
    BottomChat->RemoveChild(txtMidFrame);
    txtMidFrame = &log.Add<ui::Text>("txtMidFrame", "", t.font.chat);
    txtMidFrame->size = {780, 270};
    txtMidFrame->halign = ui::HAlign::Left;
    txtMidFrame->valign = ui::VAlign::Bottom;
    txtMidFrame->color = t.color.chatText;
    chatInput = &BottomChat->Add<ui::TextInput>("chatInput");
    chatInput->size = {600, 70};
    chatInput->position = {-85, -140};
    chatInput->characterLimit = 120;
    chatInput->color = kInputFace;
    // Submitting from the keyboard and pressing the send button below both end in SendChat, so the
    // trimming and the report to the table are the same for both.
    chatInput->onSubmit = [this](const std::string& text) { SendChat(text); };
    ui::MakeTextButton(*BottomChat, "btnSend", ">", {320, -140}, {150, 70}, t.buttonSmall)
        .AddListener([this] { SendChat(chatInput->text()); });
    BottomChat->SetActive(false);

    BottomGift = &Add<ui::Image>("BottomGift");
    BottomGift->size = kMiniChat;
    BottomGift->position = BottomChat->position;
    BottomGift->color = t.color.panelDark;
    ui::MakeLabel(*BottomGift, "txtGiftPrompt", lang_, "IDS_GIFTTAPPLAYER", t.font.small, {800, 60},
                  {0, 160})
        .color = t.color.textOnDark;
    giftButton = &BottomGift->Add<ui::Button>("btnGift0");
    giftButton->size = {170, 170};
    giftButton->position = {0, -20};
    giftButton->color = t.color.chatPanel;
    giftButton->cornerRadius = t.radius.button;
    auto& pic = giftButton->Add<ui::Image>("image");
    pic.size = {130, 130};
    pic.preserveAspect = true;
    if (const economy::Gift* g = tables_.GiftAt(0)) pic.sprite = g->texture;
    giftButton->AddListener([this] { table_.Pressed(C::GiftSend); });
    BottomGift->SetActive(false);
}

// ---------------------------------------------------------------- showing

void PopUpGameTutorial::OnShow() {
    // Starts with an empty overlay; Show and the demonstration methods bring the parts in later.
    // Stop calls this too, so a part added to the overlay that can be left visible belongs in this
    // list or in HideButtons.
    for (ui::Node* n :
         std::initializer_list<ui::Node*>{Papirus, imgRole, maskPage, cardsPage, txtSkip, clickAnim,
                                          frame1, profilePage, rolePage})
        n->SetActive(false);
    btnContinue->interactable = false;
    HideButtons();
}

void PopUpGameTutorial::Stop() {
    // Routines and tweens go first, so that no delayed step, such as the card turning back or a
    // gift landing, runs into the state being reset below.
    CancelRoutines();
    KillTweens();
    // The handles are dropped as well as killed, so the next animation does not reach for a tween
    // of the stopped run.
    for (engine::TweenPtr* tw :
         {&scrollTween_, &roleTween_, &cardsTween_, &maskTween_, &pointerTween_, &tweenChatOpacity})
        tw->reset();
    skipWait_ = 0;
    if (giftFlight_ != nullptr) RemoveChild(giftFlight_);
    giftFlight_ = nullptr;
    if (frame1Seat != nullptr) frame1Seat->ForceBackClick();
    // ClickFrame1 turns the cover off and relies on a delayed step to turn it on again. If that
    // step was cancelled above, the card would stay dead in the next run.
    frame1Button->interactable = true;
    chatInput->SetText("");
    txtMidFrame->text.clear();
    SwitchToMiniChat();
    // Forgets that the keyboard was open, so the next time it appears the scroll is rolled away
    // again.
    lastChatStatusOpen = false;
    // Put the moving parts back where a fresh overlay has them.
    Papirus->size = kScrollClosed;
    imgRole->position = kRoleHidden;
    cardsPage->position = kCardsHidden;
    // The mask page may have been stopped halfway through its scaling.
    maskPage->scale = {1, 1};
    OnShow();
    SetActive(false);
}

void PopUpGameTutorial::Show(const std::string& message, int role, bool skippable, bool card) {
    // A new step: the last one's hint goes until this one allows it.
    engine().routines().Cancel(skipWait_);
    txtSkip->SetActive(false);
    btnContinue->interactable = false;
    // A scroll already on screen rolls up and opens again with the new text; a hidden one just
    // opens.
    if (Papirus->active())
        ChangePapirus(message, skippable);
    else
        ShowPapirus(message, skippable);
    // A role below 0, or one past the last picture, means no picture for this step. This check
    // also guards the unchecked indexing in ShowRoleImg and ChangeRoleImg.
    if (role < 0 || static_cast<size_t>(role) >= imgRoles.size()) {
        HideRoleImg();
    } else if (!imgRole->active()) {
        ShowRoleImg(role);
    } else if (imgRole->sprite != imgRoles[static_cast<size_t>(role)]) {
        ChangeRoleImg(role);
    }
    if (card)
        ShowCards();
    else
        HideCards();
}

// The cards page, the mask page and the large card are not touched here; they have their own ways
// out.
void PopUpGameTutorial::HideAll() {
    HidePapirus();
    HideRoleImg();
    HideButtons();
}

void PopUpGameTutorial::HideButtons() {
    for (ui::Button* b : btnOne) {
        b->SetActive(false);
        // ShowSeatButtons may have switched some seats off, so each is made pressable again for
        // the next use.
        b->interactable = true;
    }
    for (ui::Node* p : btnTwo) p->SetActive(false);
    for (ui::Node* n : std::initializer_list<ui::Node*>{
             btnKill, btnSkip, clickAnim, BottomChat, BottomGift, BottomBtnRole, BottomBtnGift,
             BottomBtnEmote, BottomBtnMute, profilePage, rolePage})
        n->SetActive(false);
    // Clearing the target also disarms a pointer request still waiting for the end of the frame,
    // which would otherwise bring the pointer back after everything was hidden.
    clickTarget_ = nullptr;
    if (pointerTween_) pointerTween_->Kill();
}

// ---------------------------------------------------------------- the scroll

void PopUpGameTutorial::SizeScroll(ui::Vec2 to, std::function<void()> done) {
    if (scrollTween_) scrollTween_->Kill();
    // Starts from the present size, so a resize that interrupts another goes on from where the
    // sheet is instead of jumping.
    const ui::Vec2 from = Papirus->size;
    ui::Image* scroll = Papirus;
    // The lambda runs on later frames, so it holds the two sizes by value. At p = 0.5 the sheet is
    // halfway between them in both directions.
    scrollTween_ = Own(engine().tweens().Value(0, 1, kSize, [scroll, from, to](double p) {
        const auto f = static_cast<float>(p);
        scroll->size = {std::round(from.x + (to.x - from.x) * f),
                        std::round(from.y + (to.y - from.y) * f)};
    }));
    // Whole units: the size is rounded above (snapping the 0..1 progress
    // would jump it).
    scrollTween_->SetDelay(kSizeDelay);
    if (done) scrollTween_->OnComplete(std::move(done));
}

void PopUpGameTutorial::OpenScroll(const std::string& message, bool skippable) {
    // The text is set while still hidden and appears only once the sheet is fully open. The hint's
    // wait starts at that point too: a first message can be skipped after 0.2 + 0.5 + 1.25 = 1.95
    // s.
    PapirusText->text = message;
    Papirus->SetActive(true);
    SizeScroll(kScrollOpen, [this, skippable] {
        PapirusText->SetActive(true);
        if (skippable) Skippable();
    });
}

void PopUpGameTutorial::ShowPapirus(const std::string& message, bool skippable) {
    Papirus->size = kScrollClosed;
    PapirusText->SetActive(false);
    OpenScroll(message, skippable);
}

void PopUpGameTutorial::ChangePapirus(const std::string& message, bool skippable) {
    // Set fully open even if the last resize was cut short, so each change rolls the whole way.
    Papirus->size = kScrollOpen;
    // The message is copied into the callback, since the caller's string may be gone when the
    // sheet has closed. Closing and opening take 0.7 s each, so the new text shows after about 1.4
    // s.
    SizeScroll(kScrollClosed, [this, message, skippable] {
        PapirusText->SetActive(false);
        OpenScroll(message, skippable);
    });
    // The old text rolls away with the sheet.
    PapirusText->SetActive(false);
}

void PopUpGameTutorial::HidePapirus() {
    // Without this a wait started earlier could still show the hint and enable the tap on a scroll
    // that is closing.
    engine().routines().Cancel(skipWait_);
    txtSkip->SetActive(false);
    btnContinue->interactable = false;
    PapirusText->SetActive(false);
    // The hint and the tap are switched off even when the scroll is already gone; only the rolling
    // is left out.
    if (!Papirus->active()) return;
    // The sheet stays active until it has closed, so a Show during that time takes the changing
    // path and not the opening one.
    SizeScroll(kScrollClosed, [this] { Papirus->SetActive(false); });
}

void PopUpGameTutorial::Skippable() {
    btnContinue->interactable = false;
    engine().routines().Cancel(skipWait_);
    skipWait_ = After(kSkipDelay, [this] {
        // 0 stands for no wait pending; the id is cleared as soon as the wait has run out.
        skipWait_ = 0;
        btnContinue->interactable = true;
        txtSkip->SetActive(true);
    });
}

// ---------------------------------------------------------------- picture, cards

void PopUpGameTutorial::ShowRoleImg(int role) {
    if (roleTween_) roleTween_->Kill();
    // The index is taken as it is, so callers must pass one within imgRoles, as Show does.
    imgRole->sprite = imgRoles[static_cast<size_t>(role)];
    imgRole->position = kRoleHidden;
    imgRole->SetActive(true);
    roleTween_ = Own(engine().tweens().Move(*imgRole, kRoleShown, kSize));
    roleTween_->SetDelay(kSizeDelay)->SetSnapping(true);
}

void PopUpGameTutorial::HideRoleImg() {
    if (!imgRole->active()) return;
    if (roleTween_) roleTween_->Kill();
    roleTween_ = Own(engine().tweens().Move(*imgRole, kRoleHidden, kSize));
    // The picture counts as active until the slide has ended, so active() is still true while it
    // is on its way out.
    roleTween_->SetDelay(kSizeDelay)->SetSnapping(true)->OnComplete([this] {
        imgRole->SetActive(false);
    });
}

void PopUpGameTutorial::ChangeRoleImg(int role) {
    if (roleTween_) roleTween_->Kill();
    // The old picture slides back first and the sprite changes only once it is hidden, so the swap
    // is not seen. Out and in take 0.7 s each.
    roleTween_ = Own(engine().tweens().Move(*imgRole, kRoleHidden, kSize));
    roleTween_->SetDelay(kSizeDelay)->SetSnapping(true)->OnComplete([this, role] {
        imgRole->SetActive(false);
        ShowRoleImg(role);
    });
}

void PopUpGameTutorial::ShowCards() {
    if (cardsTween_) cardsTween_->Kill();
    // Begins from the hidden place each time, even if the page is already up. Unlike the picture
    // it has no delay, so it arrives after 0.5 s.
    cardsPage->position = kCardsHidden;
    cardsPage->SetActive(true);
    cardsTween_ = Own(engine().tweens().Move(*cardsPage, kCardsShown, kSize));
}

void PopUpGameTutorial::HideCards() {
    if (!cardsPage->active()) return;
    if (cardsTween_) cardsTween_->Kill();
    cardsTween_ = Own(engine().tweens().Move(*cardsPage, kCardsHidden, kSize));
    cardsTween_->OnComplete([this] { cardsPage->SetActive(false); });
}

// ---------------------------------------------------------------- pages

void PopUpGameTutorial::ShowMaskPage() {
    HidePapirus();
    HideRoleImg();
    for (ui::Button* b : maskChoices) b->color = ui::theme().color.panelList;
    // The ticks and the confirm button are not kept as members, so they are found by name;
    // renaming them in BuildPages means changing it here too. Confirm starts disabled because no
    // mask is chosen yet.
    maskPage->Visit([](ui::Node& n) {
        if (n.name() == "imgSelected") n.SetActive(false);
        if (n.name() == "btnConfirm")
            if (auto* b = dynamic_cast<ui::Button*>(&n)) b->interactable = false;
    });
    if (maskTween_) maskTween_->Kill();
    maskPage->scale = {0, 0};
    maskPage->SetActive(true);
    maskTween_ = Own(engine().tweens().Scale(*maskPage, {1, 1}, 0.2));
    // The page is full size at 0.5 + 0.2 = 0.7 s, the moment the scroll, closing with 0.2 + 0.5 s,
    // is gone.
    maskTween_->SetDelay(0.5)->SetEase(engine::Ease::Linear);
}

void PopUpGameTutorial::HideMaskPage() {
    if (maskTween_) maskTween_->Kill();
    maskTween_ = Own(engine().tweens().Scale(*maskPage, {0, 0}, 0.1));
    maskTween_->SetEase(engine::Ease::Linear)->OnComplete([this] {
        maskPage->SetActive(false);
        // The scale is restored once the page is hidden, so it does not flash up at full size.
        maskPage->scale = {1, 1};
    });
}

void PopUpGameTutorial::ShowFrame1() {
    HidePapirus();
    HideRoleImg();
    frame1->SetActive(true);
}

void PopUpGameTutorial::ClickFrame1(std::function<void()> func) {
    // A second tap during the reveal would start the whole sequence again, so the cover stays off
    // until the card has turned back.
    frame1Button->interactable = false;
    // Pressed: the pointer has done its part.
    if (pointerTween_) pointerTween_->Kill();
    clickAnim->SetActive(false);
    clickTarget_ = nullptr;
    frame1Seat->ShowRole(9);
    // The card shows its role for 2.25 s and gets another 0.25 s to turn back, so func runs 2.5 s
    // after the tap.
    After(2.25, [this, func = std::move(func)] {
        frame1Seat->BackClick(false);
        After(0.25, [this, func] {
            frame1Button->interactable = true;
            frame1->SetActive(false);
            HideButtons();
            // Called last: func may put up the next step's controls, which HideButtons would wipe
            // if it came afterwards.
            if (func) func();
        });
    });
}

void PopUpGameTutorial::ShowProfilePage() {
    // The name is read from the large card's seat at this moment; a later change of the card does
    // not reach an open page.
    profileName->text = frame1Seat->GetName(false);
    profilePage->SetActive(true);
    ClickAnimationAt(*profilePage->Find("btnClose"));
}

// ---------------------------------------------------------------- the pointer

ui::Vec2 PopUpGameTutorial::SumToOverlay(const ui::Node& n) const {
    // Each local position counts at the scale its parents draw it.
    ui::Vec2 sum{0, 0};
    // Adds up the positions from the node to the overlay, each multiplied by the scales of the
    // parents above it. A node at {10, 5} directly inside the card holder, which is scaled by 2,
    // adds {20, 10}. The overlay's own position and scale are left out, so the result is in its
    // units.
    for (const ui::Node* a = &n; a != nullptr && a != this; a = a->parent()) {
        ui::Vec2 s{1, 1};
        for (const ui::Node* p = a->parent(); p != nullptr && p != this; p = p->parent())
            s = Times(s, p->scale);
        sum.x += a->position.x * s.x;
        sum.y += a->position.y * s.y;
    }
    return sum;
}

void PopUpGameTutorial::ClickAnimationAt(ui::Node& target) {
    clickTarget_ = &target;
    // The target's place is read at the end of the frame, so changes made to the layout after this
    // call in the same frame still count.
    engine().routines().EndOfFrame(
        [this, alive = std::weak_ptr<void>(Lifetime()), t = &target] {
            // The lifetime is tested first because the overlay's members may be read only while it
            // exists. The second test lets the last request of a frame win and drops one whose
            // target was cleared; it compares pointers before t is used.
            if (alive.expired() || clickTarget_ != t) return;
            const ui::Vec2 at = SumToOverlay(*t);
            if (pointerTween_) pointerTween_->Kill();
            // Each run starts from the overlay's middle, so the pointer is seen travelling to its
            // target. For btnSkip at {-140, -300} it ends at {-120, -355}.
            clickAnim->position = {0, 0};
            clickAnim->SetActive(true);
            clickAnim->SetAsLastSibling();
            pointerTween_ = Own(engine().tweens().Move(
                *clickAnim, {at.x + kPointerOffset.x, at.y + kPointerOffset.y}, kSize));
            pointerTween_->SetSnapping(true);
        },
        this);
}

ui::Node* PopUpGameTutorial::ClickTarget() const {
    return clickTarget_;
}

// ---------------------------------------------------------------- demonstrations

void PopUpGameTutorial::ShowSeatButtons(const std::vector<int>& seats, const char* key,
                                        const std::vector<int>& usable) {
    HidePapirus();
    HideRoleImg();
    const std::string text = lang_.GetText(key);
    for (int s : seats) {
        ui::Button* b = btnOne[static_cast<size_t>(s)];
        static_cast<ui::Text*>(b->Find("txtAction"))->text = text;
        // Seats outside usable are shown but cannot be pressed, which lets a step display a real
        // choice and accept one answer.
        b->interactable = std::find(usable.begin(), usable.end(), s) != usable.end();
        b->SetActive(true);
    }
    // The pointer goes to the first seat listed, so seats must not be empty and should begin with
    // a usable one.
    ClickAnimationAt(*btnOne[static_cast<size_t>(seats.front())]);
}

void PopUpGameTutorial::ShowGhostButtons() {
    ShowSeatButtons({1}, "IDS_KILL", {1});
}
void PopUpGameTutorial::ShowHandsButtons() {
    HidePapirus();
    HideRoleImg();
    btnTwo[2]->SetActive(true);
    // The target is the pair's node, so the pointer aims at the middle between the two halves, not
    // at one of them.
    ClickAnimationAt(*btnTwo[2]);
}
void PopUpGameTutorial::ShowLegendButton() {
    HidePapirus();
    HideRoleImg();
    btnKill->SetActive(true);
    ClickAnimationAt(*btnKill);
}
void PopUpGameTutorial::ShowLegendButtons() {
    ShowSeatButtons({2}, "IDS_KILL", {2});
}
void PopUpGameTutorial::ShowStalkerButtons() {
    ShowSeatButtons({3}, "IDS_STALK", {3});
}
void PopUpGameTutorial::ShowSorcererButtons() {
    // Two seats are offered, but only seat 1 answers.
    ShowSeatButtons({1, 2}, "IDS_REVIVE", {1});
}
void PopUpGameTutorial::ShowErosButtons() {
    ShowSeatButtons({1, 3}, "IDS_LOVE", {1});
}
void PopUpGameTutorial::ShowHealerButtons() {
    ShowSeatButtons({1}, "IDS_HEAL", {1});
}
void PopUpGameTutorial::ShowVoteButtons(bool onlySecond) {
    // Seat 0 is left out either way. With onlySecond false the buttons stand at seats 1 to kSeats
    // - 1, though only seat 1 can be pressed.
    std::vector<int> seats{1};
    if (!onlySecond)
        for (int s = 2; s < kSeats; ++s) seats.push_back(s);
    ShowSeatButtons(seats, "IDS_VOTE", {1});
}
void PopUpGameTutorial::ShowSkipButton() {
    HidePapirus();
    HideRoleImg();
    btnSkip->SetActive(true);
    ClickAnimationAt(*btnSkip);
}

// ---------------------------------------------------------------- buttons tutorial

void PopUpGameTutorial::ShowBottom(ui::Node& control) {
    control.SetActive(true);
    ClickAnimationAt(control);
}

void PopUpGameTutorial::ShowChatDemo() {
    BottomChat->SetActive(true);
    // Appended, not replaced: lines gather in the log until Stop clears it.
    txtMidFrame->text += "<br>" + lang_.GetText("IDS_TUTORIAL_SKIPCHAT");
    ClickAnimationAt(*chatInput);
}

void PopUpGameTutorial::ShowGiftPage() {
    BottomGift->SetActive(true);
    ClickAnimationAt(*giftButton);
}

void PopUpGameTutorial::GiftButtonSend() {
    table_.CreatePlayer(TutorialGamePanel::kLearnerCard, 0);
    frame1->SetActive(true);
    // The page's button leads on to the card: the next tap expected is on its cover.
    ClickAnimationAt(*frame1Button);
}

void PopUpGameTutorial::GiftFrameClick() {
    const economy::Gift* g = tables_.GiftAt(0);
    ui::Image* flag = frame1Seat->RightFlag;
    // The flag stays hidden while the copy is in flight and appears when that lands, so the gift
    // is not seen twice.
    flag->SetActive(false);
    if (g != nullptr) flag->sprite = g->texture;
    if (pointerTween_) pointerTween_->Kill();
    clickAnim->SetActive(false);
    clickTarget_ = nullptr;
    // A copy flies from the gift page's button to the card, growing on its way.
    const ui::Vec2 from = SumToOverlay(*giftButton);
    const ui::Vec2 to = SumToOverlay(*frame1);
    // One flight at a time: an unfinished one is taken away before giftFlight_ is overwritten, or
    // its node would stay behind.
    if (giftFlight_ != nullptr) RemoveChild(giftFlight_);
    giftFlight_ = &Add<ui::Image>("GiftFlight", g != nullptr ? g->texture : std::string());
    giftFlight_->preserveAspect = true;
    giftFlight_->size = {100, 100};
    giftFlight_->position = from;
    auto& tw = engine().tweens();
    auto seq = tw.NewSequence();
    seq->Append(tw.Scale(*giftFlight_, {3, 3}, 0.5))
        ->AppendInterval(0.5)
        ->Append(tw.Scale(*giftFlight_, {1, 1}, 0.5));
    Own(engine::TweenPtr(seq));
    Own(tw.Move(*giftFlight_, to, 1.0))->SetEase(engine::Ease::Linear)->OnComplete([this, flag] {
        RemoveChild(giftFlight_);
        // Cleared before the table is told, so whatever the table does next finds no flight to
        // remove.
        giftFlight_ = nullptr;
        flag->SetActive(true);
        table_.GiftLanded();
    });
}

void PopUpGameTutorial::SendChat(const std::string& message) {
    std::string text = message;
    // The parameter is unsigned char because isspace is undefined for negative values, which bytes
    // of non-English letters can be where char is signed.
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    // Searching backwards finds the last character to keep, and base() gives the position just
    // after it, so "  hi " becomes "hi".
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    // Blank input adds no line and does not count as the press the table is waiting for.
    if (text.empty()) return;
    // Nothing is sent anywhere: the line only shows, literally.
    txtMidFrame->text += "<br><noparse>" + text + "</noparse>";
    chatInput->SetText("");
    chatInput->focused = false;
    SwitchToMiniChat();
    table_.Pressed(TutorialGamePanel::Control::Chat);
}

void PopUpGameTutorial::FixedUpdate() {
    auto& platform = engine().platform();
    if (platform.KeyboardVisible()) {
        // The scroll rolls away once: closing it again every step would
        // start its closing over and never end it.
        if (!lastChatStatusOpen) HidePapirus();
        lastChatStatusOpen = true;
        // Called on each step while the keyboard is up, so the box follows a change in its height;
        // with the same height it returns at once.
        SwitchToFullChat();
    } else if (lastChatStatusOpen) {
        // Runs once per closing, so the small box is not laid out again on every step without a
        // keyboard.
        lastChatStatusOpen = false;
        SwitchToMiniChat();
    }
}

void PopUpGameTutorial::SwitchToFullChat() {
    const float h = engine().platform().KeyboardHeight();
    if (h == lastChatFullHeight) return;
    lastChatFullHeight = h;
    if (tweenChatOpacity) tweenChatOpacity->Kill();
    BottomChat->size = {engine::kCanvasWidth, engine::kCanvasHeight - h};
    // Half the keyboard's height up: with h = 600 the box is 600 shorter and its centre 300
    // higher, so its lower edge sits right on the keyboard.
    BottomChat->position = {0, h / 2};
    // Opaque, as the match's chat: a see-through box over the table would let
    // the seats show through its lines.
    tweenChatOpacity = Own(engine().tweens().Alpha(*BottomChat, 1.0f, 0.25));
}

void PopUpGameTutorial::SwitchToMiniChat() {
    if (tweenChatOpacity) tweenChatOpacity->Kill();
    BottomChat->size = kMiniChat;
    BottomChat->position = {0, -kCanvasHalfH + kMiniChat.y / 2};
    // No keyboard has this height, so the next opening lays out the full chat even if the height
    // is the same as before.
    lastChatFullHeight = -1;
    tweenChatOpacity = Own(engine().tweens().Alpha(*BottomChat, 1.0f, 0.25));
}
