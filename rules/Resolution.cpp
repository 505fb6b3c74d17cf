/*
 * Settles the picks of a finished pass of turns into timed events and state changes. The night,
 * defence and hanging steps share one pattern: they queue messages and deaths in order, let a dead
 * lover's partner follow, and apply deaths and revivals last. The running `delay` links the parts,
 * as each announcement starts where the previous one ended. Each step exists once as a template,
 * writing either to a Resolution of its own or to a caller's event list.
 */
#include "rules/Resolution.h"

#include "rules/Tally.h"

namespace rules {

namespace {

constexpr int kHalf = 4;  // second line of a two-line announcement, and the death with it

void Say(auto& r, int at, std::string_view key, int arg0 = -1, int arg1 = -1,
         int countdown = kKeepCountdown) {
    Event& e = r.events.emplace_back();
    e.kind = EventKind::Message;
    e.at = at;
    e.message = Message{key, arg0, arg1, countdown};
}

// `announce` is when the announcement begins and `at` is when the death happens, both in seconds
// from the start of the step.
void Dies(auto& r, int seat, DeathReason reason, int announce, int at, int duration) {
    Event& e = r.events.emplace_back();
    e.kind = EventKind::Death;
    e.seat = seat;
    e.reason = reason;
    e.announce = announce;
    e.at = at;
    e.duration = duration;
}

void Outcome(auto& r, EventKind kind, int at, int duration, int seat = -1) {
    Event& e = r.events.emplace_back();
    e.kind = kind;
    e.seat = seat;
    e.announce = at;
    e.at = at;
    e.duration = duration;
}

void LoseLeadOnDeath(MatchState& st, int seat) {
    if (seat >= 0 && seat == st.leader) st.leader = -1;
}

// A lover has just died (st.lover): the partner, when living, follows
// `first` seconds later in a two-line announcement that adds `span` seconds.
void Grief(MatchState& st, auto& r, int first, int second, int span) {
    // The pending lover is cleared before any return, so one death cannot set off grief twice.
    const int l = st.lover;
    st.lover = -1;
    if (l < 0) return;
    const int p = st.PartnerOf(l);
    // Deaths of this step are still only queued, so a living partner here is one who was living
    // when the step began.
    if (!st.Alive(p)) return;
    Say(r, first, "IDS_DARKLOVE");
    Say(r, second, "IDS_KILLLOVE", p);
    Dies(r, p, DeathReason::Love, first, second, span);
    // By now both lovers are dying, so the lead is lost whichever of them held it.
    if (st.IsLover(st.leader)) st.leader = -1;
    r.delay = first + span;
}

// Deaths and revivals take effect on the state once the step's decisions are made.
void Apply(MatchState& st, const auto& r) {
    // Events run in queue order, so a seat with a death followed by a revival ends up living.
    for (const Event& e : r.events) {
        if (e.kind == EventKind::Death) st.At(e.seat).alive = false;
        if (e.kind == EventKind::Revival) st.At(e.seat).alive = true;
    }
}

Event Blocked(int seat) {
    Event e;
    e.kind = EventKind::Blocked;
    e.seat = seat;
    return e;
}

// Where a resolution writes: its own Resolution, or straight into the
// events of the step that carries it, so that the step needs no copy.
struct Into {
    EventList& events;
    int delay = 0;
};

// A worked night: the Ghost kills a lover, the partner follows and the Sorcerer revives a seat.
// The kill is announced at 0 and falls at 4, with delay 8. Grief speaks at 8 and 12, making the
// delay 16. The revival is announced at 16 and happens at 20, and the step ends at 25.
template <typename Out>
void NightInto(MatchState& st, Out& r) {
    const int captive = st.hand;
    // Needed because SeatOf also answers -1 for a role not in play: without this test, no captive
    // would match a missing Stalker, Sorcerer or Healer.
    const bool captiveValid = st.Valid(captive);

    if (st.Valid(st.handFollowed)) st.At(st.handFollowed).followed = true;
    st.handFollowed = -1;

    if (st.Valid(st.stalker)) {
        const int stalkerSeat = st.SeatOf(Role::Stalker);
        // A captive Stalker learns nothing, and `stalkerUsed` stays unset, so the power can be
        // tried again on another night.
        if (captiveValid && captive == stalkerSeat) {
            r.events.push_back(Blocked(stalkerSeat));
        } else {
            st.At(st.stalker).stalkedRole = true;
            st.stalkerUsed = true;
            Event e;
            e.kind = EventKind::Reveal;
            e.by = stalkerSeat;
            e.seat = st.stalker;
            e.role = st.RoleOf(st.stalker);
            r.events.push_back(e);
        }
    }
    st.stalker = -1;

    // Clearing the target here keeps the revival block below from running, and the power is handed
    // back.
    if (st.Valid(st.sorcerer) && captiveValid && captive == st.SeatOf(Role::Sorcerer)) {
        st.sorcererUsed = false;
        st.sorcerer = -1;
        r.events.push_back(Blocked(captive));
    }

    const int healerSeat = st.SeatOf(Role::Healer);
    const bool healerFree = !(captiveValid && captive == healerSeat);
    if (st.Valid(st.healer) && !healerFree) r.events.push_back(Blocked(healerSeat));
    if (st.Valid(st.ghost)) {
        const int g = st.ghost;
        // Healing saves the target only when the Healer is not the captive. A saved lover is never
        // put in `lover`, so the partner does not grieve.
        if (st.healer == g && healerFree) {
            Say(r, 0, "IDS_HEALED");
            Outcome(r, EventKind::Healed, 0, 4);
            r.delay = 4;
        } else {
            // Must be recorded before Grief runs, as Grief reads only this field to learn that a
            // lover died.
            if (st.IsLover(g)) st.lover = g;
            LoseLeadOnDeath(st, g);
            Say(r, 0, "IDS_DARKGHOST");
            Say(r, kHalf, "IDS_KILLGHOST", g);
            Dies(r, g, DeathReason::Ghost, 0, kHalf, 8);
            r.delay = 8;
        }
    }
    st.ghost = st.healer = -1;

    const int d = r.delay;
    Grief(st, r, d, d + kHalf, 8);

    // Comes after the kill and the grief, so the revival is announced last and its event follows
    // their deaths.
    if (st.Valid(st.sorcerer)) {
        const int rv = st.sorcerer;
        const int at = r.delay;
        st.sorcererUsed = true;
        Say(r, at, "IDS_REVIVED1");
        Say(r, at + kHalf, "IDS_REVIVED2", rv);
        Event e;
        e.kind = EventKind::Revival;
        e.seat = rv;
        e.announce = at;
        e.at = at + kHalf;
        e.duration = 9;
        r.events.push_back(e);
        r.delay = at + 9;
    }

    st.sorcerer = st.ghost = st.healer = st.lover = st.stalker = st.hand = st.handFollowed = -1;
    Apply(st, r);
}

template <typename Out>
void DefenceInto(MatchState& st, Random& rng, Out& r) {
    // The picks are listed first, ahead of the events that the Legend's kill and the defenders
    // add.
    AppendPicks(st, r.events);

    if (st.Valid(st.legend)) {
        const int v = st.legend;
        if (st.IsLover(v)) st.lover = v;
        LoseLeadOnDeath(st, v);
        Say(r, 0, "IDS_LEGEND1");
        Say(r, kHalf, "IDS_LEGEND2", v);
        Dies(r, v, DeathReason::Legend, 0, kHalf, 8);
        st.legendUsed = true;
        r.delay = 8;
    }
    st.legend = -1;

    const int d = r.delay;
    Grief(st, r, d, d + kHalf, 8);

    // Counted before the deaths above take effect.
    const Defence def = Defenders(st, rng);
    // With no deaths the defenders are named at 0 and the step lasts 4 seconds; after a Legend
    // kill they are named at 8 and it lasts 12; with a grieving partner too, at 16 and 20.
    if (def.second >= 0)
        Say(r, r.delay, "IDS_DEFENDER2", def.first, def.second);
    else
        Say(r, r.delay, "IDS_DEFENDER1", def.first);

    // Reopens every turn for the next pass, so it has to wait until the votes have been listed and
    // counted.
    st.PrepareTurns();
    Event hide;
    hide.kind = EventKind::HideVotes;
    r.events.push_back(hide);

    r.delay += 4;
    Apply(st, r);
}

template <typename Out>
void HangingInto(MatchState& st, Out& r) {
    // Without a first defender there is nothing to tally, yet the step still lasts 4 seconds.
    if (st.hanging1 >= 0) {
        AppendPicks(st, r.events);
        const int h = TallyHang(st);
        // A negative tally means that nobody hangs.
        if (h < 0) {
            Say(r, 0, "IDS_UNHANGED", -1, -1, 4);
            Outcome(r, EventKind::Unhanged, 0, 4);
        } else {
            Say(r, 0, "IDS_HANGED", h, -1, 0);
            Dies(r, h, DeathReason::Hang, 0, 1, 4);
            LoseLeadOnDeath(st, h);
            if (st.IsLover(h)) st.lover = h;
            st.hanging = -1;
        }
    }
    r.delay = 4;
    // The partner's announcement starts at 4, once the hanging is over, and stretches the step to
    // 12 seconds. When no lover died, the delay stays 4.
    Grief(st, r, 4, 8, 8);
    Apply(st, r);
}

}  // namespace

Resolution ResolveNight(MatchState& st) {
    Resolution r;
    NightInto(st, r);
    return r;
}

Resolution ResolveDefence(MatchState& st, Random& rng) {
    Resolution r;
    DefenceInto(st, rng, r);
    return r;
}

Resolution ResolveHanging(MatchState& st) {
    Resolution r;
    HangingInto(st, r);
    return r;
}

int ResolveNight(MatchState& st, EventList& events) {
    // Events go straight into the caller's list, while the delay starts at 0 and is handed back as
    // the return value.
    Into out{events};
    NightInto(st, out);
    return out.delay;
}

int ResolveDefence(MatchState& st, Random& rng, EventList& events) {
    Into out{events};
    DefenceInto(st, rng, out);
    return out.delay;
}

int ResolveHanging(MatchState& st, EventList& events) {
    Into out{events};
    HangingInto(st, out);
    return out.delay;
}

}  // namespace rules
