#include "rules/View.h"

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

void NightButtons(const MatchState& st, int viewer, int s, SeatView& v, bool& skip) {
    const bool living = st.Alive(s);
    switch (st.RoleOf(viewer)) {
        case Role::Ghost:
            if (living) v.action[0] = "IDS_KILL";
            break;
        case Role::Hand:
            if (!living || !IsGood(st.RoleOf(s))) break;
            // Once the Hand holds the kill its buttons say so. A match without a
            // Politician counts it as dead here exactly as the pick does, so the
            // buttons always match what pressing them records.
            if (st.HandHoldsKill()) {
                v.action[0] = "IDS_KILL";
            } else {
                v.action[1] = "IDS_CAPTIVE";
                v.action[2] = "IDS_FOLLOW";
                v.twoButtons = true;
            }
            break;
        case Role::Politician:
            if (living) v.action[0] = st.RoleAlive(Role::Ghost) ? "IDS_SKIP" : "IDS_KILL";
            break;
        case Role::Stalker:
            skip = true;
            if (living) v.action[0] = st.stalkerUsed ? "IDS_SKIP" : "IDS_STALK";
            break;
        case Role::Sorcerer:
            skip = true;
            if (!living) v.action[0] = st.sorcererUsed ? "IDS_SKIP" : "IDS_REVIVE";
            break;
        case Role::Healer:
            if (living) v.action[0] = "IDS_HEAL";
            break;
        case Role::Eros:
            if (!living) break;
            if (st.erosUsed)
                v.action[0] = "IDS_SKIP";
            else if (s != st.erosFirst)
                v.action[0] = "IDS_LOVE";
            break;
        case Role::Legend:
        case Role::Philosopher:
            skip = true;
            if (living) v.action[0] = "IDS_SKIP";
            break;
        case Role::None:
            break;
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
        t == Tour::BrightVoting && st.RoleOf(viewer) == Role::Legend && !st.legendUsed;
    view.killButton = legendMayKill;
    legendChoice = legendChoice && legendMayKill;

    for (int s = 0; s < st.Count(); ++s) {
        if (s == viewer) continue;
        SeatView& v = view.seats[static_cast<size_t>(s)];
        const bool living = st.Alive(s);
        switch (t) {
            case Tour::LeaderVoting:
            case Tour::LeaderVoting2:
                view.skip = true;
                if (living) v.action[0] = "IDS_VOTE";
                break;
            case Tour::BrightVoting:
                if (living) v.action[0] = legendChoice ? "IDS_KILL" : "IDS_VOTE";
                break;
            case Tour::DefendVoting:
                view.skip = true;
                if (living && (s == st.hanging1 || s == st.hanging2)) v.action[0] = "IDS_HANG";
                break;
            case Tour::DarkVoting:
                NightButtons(st, viewer, s, v, view.skip);
                break;
            default:
                break;
        }
    }
    return view;
}

}  // namespace rules
