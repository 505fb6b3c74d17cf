// The central message and the countdown that go with every phase. Both are
// delayed routines of the match screen, so even a delay of 0 lands on a later
// frame; the local match uses them the same way.
#include <algorithm>
#include <cmath>
#include <memory>

#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"
#include "ui/Theme.h"

namespace Define = FTServerCore::Define;

// Shows message1 after delay, then message2 together with action once half of totalTime has also
// passed. With totalTime 6 and delay 1, message1 comes at 1 s, and message2 and the action at 1 +
// 3 = 4 s.
void GamePanel::PanelDoubleMessage(const std::string& message1, const std::string& message2,
                                   std::function<void()> action, float totalTime, float delay) {
    const float second = totalTime * 0.5f + delay;
    ChangePanelMessage(message1, delay);
    ChangePanelMessage(message2, second);
    DoActionWithDelay(std::move(action), second);
}

// The text is captured by value, because the caller's string may be gone by the time the routine
// runs.
void GamePanel::ChangePanelMessage(const std::string& message, float delay) {
    After(delay, [this, message] { ShowPanelMessageNow(message); });
}

// The order of the tests is the priority: a leader choice wins over night, and night wins over the
// tour number. Tour 17 is therefore Purple by day but Black while model.night is set.
BGColor GamePanel::SchemeForState() const {
    if (model.leaderChooseTour) return BGColor::Green;
    if (model.night) return BGColor::Black;
    if (model.tour >= 16 && model.tour <= 19) return BGColor::Purple;
    if (model.tour == Define::TOUR_EROS) return BGColor::Pink;
    return BGColor::Gray;
}

// Puts the message up at once and logs it in the chat. The old tween is killed first, or two of
// them would drive the same scale. The back colour comes from the state at this moment, so a
// delayed message takes the colour of the phase it appears in.
void GamePanel::ShowPanelMessageNow(const std::string& message) {
    if (tweenMid) tweenMid->Kill();
    midNotice->scale = {0, 0};
    midNotice->text = message;
    tweenMid = Own(engine().tweens().Scale(*midNotice, {1, 1}, 0.5));
    model.chat.Phase(message);
    DrawChat();
    ChangeBackColor(SchemeForState());
}

void GamePanel::ChangePanelTimer(int32_t time, float delay) {
    After(delay, [this, time] {
        // An older countdown has to stop here, or its updates would keep writing into the same
        // counter and bar.
        if (tweenTimer) tweenTimer->Kill();
        midCounter->text.clear();
        timerTrack->SetActive(time > 0);
        timerBar->fillAmount = 1;
        timerBar->color = ui::theme().color.barLevel;
        auto& clock = engine().clock();
        // The end is fixed when the routine runs, not when it was queued, so the delay does not
        // eat into the countdown. Widening to 64 bits before multiplying keeps a large time from
        // overflowing.
        const int64_t end = clock.WallUtcMs() + int64_t(time) * 1000;
        // Shared, because the update lambda is not mutable and outlives this routine: it can
        // change the flag only through the pointer.
        auto played = std::make_shared<bool>(false);
        // The number shown comes from the wall clock, not from the counter,
        // so a slow frame never makes the countdown lag behind the server.
        tweenTimer =
            Own(engine()
                    .tweens()
                    .Value(time, 0, time, [](double) {})
                    ->SetEase(engine::Ease::Linear)
                    ->OnUpdate([this, end, played, time] {
                        const int64_t leftMs = end - engine().clock().WallUtcMs();
                        // Rounds up to whole seconds: 2001 ms shows 3, 2000 ms shows 2, and 0
                        // appears only when the time is up.
                        const int64_t left = leftMs <= 0 ? 0 : (leftMs + 999) / 1000;
                        midCounter->text = std::to_string(left);
                        const double whole = double(time) * 1000;
                        // The share of time left, so 15 s of 60 fills 0.25. A time of 0 would
                        // divide by zero, and the clamp holds the range if the wall clock is
                        // moved.
                        timerBar->fillAmount =
                            whole > 0
                                ? static_cast<float>(std::clamp(double(leftMs) / whole, 0.0, 1.0))
                                : 0.0f;
                        if (left <= 3) timerBar->color = ui::theme().color.textWarning;
                        const bool voting = model.tour == Define::TOUR_LEADER_VOTING ||
                                            model.tour == Define::TOUR_BRIGHT_VOTING ||
                                            model.tour == Define::TOUR_DEFEND_VOTING;
                        // The number stays at 3 for about a second of frames, so the flag limits
                        // the clip to one play per countdown.
                        if (voting && left == 3 && !*played) {
                            *played = true;
                            host_.PlayOneShot(audioLastThreeSec);
                        }
                    })
                    ->OnComplete([this] {
                        midCounter->text.clear();
                        timerTrack->SetActive(false);
                    }));
    });
}

