#include "rules/View.h"

#include <bit>

#include "rules/ButtonTable.h"

namespace rules {

namespace {

// Which seats of the viewer's turn carry its buttons, worked out once per
// view rather than once per seat, as a rule a single seat can be tested
// against (a press) or the whole table turned into a seat set (a view).
struct Row {
    bool buttons = false;
    Targets targets = Targets::Living;
    bool onlyGood = false;  // the Hand knows the camps and only ever picks from the good one
    int notSeat = -1;       // the Eros's first lover is not offered again
};

// The night rows by role and the day rows by phase, looked up rather than
// switched on: the role whose turn it is changes from turn to turn, and a
// jump through a switch on it would be mispredicted about as often. An offer
// points at its keys in these tables, so it is a few words to copy.
constexpr auto kNightRows = [] {
    std::array<NightButtons, 10> t{};
    for (size_t r = 0; r < t.size(); ++r) t[r] = NightButtonsOf(static_cast<Role>(r));
    return t;
}();
constexpr auto kDayRows = [] {
    std::array<DayButtons, 22> t{};
    // The pass-and-play Eros picks in the night turns: its day phase is the
    // match screen's alone.
    for (size_t p = 0; p < t.size(); ++p)
        if (static_cast<Tour>(p) != Tour::Eros) t[p] = DayButtonsOf(static_cast<Tour>(p));
    return t;
}();
constexpr auto kDayKeys = [] {
    std::array<Buttons, kDayRows.size()> t{};
    for (size_t p = 0; p < t.size(); ++p) t[p] = {kDayRows[p].key, "", ""};
    return t;
}();
constexpr NightButtons kNoNightRow{};
constexpr DayButtons kNoDayRow{};
constexpr Buttons kSkipKeys{"IDS_SKIP", "", ""};
constexpr Buttons kLegendKillKeys{kLegendKillKey, "", ""};

// Fills every field of the offer but its seats, and the rule for those.
void RowOf(const MatchState& st, int viewer, bool legendChoice, Offer& o, Row& row) {
    if (!st.Valid(viewer) || !st.started || !st.Alive(viewer)) return;
    const Role me = st.RoleOf(viewer);
    const Tour t = st.tour;
    o.killButton = t == kLegendKillTour && me == Role::Legend && !st.legendUsed;
    legendChoice = legendChoice && o.killButton;

    if (t == Tour::DarkVoting) {
        // A pass-and-play night turn reads the holder's own row: a power that
        // picks nothing tonight, or a one-time power already spent, still
        // shows IDS_SKIP on the seats its row names, since every player must
        // press something before passing the phone on.
        if (me == Role::None) return;
        const NightButtons& own = static_cast<size_t>(me) < kNightRows.size()
                                      ? kNightRows[static_cast<size_t>(me)]
                                      : kNoNightRow;
        // The skip comes with the seats' buttons: a table of one has neither.
        o.skip = own.skipButton && st.Count() > 1;
        row.buttons = true;
        row.targets = own.targets;
        row.onlyGood = me == Role::Hand;
        // ActingRole, spelt out: whether the kill passed to this seat (a
        // match without a Politician counts it as dead here exactly as the
        // pick does, so the buttons always match what pressing them
        // records), or its one-time power is spent.
        const bool killPassed = (me == Role::Hand && st.HandHoldsKill()) ||
                                (me == Role::Politician && !st.RoleAlive(Role::Ghost));
        const bool spent = ((me == Role::Stalker) & st.stalkerUsed) |
                           ((me == Role::Sorcerer) & st.sorcererUsed) |
                           ((me == Role::Eros) & st.erosUsed);
        // The number of buttons is known on each path: the Hand's own row
        // alone has two.
        if (killPassed) {
            o.action = &kNightRows[static_cast<size_t>(Role::Ghost)].action;
            o.options = 1;
        } else if (spent || own.PicksNothing()) {
            o.action = &kSkipKeys;
            o.options = 1;
        } else {
            o.action = &own.action;
            o.twoButtons = own.TwoButtons();
            o.options = own.TwoButtons() ? 2 : 1;
            if (me == Role::Eros) row.notSeat = st.erosFirst;
        }
        return;
    }
    const bool known = static_cast<size_t>(t) < kDayRows.size();
    const DayButtons& day = known ? kDayRows[static_cast<size_t>(t)] : kNoDayRow;
    if (day.key.empty()) return;
    o.skip = day.skipButton;
    row.buttons = true;
    row.targets = day.targets;
    o.action = legendChoice ? &kLegendKillKeys : &kDayKeys[static_cast<size_t>(t)];
    o.options = 1;
}

// Whether seat s carries the row's buttons. Never the viewer's own seat.
bool OnRow(const MatchState& st, const Row& row, int viewer, int s) {
    if (!row.buttons || s == viewer || s == row.notSeat || !st.Valid(s)) return false;
    if (row.onlyGood && !IsGood(st.RoleOf(s))) return false;
    const bool alive = st.Alive(s);
    switch (row.targets) {
        case Targets::Living:
            return alive;
        case Targets::Dead:
            return !alive;
        case Targets::Defenders:
            return alive && (s == st.hanging1 || s == st.hanging2);
    }
    return false;
}

// The same rule for the whole table at once.
SeatSet RowSeats(const MatchState& st, const Row& row, int viewer, SeatSet alive) {
    if (!row.buttons) return 0;
    // Most turns offer the living: tested first, rather than through a jump.
    unsigned seats = alive;
    if (row.targets == Targets::Dead) {
        seats = ((1u << st.Count()) - 1u) & ~unsigned{alive};
    } else if (row.targets == Targets::Defenders) {
        seats = 0;
        if (st.Valid(st.hanging1)) seats |= 1u << st.hanging1;
        if (st.Valid(st.hanging2)) seats |= 1u << st.hanging2;
        seats &= alive;
    }
    seats &= ~(1u << viewer);
    if (st.Valid(row.notSeat)) seats &= ~(1u << row.notSeat);
    if (row.onlyGood) seats &= st.GoodSeats();
    return static_cast<SeatSet>(seats);
}

struct Viewer {
    bool evil = false;
    bool stalker = false;
    bool lover = false;
};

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

Offer OffersOf(const MatchState& st, int viewer, bool legendChoice) {
    return OffersOf(st, viewer, legendChoice, st.AliveSeats());
}

Offer OffersOf(const MatchState& st, int viewer, bool legendChoice, SeatSet alive) {
    Offer o;
    Row row;
    RowOf(st, viewer, legendChoice, o, row);
    o.seats = RowSeats(st, row, viewer, alive);
    return o;
}

bool Offers(const MatchState& st, int viewer, int target, int option, bool legendChoice) {
    if (option < 0 || option >= 3) return false;
    Offer o;
    Row row;
    RowOf(st, viewer, legendChoice, o, row);
    return OnRow(st, row, viewer, target) && !(*o.action)[static_cast<size_t>(option)].empty();
}

View ViewFor(const MatchState& st, int viewer, bool legendChoice) {
    View view;
    view.viewer = viewer;
    const int n = st.Count();
    view.seats.resize(static_cast<size_t>(n));
    if (!st.Valid(viewer)) return view;

    const Role me = st.RoleOf(viewer);
    Viewer c;
    c.evil = IsEvil(me);
    c.stalker = me == Role::Stalker;
    c.lover = st.IsLover(viewer);
    const Offer offer = OffersOf(st, viewer, legendChoice);
    for (int s = 0; s < n; ++s) {
        SeatView& v = view.seats[static_cast<size_t>(s)];
        SetVisibility(st, c, viewer, s, v);
        if ((offer.seats >> s & 1u) != 0) {
            v.action = *offer.action;
            v.twoButtons = offer.twoButtons;
        }
    }
    view.skip = offer.skip;
    view.killButton = offer.killButton;
    return view;
}

}  // namespace rules
