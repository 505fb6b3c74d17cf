#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "rules/Deal.h"
#include "rules/Random.h"

namespace rules {
namespace {

using R = Role;

// The order of pool matters, since DealPool is compared with it unsorted. From six players up,
// each pool is the one before plus one role; going from five to six also swaps a Philosopher out.
struct PoolCase {
    int players;
    std::vector<Role> pool;
};

class RulesDealPool : public ::testing::TestWithParam<PoolCase> {};

TEST_P(RulesDealPool, PoolIsTheTablePrefix) {
    const PoolCase& c = GetParam();
    EXPECT_EQ(DealPool(c.players), c.pool);

    Random rng(7);
    std::vector<Role> dealt = Deal(c.players, rng);
    std::vector<Role> expect = c.pool;
    // A deal is ordered by seat, so both sides are sorted to compare which roles occur and how
    // often.
    std::sort(dealt.begin(), dealt.end());
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(dealt, expect) << "the deal hands out exactly the pool";
    EXPECT_EQ(std::count(dealt.begin(), dealt.end(), R::Ghost), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RulesDealPool,
    ::testing::Values(
        PoolCase{4, {R::Ghost, R::Philosopher, R::Philosopher, R::Philosopher}},
        PoolCase{5, {R::Ghost, R::Philosopher, R::Philosopher, R::Philosopher, R::Healer}},
        PoolCase{6, {R::Ghost, R::Philosopher, R::Philosopher, R::Healer, R::Stalker, R::Hand}},
        PoolCase{7,
                 {R::Ghost, R::Philosopher, R::Philosopher, R::Healer, R::Stalker, R::Hand,
                  R::Sorcerer}},
        PoolCase{8,
                 {R::Ghost, R::Philosopher, R::Philosopher, R::Healer, R::Stalker, R::Hand,
                  R::Sorcerer, R::Legend}},
        PoolCase{9,
                 {R::Ghost, R::Philosopher, R::Philosopher, R::Healer, R::Stalker, R::Hand,
                  R::Sorcerer, R::Legend, R::Eros}},
        PoolCase{10,
                 {R::Ghost, R::Philosopher, R::Philosopher, R::Healer, R::Stalker, R::Hand,
                  R::Sorcerer, R::Legend, R::Eros, R::Politician}}),
    [](const auto& info) { return std::to_string(info.param.players) + "Players"; });

TEST(RulesDeal, NoPoolOutsideFourToTen) {
    Random rng(1);
    // Just outside both borders and far beyond them, the answer is an empty list, not a pool cut
    // to the nearest size.
    for (int n : {-1, 0, 3, 11, 255}) {
        EXPECT_TRUE(DealPool(n).empty()) << n;
        EXPECT_TRUE(Deal(n, rng).empty()) << n;
    }
}

TEST(RulesDeal, SameSeedSameDeal) {
    for (uint64_t seed : {0ull, 1ull, 42ull, 0xdeadbeefull}) {
        Random a(seed), b(seed);
        EXPECT_EQ(Deal(10, a), Deal(10, b)) << seed;
    }
    std::set<std::vector<Role>> seen;
    for (uint64_t seed = 0; seed < 50; ++seed) {
        Random r(seed);
        seen.insert(Deal(10, r));
    }
    // Ten roles with two Philosophers have 10!/2! = 1,814,400 deals, so 50 seeds should hardly
    // ever repeat one.
    EXPECT_GT(seen.size(), 40u) << "different seeds give different deals";
}

// Five players have 5!/3! = 20 distinct deals; each should come up about
// equally often, and the Ghost should sit in every seat about equally often.
TEST(RulesDeal, EveryAssignmentEquallyLikely) {
    constexpr int kDraws = 40000;
    Random rng(2024);
    std::map<std::vector<Role>, int> deals;
    std::vector<int> ghostSeat(5, 0);
    for (int i = 0; i < kDraws; ++i) {
        const std::vector<Role> d = Deal(5, rng);
        ++deals[d];
        ++ghostSeat[static_cast<size_t>(std::find(d.begin(), d.end(), R::Ghost) - d.begin())];
    }
    // Must hold before the sum: a deal that never came up has no entry in the map and would add
    // nothing to chi2.
    ASSERT_EQ(deals.size(), 20u);
    double chi2 = 0;
    const double expected = kDraws / 20.0;
    // With 2000 expected, a deal seen 2100 times adds 100 * 100 / 2000 = 5.
    for (const auto& [deal, n] : deals) chi2 += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chi2, 43.8) << "chi-square, 19 degrees of freedom, p = 0.001";
    // About 8000 per seat, give or take 800.
    for (int n : ghostSeat) EXPECT_NEAR(n, kDraws / 5.0, kDraws * 0.02);
}

TEST(RulesRandom, BelowStaysInRangeAndIsReproducible) {
    Random a(9), b(9);
    for (uint32_t n : {1u, 2u, 3u, 7u, 10u, 1000u, 0x80000001u}) {
        for (int i = 0; i < 200; ++i) {
            const uint32_t x = a.Below(n);
            EXPECT_LT(x, n);
            // b has to repeat each call made on a, or the two streams drift apart.
            EXPECT_EQ(x, b.Below(n));
        }
    }
    EXPECT_EQ(a.Below(0), 0u);
    Random c(10);
    int same = 0;
    for (int i = 0; i < 32; ++i) same += a.Next() == c.Next() ? 1 : 0;
    EXPECT_LT(same, 4);
}

// Below is defined as the first raw value at or above (2^32 - n) mod n, taken
// mod n: replays and the recorded digests depend on exactly that sequence,
// whatever arithmetic computes it. Every range a match draws from, the edge
// of the small ranges' table, and the raw values nearest a wrap.
TEST(RulesRandom, BelowIsTheRejectedRemainderOfTheRawSequence) {
    for (uint32_t n = 2; n <= 70; ++n) {
        Random fast(n), raw(n);
        const uint32_t threshold = (0u - n) % n;
        for (int i = 0; i < 2000; ++i) {
            uint32_t r = raw.Next();
            while (r < threshold) r = raw.Next();
            ASSERT_EQ(fast.Below(n), r % n) << "n " << n << " draw " << i;
        }
    }
    // Raw values at the top of the range, where a remainder taken through a
    // too-short reciprocal would be off by one.
    for (uint32_t n : {3u, 7u, 10u, 37u, 63u}) {
        for (uint32_t r = 0xffffffffu - 4096u; r != 0; ++r) {
            ASSERT_EQ(detail::Remainder(r, n, detail::kSmallRange[n].reciprocal), r % n)
                << n << " " << r;
        }
    }
}

}  // namespace
}  // namespace rules