void GamePanel::DoActionWithDelay(std::function<void()> action, float delay) {
    // Calling an empty std::function throws, so a caller may pass no action at all.
    After(delay, [action = std::move(action)] {
        if (action) action();
    });
}

// The pointer leads to a field of this panel, so it stays good for delayed use while the panel
// lives. None gives null, which callers must test.
const std::string* GamePanel::ClipOf(match::PhaseSound s) const {
    using S = match::PhaseSound;
    switch (s) {
        case S::TourLeader:
            return &audioTourLeader;
        case S::TourVote:
            return &audioTourVote;
        case S::Leader:
            return &audioLeader;
        case S::TourDark:
            return &audioTourDark;
        case S::TourInDark:
            return &audioTourInDark;
        case S::TourBright:
            return &audioTourBright;
        case S::TourDefend:
            return &audioTourDefend;
        case S::Ghost:
            return &audioGhost;
        case S::Eros:
            return &audioEros;
        case S::TombKill:
            return &audioTombKill;
        case S::TombHang:
            return &audioTombHang;
        case S::Healer:
            return &audioHealer;
        case S::Sorcerer:
            return &audioSorcerer;
        case S::None:
            break;
    }
    return nullptr;
}

void GamePanel::Play(const match::Steps& steps) {
    using K = match::Step::Kind;
    for (const match::Step& step : steps) {
        const bool now = step.at == match::Step::kNow;
        // kNow is a marker and not a time, so it is turned into 0 before it can serve as a delay.
        // Deaths, revivals and countdowns have no immediate path: with kNow they still go through
        // a delayed routine.
        const float at = now ? 0.0f : static_cast<float>(step.at);
        switch (step.kind) {
            case K::Message: {
                // The text is looked up while the list is walked, even when it is shown later.
                const std::string text = step.args.empty() ? host_.GetText(step.key)
                                                           : host_.GetText(step.key, step.args);
                if (now)
                    ShowPanelMessageNow(text);
                else
                    ChangePanelMessage(text, at);
                break;
            }
            case K::Countdown:
                ChangePanelTimer(step.seconds, at);
                break;
            case K::Sound:
                if (const std::string* clip = ClipOf(step.sound)) {
                    if (now)
                        host_.PlayOneShot(*clip);
                    else
                        After(at, [this, clip] { host_.PlayOneShot(*clip); });
                }
                break;
            case K::Dies:
            case K::Revives:
                // The step is copied, since the list may not outlive the delay. The model changes
                // only when the routine runs, and the seat is redrawn right after it.
                After(at, [this, step] {
                    model.Apply(step);
                    DrawSeat(step.seat);
                });
                break;
            case K::RestoreMessage:
                // Saves the text on screen while the list is walked, before any delayed message of
                // the same list replaces it. Putting it back bypasses ShowPanelMessageNow, so the
                // chat gets no second entry and the back colour stays.
                After(step.at, [this, saved = midNotice->text] {
                    if (tweenMid) tweenMid->Kill();
                    midNotice->scale = {0, 0};
                    midNotice->text = saved;
                    tweenMid = Own(engine().tweens().Scale(*midNotice, {1, 1}, 0.5));
                });
                break;
        }
    }
}
