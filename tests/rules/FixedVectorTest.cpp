#include <gtest/gtest.h>

#include <vector>

#include "rules/FixedVector.h"

namespace rules {
namespace {

std::vector<int> Items(const FixedVector<int, 4>& v) {
    return {v.begin(), v.end()};
}

// A full list drops what comes after, and an element built into a full list
// lands in the spare slot without being counted or overwriting the last one.
TEST(FixedVector, AFullListDropsWhatComesAfter) {
    FixedVector<int, 4> v{1, 2, 3, 4};
    ASSERT_TRUE(v.full());
    v.push_back(5);
    v.emplace_back(6) = 7;
    EXPECT_EQ(Items(v), (std::vector<int>{1, 2, 3, 4}));
    v.resize(9);
    EXPECT_EQ(v.size(), 4u);
}

TEST(FixedVector, ErasesResizesAndCopiesOnlyWhatItHolds) {
    FixedVector<int, 4> v{5, 1, 5, 2};
    EXPECT_EQ(erase(v, 5), 2u);
    EXPECT_EQ(Items(v), (std::vector<int>{1, 2}));
    v.erase(v.begin());
    EXPECT_EQ(Items(v), (std::vector<int>{2}));
    v.resize(3);
    EXPECT_EQ(Items(v), (std::vector<int>{2, 0, 0}));
    FixedVector<int, 4> copy = v;
    v.clear();
    EXPECT_EQ(Items(copy), (std::vector<int>{2, 0, 0}));
    EXPECT_TRUE(v.empty());
    copy = v;
    EXPECT_TRUE(copy.empty());
}

// Elements built in place past the end are taken in by count, the ones
// past the count left out, and never more than the room.
TEST(FixedVector, AdoptsWhatWasBuiltPastTheEnd) {
    FixedVector<int, 4> v{1};
    int* at = v.end();
    at[0] = 2;
    at[1] = 3;
    v.adopt_built(2);
    EXPECT_EQ(Items(v), (std::vector<int>{1, 2}));
    v.adopt_built(9);
    EXPECT_EQ(v.size(), 4u);
}

}  // namespace
}  // namespace rules
