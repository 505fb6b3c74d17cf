// The three scripts of the tutorial table, step by step. Every reaction of
// the table is written out here; nothing follows the match rules. A step
// waits for one thing (AwaitFor): the continue hint, or the one control the
// pointer marks. Whatever else is tapped finds the script waiting for
// something else and changes nothing.
#include "engine/Engine.h"
#include "match/PlayerFrame.h"
#include "tutorial/PopUpGameTutorial.h"
#include "tutorial/TutorialGamePanel.h"
#include "ui/Theme.h"

namespace {
// StepKey joins these to a two-digit step: kTours with step 3 gives TUTORIAL_TOURS_03.
constexpr char kRoles[] = "TUTORIAL_ROLES_";
constexpr char kTours[] = "TUTORIAL_TOURS_";
constexpr char kButtons[] = "TUTORIAL_BUTTONS_";
// Roles run from step 0 to 14 and buttons from 0 to 7. The tours need no such constant, because
// the hanging in step 5 ends them.
constexpr int kLastRoleStep = 14, kLastButtonsStep = 7;
// The central message while the Hand holds the learner captive.
const ui::Color kCaptiveRed = ui::Color::FromBytes(224, 102, 102);
}  // namespace

// One continue tap is good for one step: the hint must be on screen, and it is switched off and
// the script marked Busy before the part is called. The part then sets its own wait, which marking
// Busy afterwards would overwrite.
void TutorialGamePanel::Skip() {
    PopUpGameTutorial& o = *popUpGameTutorial;
    if (await_ != Await::Continue || !o.txtSkip->ActiveInTree()) return;
    o.txtSkip->SetActive(false);
    o.btnContinue->interactable = false;
    AwaitFor(Await::Busy);
    switch (tutorialType) {
        case 1:
            return SkipRoles();
        case 2:
            return SkipTours();
        case 3:
            return SkipButtons();
        default:
            return;
    }
}

// ---------------------------------------------------------------- roles

void TutorialGamePanel::StartRoles() {
    // Delays left from an earlier run are dropped before the reset. The seats start unfilled:
    // SelectMask fills seat 0 and the learner's card, and Night brings in seats 1, 2 and 3 as
    // their roles come up.
    CancelRoutines();
    popUpGameTutorial->Stop();
    tutorialType = 1;
    PrepareGameRoom();
    popUpGameTutorial->SetActive(true);
    ShowRoleStep(0, false);
}

void TutorialGamePanel::ShowRoleStep(int n, bool hideButtons) {
    curStep = n;
    if (hideButtons) popUpGameTutorial->HideButtons();
    // roleStep turns the step into the overlay's picture number, and steps may share one: 8 and 9
    // both give 4. The array is indexed unchecked, so n must stay within 0 to 15.
    popUpGameTutorial->Show(Text(StepKey(kRoles, n)), roleStep[static_cast<size_t>(n)], true,
                            n == 3);
    AwaitFor(Await::Continue);
}

// A negative seat brings in nobody, for roles that act on players already at the table.
// showButtons runs when the announcement is over and the script is still Busy, so it has to show
// the controls and also set the wait.
void TutorialGamePanel::Night(int seat, const char* roleKey, std::function<void()> showButtons) {
    if (seat >= 0) CreatePlayer(seat, 2);
    PlaySound(audioTourDark, false);
    Announce2(BGColor::Black, Text("IDS_DARK"), Text(roleKey), std::move(showButtons));
}

// effect runs just before the second message, about 3 seconds in. after runs once nextStep is up,
// at about 5.5 seconds, which makes it the place to undo what effect showed.
void TutorialGamePanel::Day(const std::string& message2, std::function<void()> effect, int nextStep,
                            std::function<void()> after) {
    PlaySound(audioTourBright, false);
    Announce2Func(BGColor::Gray, Text("IDS_BRIGHT"), message2, std::move(effect),
                  [this, nextStep, after] {
                      ShowRoleStep(nextStep, false);
                      if (after) after();
                  });
}

