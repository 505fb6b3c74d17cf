#include "rules/View.h"

#include "rules/ButtonTable.h"

namespace rules {

namespace {

// What the viewer knows of seat s, before buttons.
void SetVisibility(const MatchState& st, int viewer, int s, SeatView& v) {
    const Role me = st.RoleOf(viewer);
    const Player& p = st.At(s);
    if (IsEvil(me)) {
        v.camp = true;
        // A followed Stalker keeps its role hidden: only roles from the Legend up show.
        v.role = p.followed && static_cast<uint8_t>(p.role) >= static_cast<uint8_t>(Role::Legend);
    } else if (me == Role::Stalker) {
        v.camp = p.stalked;
        v.role = p.stalkedRole;
    }
    if (s == viewer) v.camp = v.role = true;
    v.love = st.IsLover(s) && st.IsLover(viewer);
}

bool IsTarget(const MatchState& st, Targets targets, int s) {
    switch (targets) {
        case Targets::Living:
            return st.Alive(s);
        case Targets::Dead:
            return st.Valid(s) && !st.Alive(s);
        case Targets::Defenders:
            return st.Alive(s) && (s == st.hanging1 || s == st.hanging2);
    }
    return false;
}

// A pass-and-play night turn reads the holder's own row: a power that picks
// nothing tonight, or a one-time power already spent, still shows IDS_SKIP on
// the seats its row names, since every player must press something before
// passing the phone on.
void NightSeatButtons(const MatchState& st, int viewer, int s, SeatView& v, bool& skip) {
    const Role me = st.RoleOf(viewer);
    if (me == Role::None) return;
    const NightButtons own = NightButtonsOf(me);
    skip = skip || own.skipButton;
    if (!IsTarget(st, own.targets, s)) return;
    // The Hand knows the camps and only ever picks from the good one.
    if (me == Role::Hand && !IsGood(st.RoleOf(s))) return;
    const Role acting = ActingRole(st, viewer);
    if (acting != me && acting == Role::Ghost) {
        // The kill passed to this seat: a match without a Politician counts it
        // as dead here exactly as the pick does, so the buttons always match
        // what pressing them records.
        v.action[0] = NightButtonsOf(Role::Ghost).action[0];
    } else if (acting != me || own.PicksNothing()) {
        v.action[0] = "IDS_SKIP";
    } else if (me != Role::Eros || s != st.erosFirst) {
        v.action = own.action;
        v.twoButtons = own.TwoButtons();
    }
}

}  // namespace

View ViewFor(const MatchState& st, int viewer, bool legendChoice) {
    View view;
    view.viewer = viewer;
    view.seats.resize(static_cast<size_t>(st.Count()));
    if (!st.Valid(viewer)) return view;

    for (int s = 0; s < st.Count(); ++s)
        SetVisibility(st, viewer, s, view.seats[static_cast<size_t>(s)]);

    if (!st.started || !st.Alive(viewer)) return view;
    const Tour t = st.tour;
    const bool legendMayKill =
        t == kLegendKillTour && st.RoleOf(viewer) == Role::Legend && !st.legendUsed;
    view.killButton = legendMayKill;
    legendChoice = legendChoice && legendMayKill;

    // The pass-and-play Eros picks in the night turns: its day phase is the
    // match screen's alone.
    const DayButtons day = t == Tour::Eros ? DayButtons{} : DayButtonsOf(t);
    if (!day.key.empty()) view.skip = day.skipButton;
    for (int s = 0; s < st.Count(); ++s) {
        if (s == viewer) continue;
        SeatView& v = view.seats[static_cast<size_t>(s)];
        if (t == Tour::DarkVoting) {
            NightSeatButtons(st, viewer, s, v, view.skip);
        } else if (!day.key.empty() && IsTarget(st, day.targets, s)) {
            v.action[0] = legendChoice ? kLegendKillKey : day.key;
        }
    }
    return view;
}

}  // namespace rules
