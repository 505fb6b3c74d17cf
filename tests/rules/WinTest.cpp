/*
 * Runs CheckWin over a table of living and dead line-ups and compares the winner it reports with
 * the expected one. Each row becomes a match state with the living in the first seats and the dead
 * behind them, and one parameterised body serves the whole table. A new rule case therefore needs
 * a new row and no new test code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RulesFixture.h"
#include "rules/WinCheck.h"

namespace rules {
namespace {

using namespace rules::test;
using R = Role;

struct WinCase {
    // gtest appends this to the generated test's name, so it must be unique in the table and made
    // of letters and digits.
    std::string name;
    std::vector<Role> living;
    std::vector<Role> dead;
    Winner winner;
};

class RulesWin : public ::testing::TestWithParam<WinCase> {};

TEST_P(RulesWin, Decides) {
    const WinCase& c = GetParam();
    std::vector<Role> roles = c.living;
    roles.insert(roles.end(), c.dead.begin(), c.dead.end());
    MatchState st = Table(roles);
    // The dead are known by position alone: with four living and one dead, as in HandCarriesOn,
    // the loop touches index 4 only. This needs Table to keep the order of roles.
    for (size_t i = c.living.size(); i < roles.size(); ++i) st.players[i].alive = false;
    EXPECT_EQ(CheckWin(st), c.winner);
}

// One against one and two against two fall to evil, but three against three goes on, and so does
// Ghost plus Hand against a lone Healer: a majority by itself decides nothing. The Politician rows
// turn on who else lives: one good player gives the Politician the win, a lone Hand gives it to
// evil, and two good players keep the match open.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesWin,
    ::testing::Values(
        WinCase{"GhostAndTwoGoodGoOn",
                {R::Ghost, R::Philosopher, R::Philosopher},
                {R::Philosopher},
                Winner::None},
        WinCase{"OneAgainstOneEvil",
                {R::Ghost, R::Philosopher},
                {R::Philosopher, R::Philosopher},
                Winner::Evil},
        WinCase{"TwoAgainstTwoEvil",
                {R::Ghost, R::Hand, R::Healer, R::Stalker},
                {R::Sorcerer, R::Legend},
                Winner::Evil},
        // The check counts camps, not tables: a second Hand stands in for a third evil player.
        WinCase{"ThreeAgainstThreeGoOn",
                {R::Ghost, R::Hand, R::Hand, R::Healer, R::Stalker, R::Legend},
                {R::Politician},
                Winner::None},
        WinCase{"ThreeEvilTwoGoodGoOn",
                {R::Ghost, R::Hand, R::Hand, R::Philosopher, R::Healer},
                {R::Politician},
                Winner::None},
        WinCase{
            "OutnumberedGoodGoOn", {R::Ghost, R::Hand, R::Healer}, {R::Philosopher}, Winner::None},
        WinCase{"NoGoodLeftEvil", {R::Hand}, {R::Ghost, R::Philosopher}, Winner::Evil},
        WinCase{"NoEvilLeftGood", {R::Philosopher, R::Healer}, {R::Ghost, R::Hand}, Winner::Good},
        WinCase{"NobodyLivingIsEvil", {}, {R::Ghost, R::Philosopher}, Winner::Evil},
        WinCase{"HandCarriesOn",
                {R::Hand, R::Philosopher, R::Healer, R::Stalker},
                {R::Ghost},
                Winner::None},
        WinCase{"PoliticianGhostGoodGoOn",
                {R::Politician, R::Ghost, R::Healer},
                {R::Philosopher},
                Winner::None},
        WinCase{"PoliticianGhostHandEvil",
                {R::Politician, R::Ghost, R::Hand},
                {R::Philosopher},
                Winner::Evil},
        WinCase{"PoliticianAndGhostEvil", {R::Politician, R::Ghost}, {R::Healer}, Winner::Evil},
        WinCase{"PoliticianAndGoodPolitician",
                {R::Politician, R::Healer},
                {R::Ghost},
                Winner::Politician},
        WinCase{
            "PoliticianAndEvilEvil", {R::Politician, R::Hand}, {R::Ghost, R::Healer}, Winner::Evil},
        WinCase{"PoliticianAloneEvil", {R::Politician}, {R::Ghost, R::Healer}, Winner::Evil},
        WinCase{"PoliticianAmongFourGoOn",
                {R::Politician, R::Healer, R::Stalker, R::Legend},
                {R::Ghost},
                Winner::None},
        WinCase{"PoliticianTwoGoodGoOn",
                {R::Politician, R::Healer, R::Legend},
                {R::Ghost},
                Winner::None}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace rules