void TutorialGamePanel::SkipRoles() {
    PopUpGameTutorial& o = *popUpGameTutorial;
    // curStep is the step whose text has just been read. Steps 0, 3, 4, 7 and 8 are text alone and
    // take the default. The others up to 13 open a demonstration, and the handler of its control
    // shows the following step when it has played.
    switch (curStep) {
        case 1:
            o.ShowMaskPage();
            // Either mask will do; the pointer offers the first.
            o.ClickAnimationAt(*o.maskChoices[0]);
            return AwaitFor(Await::Mask);
        case 2:
            o.ShowFrame1();
            o.ClickAnimationAt(*o.frame1Button);
            return AwaitFor(Await::Card);
        case 5:
            return Night(1, "IDS_ROLEGHOST", [this] {
                popUpGameTutorial->ShowGhostButtons();
                AwaitFor(Await::Ghost);
            });
        case 6:
            return Night(2, "IDS_ROLEHAND", [this] {
                popUpGameTutorial->ShowHandsButtons();
                AwaitFor(Await::Hand);
            });
        case 9:
            // This one happens by day, so Night and its dark sound aren't used, and the second
            // message repeats the text of step 9 itself. Seat 2, filled in step 6, is the target
            // later on.
            return Announce2(BGColor::Gray, Text("IDS_DISCUSS"), Text(StepKey(kRoles, 9)), [this] {
                popUpGameTutorial->ShowLegendButton();
                AwaitFor(Await::LegendKill);
            });
        case 10:
            return Night(3, "IDS_ROLESTALKER", [this] {
                popUpGameTutorial->ShowStalkerButtons();
                AwaitFor(Await::Stalk);
            });
        case 11:
            // No new player is needed: seat 1, killed in step 5, is the one brought back.
            return Night(-1, "IDS_ROLESORCERER", [this] {
                popUpGameTutorial->ShowSorcererButtons();
                AwaitFor(Await::Revive);
            });
        case 12:
            return Night(-1, "IDS_ROLEEROS", [this] {
                popUpGameTutorial->ShowErosButtons();
                AwaitFor(Await::Love);
            });
        case 13:
            return Night(-1, "IDS_ROLEHEALER", [this] {
                popUpGameTutorial->ShowHealerButtons();
                AwaitFor(Await::Heal);
            });
        case kLastRoleStep:
            curStep = kLastRoleStep + 1;
            return TutorialDone();
        default:
            return ShowRoleStep(curStep + 1, true);
    }
}

// The script goes on waiting for Mask, so the learner can switch until confirming. With isMan
// false the mask is 1: seat 0 and the learner's card are both rebuilt with it, choice 1 is
// highlighted and choice 0 returns to the list colour.
void TutorialGamePanel::SelectMask(bool isMan) {
    if (tutorialType != 1 || await_ != Await::Mask) return;
    const int mask = isMan ? 0 : 1;
    CreatePlayer(0, mask);
    CreatePlayer(kLearnerCard, mask);
    PopUpGameTutorial& o = *popUpGameTutorial;
    for (size_t i = 0; i < o.maskChoices.size(); ++i) {
        const bool chosen = static_cast<int>(i) == mask;
        o.maskChoices[i]->Find("imgSelected")->SetActive(chosen);
        o.maskChoices[i]->color =
            chosen ? ui::theme().color.buttonPrimary : ui::theme().color.panelList;
    }
    if (auto* confirm = o.maskPage->FindAs<ui::Button>("btnConfirm")) {
        confirm->interactable = true;
        o.ClickAnimationAt(*confirm);
    }
}

// Confirms the choice. The button becomes interactable only in SelectMask(bool), so step 2 can't
// be reached before a mask has been picked.
void TutorialGamePanel::SelectMask() {
    if (tutorialType != 1 || await_ != Await::Mask) return;
    auto* confirm = popUpGameTutorial->maskPage->FindAs<ui::Button>("btnConfirm");
    if (confirm == nullptr || !confirm->interactable) return;
    popUpGameTutorial->HideMaskPage();
    popUpGameTutorial->HideButtons();
    ShowRoleStep(2, false);
}

void TutorialGamePanel::ClickFrame1() {
    if (tutorialType == 1 && await_ == Await::Card) {
        AwaitFor(Await::Busy);
        popUpGameTutorial->ClickFrame1([this] { ShowRoleStep(3, false); });
        return;
    }
    // In the buttons part the same card stands for two controls. Passing control_ itself satisfies
    // the comparison in Pressed, whose checks of the part and the wait still turn away a value
    // left from an earlier run.
    if (control_ == Control::GiftCard || control_ == Control::ProfileCard) Pressed(control_);
}

