/*
 * Keeps a viewer's place in a list of frames as an index plus the seconds already played of that
 * frame. Update feeds time in and crosses frame borders, while seeking and stepping move the index
 * directly and clear the elapsed time.
 */
#include "replay/Player.h"

#include <algorithm>
#include <utility>

namespace replay {

// The list is never empty after this, which Current and the size() - 1 in Seek rely on.
Player::Player(std::vector<Frame> frames) : frames_(std::move(frames)) {
    // A player always has a frame to show.
    if (frames_.empty()) frames_.push_back({});
}

void Player::SetSpeed(int speed) {
    for (int s : kSpeeds)
        if (s == speed) speed_ = speed;
}

void Player::NextSpeed() {
    const size_t n = std::size(kSpeeds);
    for (size_t i = 0; i < n; ++i) {
        if (kSpeeds[i] == speed_) {
            // From 16, the last entry, (2 + 1) % 3 wraps to index 0 and speed 1.
            speed_ = kSpeeds[(i + 1) % n];
            return;
        }
    }
    speed_ = kSpeeds[0];
}

double Player::Seconds(size_t i) const {
    const rules::Step& s = frames_[i].step;
    switch (s.kind) {
        case rules::StepKind::Turn:
            return kTurnSeconds;
        case rules::StepKind::Timed:
        case rules::StepKind::Wait:
            return std::max(1, s.seconds);
        case rules::StepKind::Ended:
            break;
    }
    return 0;
}

bool Player::PhaseStart(size_t i) const {
    return i == 0 || frames_[i].step.tour != frames_[i - 1].step.tour;
}

// Even when the index stays the same, the frame restarts from zero.
bool Player::Seek(size_t index) {
    index = std::min(index, frames_.size() - 1);
    elapsed_ = 0;
    if (index == index_) return false;
    index_ = index;
    return true;
}

bool Player::StepForward() {
    size_t i = index_ + 1;
    while (i < frames_.size() && !PhaseStart(i)) ++i;
    // The last phase has no next one: forward goes to the end.
    return Seek(std::min(i, frames_.size() - 1));
}

bool Player::StepBack() {
    size_t i = index_;
    // Already at a phase's start (or just there): the one before.
    if (PhaseStart(i) && elapsed_ == 0 && i > 0) --i;
    while (i > 0 && !PhaseStart(i)) --i;
    const bool moved = i != index_;
    elapsed_ = 0;
    index_ = i;
    return moved;
}

bool Player::Update(double seconds) {
    if (paused_ || AtEnd() || seconds <= 0) return false;
    elapsed_ += seconds * speed_;
    bool changed = false;
    // Leftover time carries into the next frame: 1.5 seconds at speed 4 is 6, enough to pass two
    // turns of 2 seconds and finish a third.
    while (!AtEnd() && elapsed_ >= Seconds(index_)) {
        elapsed_ -= Seconds(index_);
        ++index_;
        changed = true;
    }
    if (AtEnd()) elapsed_ = 0;
    return changed;
}

}  // namespace replay
