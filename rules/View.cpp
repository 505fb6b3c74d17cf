#include "rules/View.h"

#include <bit>

#include "rules/ButtonTable.h"

namespace rules {

namespace {

// Everything about the viewer that its view depends on, worked out once per
// view rather than once per seat: a bot or a server asks for a view on every
// turn, and the role lookups behind the acting role would otherwise scan the
// table for each seat.
struct Viewer {
    bool evil = false;
    bool stalker = false;
    bool lover = false;
    Offer offer;
};

// The seats a row's buttons go on, before the viewer's own seat is taken out.
SeatSet TargetSeats(const MatchState& st, SeatSet alive, Targets targets) {
    const auto seated = static_cast<SeatSet>((1u << st.Count()) - 1u);
    switch (targets) {
        case Targets::Living:
            return alive;
        case Targets::Dead:
            return static_cast<SeatSet>(seated & ~alive);
        case Targets::Defenders: {
            unsigned d = 0;
            if (st.Valid(st.hanging1)) d |= 1u << st.hanging1;
            if (st.Valid(st.hanging2)) d |= 1u << st.hanging2;
            return static_cast<SeatSet>(alive & d);
        }
    }
    return 0;
}

Offer MakeOffer(const MatchState& st, int viewer, bool legendChoice, Role me) {
    Offer o;
    if (!st.started || !st.Alive(viewer)) return o;
    const Tour t = st.tour;
    o.killButton = t == kLegendKillTour && me == Role::Legend && !st.legendUsed;
    legendChoice = legendChoice && o.killButton;

    const SeatSet alive = st.AliveSeats();
    const auto others = static_cast<SeatSet>(~(1u << viewer));
    if (t == Tour::DarkVoting) {
        // A pass-and-play night turn reads the holder's own row: a power that
        // picks nothing tonight, or a one-time power already spent, still
        // shows IDS_SKIP on the seats its row names, since every player must
        // press something before passing the phone on.
        if (me == Role::None) return o;
        const NightButtons own = NightButtonsOf(me);
        // The skip comes with the seats' buttons: a table of one has neither.
        o.skip = own.skipButton && st.Count() > 1;
        SeatSet seats = static_cast<SeatSet>(TargetSeats(st, alive, own.targets) & others);
        // The Hand knows the camps and only ever picks from the good one.
        if (me == Role::Hand) seats &= st.GoodSeats();
        const Role acting = ActingRole(st, viewer);
        if (acting != me && acting == Role::Ghost) {
            // The kill passed to this seat: a match without a Politician
            // counts it as dead here exactly as the pick does, so the buttons
            // always match what pressing them records.
            o.action[0] = NightButtonsOf(Role::Ghost).action[0];
        } else if (acting != me || own.PicksNothing()) {
            o.action[0] = "IDS_SKIP";
        } else {
            o.action = own.action;
            o.twoButtons = own.TwoButtons();
            // The Eros's first lover is not offered again.
            if (me == Role::Eros && st.Valid(st.erosFirst))
                seats &= static_cast<SeatSet>(~(1u << st.erosFirst));
        }
        o.seats = seats;
        return o;
    }
    // The pass-and-play Eros picks in the night turns: its day phase is the
    // match screen's alone.
    const DayButtons day = t == Tour::Eros ? DayButtons{} : DayButtonsOf(t);
    if (day.key.empty()) return o;
    o.skip = day.skipButton;
    o.seats = static_cast<SeatSet>(TargetSeats(st, alive, day.targets) & others);
    o.action[0] = legendChoice ? kLegendKillKey : day.key;
    return o;
}

// What the viewer knows of seat s, before buttons.
void SetVisibility(const MatchState& st, const Viewer& c, int viewer, int s, SeatView& v) {
    const Player& p = st.players[static_cast<size_t>(s)];
    if (c.evil) {
        v.camp = true;
        // A followed Stalker keeps its role hidden: only roles from the Legend up show.
        v.role = p.followed && static_cast<uint8_t>(p.role) >= static_cast<uint8_t>(Role::Legend);
    } else if (c.stalker) {
        v.camp = p.stalked;
        v.role = p.stalkedRole;
    }
    if (s == viewer) v.camp = v.role = true;
    v.love = c.lover && st.IsLover(s);
}

}  // namespace

int Offer::Presses() const {
    int options = 0;
    for (std::string_view a : action) options += a.empty() ? 0 : 1;
    return SeatCount(seats) * options;
}

void Offer::Press(int i, int& target, int& option) const {
    int options = 0;
    for (std::string_view a : action) options += a.empty() ? 0 : 1;
    target = option = -1;
    if (options == 0 || i < 0 || i >= Presses()) return;
    // The (i / options)-th seat in the set, then the (i % options)-th button.
    unsigned left = seats;
    for (int k = i / options; k > 0; --k) left &= left - 1u;
    target = std::countr_zero(left);
    int k = i % options;
    for (option = 0; option < 3; ++option)
        if (!action[static_cast<size_t>(option)].empty() && k-- == 0) break;
}

Offer OffersOf(const MatchState& st, int viewer, bool legendChoice) {
    if (!st.Valid(viewer)) return {};
    return MakeOffer(st, viewer, legendChoice, st.RoleOf(viewer));
}

View ViewFor(const MatchState& st, int viewer, bool legendChoice) {
    View view;
    view.viewer = viewer;
    const int n = st.Count();
    view.seats.resize(static_cast<size_t>(n));
    if (!st.Valid(viewer)) return view;

    Viewer c;
    const Role me = st.RoleOf(viewer);
    c.evil = IsEvil(me);
    c.stalker = me == Role::Stalker;
    c.lover = st.IsLover(viewer);
    c.offer = MakeOffer(st, viewer, legendChoice, me);
    for (int s = 0; s < n; ++s) {
        SeatView& v = view.seats[static_cast<size_t>(s)];
        SetVisibility(st, c, viewer, s, v);
        if ((c.offer.seats >> s & 1u) != 0) {
            v.action = c.offer.action;
            v.twoButtons = c.offer.twoButtons;
        }
    }
    view.skip = c.offer.skip;
    view.killButton = c.offer.killButton;
    return view;
}

}  // namespace rules