void TutorialGamePanel::ActionRoleOne(int seat) {
    if (tutorialType == 2) return ActionTourOne(seat);
    if (tutorialType != 1) return;
    // Each case checks the seat before it marks the script Busy, so a tap on the wrong seat leaves
    // the wait as it was.
    switch (await_) {
        case Await::Ghost:
            if (seat != 1) return;
            AwaitFor(Await::Busy);
            return Day(
                Text("IDS_KILLGHOST", {playerNames[1]}),
                [this] {
                    PlaySound(audioTombKill, false);
                    tutPlayers[1]->KillPlayer(true);
                },
                6);
        case Await::LegendTarget:
            if (seat != 2) return;
            AwaitFor(Await::Busy);
            PlaySound(audioLegend, false);
            // Day isn't used here because its bright clip would replace the legend's, as both play
            // on the same source.
            return Announce2Func(
                BGColor::Gray, Text("IDS_LEGEND1"), Text("IDS_LEGEND2", {playerNames[2]}),
                [this] { tutPlayers[2]->KillPlayer(true); }, [this] { ShowRoleStep(10, false); });
        case Await::Stalk:
            if (seat != 3) return;
            AwaitFor(Await::Busy);
            return Day(
                Text("ORDER"), [this] { tutPlayers[3]->ShowSide(9); }, 11,
                [this] { tutPlayers[3]->BackClick(false); });
        case Await::Revive:
            if (seat != 1) return;
            AwaitFor(Await::Busy);
            return Day(
                Text("IDS_REVIVED2", {playerNames[1]}),
                [this] {
                    PlaySound(audioSorcerer, false);
                    tutPlayers[1]->KillPlayer(false);
                },
                12);
        case Await::Love:
            // Both taps come in under Await::Love, and the flag tells them apart. Seat 3 tapped
            // first is refused, seat 1 sets the flag, seat 1 again is refused, and seat 3 then
            // goes on to the announcement. PrepareGameRoom clears the flag for the next run.
            if (seat == 1 && !tutErosFirstDone) {
                // The first lover chosen: the script waits for the second.
                tutErosFirstDone = true;
                PopUpGameTutorial& o = *popUpGameTutorial;
                o.btnOne[1]->interactable = false;
                o.btnOne[3]->interactable = true;
                o.ClickAnimationAt(*o.btnOne[3]);
                return;
            }
            if (seat != 3 || !tutErosFirstDone) return;
            AwaitFor(Await::Busy);
            return Day(
                Text("IDS_DARKLOVE"),
                [this] {
                    PlaySound(audioEros, false);
                    tutPlayers[1]->ShowLove(true);
                    tutPlayers[3]->ShowLove(true);
                },
                13,
                [this] {
                    tutPlayers[1]->ShowLove(false);
                    tutPlayers[3]->ShowLove(false);
                });
        case Await::Heal:
            if (seat != 1) return;
            AwaitFor(Await::Busy);
            return Day(
                Text("IDS_HEALED"), [this] { PlaySound(audioHealer, false); }, 14);
        default:
            return;
    }
}

// Both buttons of seat 2's pair wait on Hand, and going Busy at once lets only one of them run.
// Either answer leads to step 7.
void TutorialGamePanel::ActionRoleTwoFirst() {
    if (tutorialType != 1 || await_ != Await::Hand) return;
    AwaitFor(Await::Busy);
    Day(
        Text("PHILOSOPHER"), [this] { tutPlayers[2]->ShowRole(9); }, 7,
        [this] { tutPlayers[2]->BackClick(false); });
}

void TutorialGamePanel::ActionRoleTwoSecond() {
    if (tutorialType != 1 || await_ != Await::Hand) return;
    AwaitFor(Await::Busy);
    Day(
        Text("IDS_ROLEBLOCKED"),
        [this] {
            PlaySound(audioCaptive, false);
            // ShowMid doesn't touch the colour, so the last callback restores it once step 7 is
            // up. If the learner leaves before that, PrepareGameRoom does.
            midNotice->color = kCaptiveRed;
        },
        7, [this] { midNotice->color = ui::theme().color.textOnDark; });
}

// The first of two taps. Moving the wait from LegendKill to LegendTarget is what lets
// ActionRoleOne accept seat 2 next.
void TutorialGamePanel::ActionRoleKill() {
    if (tutorialType != 1 || await_ != Await::LegendKill) return;
    popUpGameTutorial->HideButtons();
    popUpGameTutorial->ShowLegendButtons();
    AwaitFor(Await::LegendTarget);
}

// ---------------------------------------------------------------- tours

void TutorialGamePanel::StartTours() {
    CancelRoutines();
    popUpGameTutorial->Stop();
    tutorialType = 2;
    PrepareGameRoom();
    // Unlike the roles, the tours need the whole table from the start, since the votes are spread
    // over it. Each seat gets its own index as mask. This has to follow PrepareGameRoom, which
    // would reset the seats again.
    for (int n = 0; n < kSeats; ++n) CreatePlayer(n, n);
    popUpGameTutorial->SetActive(true);
    ShowTourStep(0);
}

