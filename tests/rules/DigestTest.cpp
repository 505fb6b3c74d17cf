// Ten thousand seeded bot matches of every table size, folded into one digest
// per size: every step, every press's answer and what the acting seat (and,
// between turns, every seat) is shown. The constants were recorded from the
// rules as they stood before they were tuned for speed, so any change that
// moves a single event, timing, view or random draw shows up here.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "rules/Bot.h"
#include "rules/Match.h"

namespace rules {
namespace {

class Digest {
  public:
    void Add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h_ ^= (v >> (8 * i)) & 0xffu;
            h_ *= 0x100000001b3ULL;
        }
    }
    void Add(int v) { Add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
    void Add(bool v) { Add(static_cast<uint64_t>(v ? 1 : 0)); }
    template <typename E>
    requires std::is_enum_v<E>
    void Add(E v) { Add(static_cast<uint64_t>(v)); }
    void Add(std::string_view s) {
        Add(static_cast<uint64_t>(s.size()));
        for (char c : s) {
            h_ ^= static_cast<uint8_t>(c);
            h_ *= 0x100000001b3ULL;
        }
    }
    void Add(const Message& m) {
        Add(m.key);
        Add(m.arg0);
        Add(m.arg1);
        Add(m.countdown);
    }
    void Add(const Event& e) {
        Add(e.kind);
        Add(e.at);
        Add(e.seat);
        Add(e.other);
        Add(e.by);
        Add(e.role);
        Add(e.reason);
        Add(e.announce);
        Add(e.duration);
        Add(e.message);
    }
    template <typename Events>
    void AddEvents(const Events& events) {
        Add(static_cast<uint64_t>(events.size()));
        for (const Event& e : events) Add(e);
    }
    void Add(const Step& s) {
        Add(s.kind);
        Add(s.tour);
        Add(s.seat);
        Add(s.seconds);
        Add(s.message);
        AddEvents(s.events);
        Add(s.winner);
    }
    void Add(const PickResult& r) {
        Add(r.accepted);
        Add(r.turnOver);
        Add(r.delay);
        AddEvents(r.events);
    }
    void Add(const View& v) {
        Add(v.viewer);
        Add(static_cast<uint64_t>(v.seats.size()));
        for (const SeatView& s : v.seats) {
            Add(s.camp);
            Add(s.role);
            Add(s.love);
            Add(s.twoButtons);
            for (std::string_view a : s.action) Add(a);
        }
        Add(v.skip);
        Add(v.killButton);
    }

    uint64_t Value() const { return h_; }

  private:
    uint64_t h_ = 0xcbf29ce484222325ULL;
};

// Plays `matches` seeded matches of `players` seats the way the benchmark and
// the development server's bots do, and digests everything they produce.
uint64_t PlayMany(int players, int matches) {
    Digest d;
    for (int seed = 0; seed < matches; ++seed) {
        Match m(static_cast<uint64_t>(seed));
        for (int i = 0; i < players; ++i) m.AddPlayer("P" + std::to_string(i));
        const std::optional<Step> start = m.Start();
        if (!start) {
            ADD_FAILURE() << "match did not start";
            return 0;
        }
        d.Add(*start);
        Bot bot(static_cast<uint64_t>(seed) ^ 0x9e3779b97f4a7c15ULL);
        bool ended = false;
        for (int i = 0; i < 100000 && !ended; ++i) {
            const Step s = m.Advance();
            d.Add(s);
            if (s.kind == StepKind::Ended) {
                ended = true;
            } else if (s.kind == StepKind::Turn) {
                for (int seat = 0; seat < players; ++seat) d.Add(m.CanAct(seat));
                d.Add(m.ViewFor(s.seat));
                d.Add(m.ViewFor(s.seat, true));
                d.Add(bot.PlayTurn(m, s.seat));
            } else {
                for (int seat = 0; seat < players; ++seat) d.Add(m.ViewFor(seat));
            }
        }
        d.Add(ended);
        // Once over, a match answers the same way however often it is asked.
        d.Add(m.Advance());
    }
    return d.Value();
}

TEST(RulesDigest, TenThousandMatchesOfEverySizePlayTheRecordedRules) {
    struct Case {
        int players;
        uint64_t digest;
    };
    constexpr Case kCases[] = {
        {4, 0x7a3177021255b1a7ULL},  {5, 0x63506fe1a4eb5232ULL}, {6, 0x864f9152496d3df1ULL},
        {7, 0xcf9f832da82f010aULL},  {8, 0x1bcdd78b10aef235ULL}, {9, 0x21b8ad3fec94c8caULL},
        {10, 0x034627acc7c3eccdULL},
    };
    for (const Case& c : kCases) {
        const uint64_t got = PlayMany(c.players, 10000);
        EXPECT_EQ(got, c.digest) << c.players << " players: 0x" << std::hex << got;
    }
}

// The three ways the rules answer "which buttons does this seat have" (the
// whole view, the offer a bot presses from, the one-seat check a press makes)
// must agree on every seat, option and phase, or a press the screen offers
// would be refused, or one it hides accepted.
TEST(RulesDigest, ViewOfferAndPressCheckAgreeOnEverySeat) {
    for (int players = 4; players <= 10; ++players) {
        for (int seed = 0; seed < 300; ++seed) {
            Match m(static_cast<uint64_t>(seed));
            for (int i = 0; i < players; ++i) m.AddPlayer("P" + std::to_string(i));
            ASSERT_TRUE(m.Start());
            Bot bot(static_cast<uint64_t>(seed) + 7);
            for (int step = 0; step < 100000; ++step) {
                const Step s = m.Advance();
                if (s.kind == StepKind::Ended) break;
                if (s.kind != StepKind::Turn) continue;
                for (int viewer = 0; viewer < players; ++viewer) {
                    for (const bool legend : {false, true}) {
                        const View v = m.ViewFor(viewer, legend);
                        const Offer o = OffersOf(m.State(), viewer, legend);
                        ASSERT_EQ(o.skip, v.skip);
                        ASSERT_EQ(o.killButton, v.killButton);
                        int presses = 0;
                        for (int t = -1; t <= players; ++t) {
                            for (int opt = -1; opt <= 3; ++opt) {
                                const bool shown = t >= 0 && t < players &&
                                                   v.seats[static_cast<size_t>(t)].HasAction(opt);
                                presses += shown ? 1 : 0;
                                ASSERT_EQ(o.Has(t, opt), shown)
                                    << players << "p seed " << seed << " viewer " << viewer;
                                ASSERT_EQ(Offers(m.State(), viewer, t, opt, legend), shown)
                                    << players << "p seed " << seed << " viewer " << viewer
                                    << " target " << t << " option " << opt;
                            }
                        }
                        ASSERT_EQ(o.Presses(), presses);
                    }
                }
                bot.PlayTurn(m, s.seat);
            }
        }
    }
}

}  // namespace
}  // namespace rules