void TutorialGamePanel::ShowTourStep(int n) {
    curStep = n;
    popUpGameTutorial->HideButtons();
    // tourStep has six entries and is indexed unchecked, so n must be 0 to 5.
    popUpGameTutorial->Show(Text(StepKey(kTours, n)), tourStep[static_cast<size_t>(n)], true,
                            false);
    AwaitFor(Await::Continue);
}

// Both ends are included: VotesOn(0, 4, 8) puts five marks on seat 0. With first above last
// nothing is marked.
void TutorialGamePanel::VotesOn(int seat, int first, int last) {
    for (int v = first; v <= last; ++v) tutPlayers[static_cast<size_t>(seat)]->ShowVote(v);
}

void TutorialGamePanel::HideAllVotes() {
    for (int s = 0; s < kSeats; ++s) tutPlayers[static_cast<size_t>(s)]->HideVote();
}

void TutorialGamePanel::SkipTours() {
    const std::string learner = playerNames[0], accused = playerNames[1];
    // Step 0 is text alone and step 2 plays a night with nothing to tap. Steps 1, 3, 4 and 5 end
    // in a wait for a vote or the skip button, which ActionTourOne answers.
    switch (curStep) {
        case 0:
            return ShowTourStep(1);
        case 1:
            PlaySound(audioTourLeader, false);
            return Announce2(BGColor::Green, Text("IDS_WHOISLEADER"), Text("IDS_VOTEFORLEADER"),
                             [this] {
                                 popUpGameTutorial->ShowVoteButtons(false);
                                 AwaitFor(Await::Vote);
                             });
        case 2:
            PlaySound(audioTourDark, false);
            return Announce2(BGColor::Black, Text("IDS_DARK"),
                             "PHILOSOPHER<br>" + Text("IDS_PHILOSOPHERINFO"),
                             [this] { ShowTourStep(3); });
        case 3:
            PlaySound(audioTourVote, false);
            return Announce(BGColor::Gray, Text("IDS_VOTEFORSUSPECT"), [this] {
                popUpGameTutorial->ShowVoteButtons(false);
                AwaitFor(Await::Vote);
            });
        case 4:
            // The marks of the vote in step 3 stay up while the text of step 4 is read, so they
            // are taken down only now.
            HideAllVotes();
            PlaySound(audioTourDefend, false);
            return Announce(BGColor::Purple, Text("IDS_DEFENDING", {learner}), [this] {
                popUpGameTutorial->ShowSkipButton();
                AwaitFor(Await::DefenceSkip);
            });
        case 5:
            return Announce(BGColor::Purple, Text("IDS_DEFENDING", {accused}), [this] {
                popUpGameTutorial->ShowVoteButtons(true);
                AwaitFor(Await::Vote);
            });
        default:
            return;
    }
}

void TutorialGamePanel::ActionTourOne(int seat) {
    if (tutorialType != 2) return;
    // The skip button reports itself as seat -1 and counts only during the learner's defence; the
    // votes below accept seat 1 alone.
    if (await_ == Await::DefenceSkip && seat == -1) {
        AwaitFor(Await::Busy);
        return ShowTourStep(5);
    }
    if (await_ != Await::Vote || seat != 1) return;
    AwaitFor(Await::Busy);
    const std::string learner = playerNames[0], accused = playerNames[1];
    // Three votes share Await::Vote, and the step tells them apart: the leader in 1, the suspect
    // in 3, the hanging in 5.
    switch (curStep) {
        case 1:
            // The learner, voter 0, marks seat 1, and voters 1 to 8 mark seat 0: one against
            // eight. Nothing is counted; the announcement names the learner as leader outright, so
            // the marks must agree with it.
            VotesOn(1, 0, 0);
            VotesOn(0, 1, 8);
            return Announce2Func(
                BGColor::Green, Text("IDS_VOTEFORLEADER"), Text("IDS_ISLEADER", {learner}),
                [this] {
                    PlaySound(audioLeader, false);
                    tutPlayers[0]->ShowLeader(true);
                },
                [this] {
                    HideAllVotes();
                    ShowTourStep(2);
                });
        case 3:
            // Four marks on seat 1 and five on seat 0, so both players have to defend themselves.
            VotesOn(1, 0, 3);
            VotesOn(0, 4, 8);
            return Announce(BGColor::Purple, Text("IDS_DEFENDER2", {learner, accused}),
                            [this] { ShowTourStep(4); });
        case 5:
            // The hanging ends the part: there is no text for a step after it.
            PlaySound(audioTombHang, false);
            // The seat dies at once, before the overlay has stepped aside. The script is already
            // Busy, and TutorialDone follows about 3.5 seconds later.
            tutPlayers[1]->KillPlayer(true);
            return Announce(BGColor::Purple, Text("IDS_HANGED", {accused}),
                            [this] { TutorialDone(); });
        default:
            return;
    }
}

// ---------------------------------------------------------------- buttons

void TutorialGamePanel::StartButtons() {
    CancelRoutines();
    popUpGameTutorial->Stop();
    tutorialType = 3;
    PrepareGameRoom();
    for (PlayerFrame* seat : tutPlayers) seat->ResetState(false);
    popUpGameTutorial->SetActive(true);
    // SkipButtons counts up before it shows a step, so -1 makes step 0 the first. It has to be set
    // after PrepareGameRoom, which puts 0 here.
    curStep = -1;
    SkipButtons();
}

// Moves on without looking at await_, so a caller acting on a tap or a landing must have checked
// it first, as Skip, Pressed and GiftLanded do.
void TutorialGamePanel::SkipButtons() {
    if (tutorialType != 3) return;
    if (curStep == kLastButtonsStep) return TutorialDone();
    PopUpGameTutorial& o = *popUpGameTutorial;
    o.HideButtons();
    ++curStep;
    const bool last = curStep == kLastButtonsStep;
    o.Show(Text(StepKey(kButtons, curStep)), -1, last, false);
    // Step 7 points at no control. It waits for the continue hint, and that tap comes back through
    // Skip to the check at the top, which ends the part.
    if (last) {
        o.frame1->SetActive(false);
        return AwaitFor(Await::Continue);
    }
    // The text is up for a second before its control is shown; Busy keeps a tap in that time from
    // being matched against an outdated control_.
    AwaitFor(Await::Busy);
    After(1, [this] { ShowButtonsStep(); });
}

void TutorialGamePanel::ShowButtonsStep() {
    PopUpGameTutorial& o = *popUpGameTutorial;
    // Steps 0 to 4 take one tap. Steps 5 and 6 take two, GiftSend then GiftCard and ProfileCard
    // then Close, with Pressed changing control_ in between.
    switch (curStep) {
        case 0:
            control_ = Control::Mute;
            o.ShowBottom(*o.BottomBtnMute);
            break;
        case 1:
            control_ = Control::Chat;
            o.ShowChatDemo();
            break;
        case 2:
            control_ = Control::Role;
            o.ShowBottom(*o.BottomBtnRole);
            break;
        case 3:
            control_ = Control::Emote;
            o.ShowBottom(*o.BottomBtnEmote);
            break;
        case 4:
            control_ = Control::Gift;
            o.ShowBottom(*o.BottomBtnGift);
            break;
        case 5:
            control_ = Control::GiftSend;
            o.ShowGiftPage();
            break;
        case 6:
            control_ = Control::ProfileCard;
            // The card was reset when this part started, so it is filled again here, with mask 0
            // whatever was picked in the roles.
            CreatePlayer(kLearnerCard, 0);
            o.frame1->SetActive(true);
            o.ClickAnimationAt(*tutPlayers[kLearnerCard]->imgPlayerColor);
            break;
        default:
            return;
    }
    AwaitFor(Await::Control);
}

void TutorialGamePanel::Pressed(Control control) {
    if (tutorialType != 3 || await_ != Await::Control || control != control_) return;
    PopUpGameTutorial& o = *popUpGameTutorial;
    switch (control) {
        case Control::GiftSend:
            // The gift chosen: now the card it goes to.
            o.BottomGift->SetActive(false);
            // Only control_ changes: the wait stays Control and curStep stays 5, so the coming tap
            // on the card still belongs to this step.
            control_ = Control::GiftCard;
            o.GiftButtonSend();
            return;
        case Control::GiftCard:
            // The flight lands by itself (GiftLanded); taps meanwhile find
            // the script busy.
            AwaitFor(Await::Busy);
            // control_ has to remain GiftCard during the flight, because GiftLanded accepts the
            // landing only with that value and a Busy script.
            o.GiftFrameClick();
            return;
        case Control::ProfileCard:
            control_ = Control::Close;
            o.ShowProfilePage();
            return;
        case Control::Close:
            o.profilePage->SetActive(false);
            control_ = Control::Mute;
            return SkipButtons();
        default:
            control_ = Control::Mute;
            return SkipButtons();
    }
}

// A landing that arrives after Leave is ignored, as tutorialType is 0 by then. An accepted one
// moves the part from step 5 to step 6.
void TutorialGamePanel::GiftLanded() {
    if (tutorialType != 3 || control_ != Control::GiftCard || await_ != Await::Busy) return;
    control_ = Control::Mute;
    SkipButtons();
}
