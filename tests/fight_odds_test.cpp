// The exact odds of the fight: against a case worked out by hand from the dice rules, and against
// the game's own fight played over and over on the scripted console with seeded dice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "combat/fight.h"
#include "combat/fight_odds.h"
#include "dungeon/game_state.h"
#include "support/game_fixture.h"

namespace {

// A hero of 1 hit point and no armour, with 3 attack dice, against the monster of 5 body points.
//
// His swing: 0, 1, 2 or 3 hits with chances 1/8, 3/8, 3/8, 1/8; when it scores, the monster's one
// defence die cancels a hit with chance 1/6. So the damage dealt is 0 with chance 1/8 + 3/8 * 1/6 =
// 3/16, 1 with 3/8 * 5/6 + 3/8 * 1/6 = 3/8, 2 with 3/8 * 5/6 + 1/8 * 1/6 = 1/3, and 3 with
// 1/8 * 5/6 = 5/48. Without armour any scoring strike kills him, so he lives through the monster's
// strike only when both its dice miss: 1/4.
//
// W(b), his chance to win with the monster at b body points and his swing to come: a swing of d
// kills the monster when d >= b, else the strike must miss and W(b - d) follows; a round of no
// damage and a missed strike (3/16 * 1/4 = 3/64) starts over, so
//     W(b) = sum over d of 1..3 of P(d) * (d >= b ? 1 : W(b - d) / 4), divided by 1 - 3/64 = 61/64.
// W(1) = (13/16) / (61/64) = 52/61
// W(2) = (3/8 * W(1) / 4 + 1/3 + 5/48) * 64/61 = 2020/3721
// W(3) = (3/8 * W(2) / 4 + 1/3 * W(1) / 4 + 5/48) * 64/61 = 53844/226981
// W(4) = (3/8 * W(3) + 1/3 * W(2) + 5/48 * W(1)) / 4 * 64/61 = 1302724/13845841
// W(5) = (3/8 * W(4) + 1/3 * W(3) + 5/48 * W(2)) / 4 * 64/61 = 113582876/2533788903, about 4.48%.
TEST(FightOdds, OneFightOfAFrailHeroIsTheChanceWorkedOutByHand) {
    const std::vector<double> chances = survivalChances(1, 0, 3, 1);
    ASSERT_EQ(chances.size(), 1u);
    EXPECT_NEAR(chances[0], 113582876.0 / 2533788903.0, 1e-12);
}

// Without a weapon the hero never scores, so no fight can be won; with every die of his armour
// he still loses in the end.
TEST(FightOdds, AHeroWhoCannotScoreNeverSurvives) {
    EXPECT_NEAR(survivalChances(10, 2, 0, 1)[0], 0.0, 1e-12);
    EXPECT_NEAR(survivalChances(10, 9, 0, 1)[0], 0.0, 1e-12);
}

TEST(FightOdds, MoreFightsNeverRaiseTheChance) {
    const std::vector<double> chances = survivalChances(startingHitPoints, startingArmor, startingWeapon, 12);
    ASSERT_EQ(chances.size(), 12u);
    for (size_t k = 1; k < chances.size(); ++k) EXPECT_LT(chances[k], chances[k - 1]) << k + 1 << " fights";
    EXPECT_GT(chances.front(), 0.99);
    EXPECT_LT(chances.back(), 0.05);
}

TEST(FightOdds, LinesGiveTheChanceToATenthOfAPercent) {
    EXPECT_EQ(survivalLine(1, 0.99962), "1 fight: 100.0%");
    EXPECT_EQ(survivalLine(3, 0.95351), "3 fights: 95.4%");
    EXPECT_EQ(survivalLine(7, 0.0449), "7 fights: 4.5%");
}

// Many heroes with the starting values fight one monster after another with the real fight on the
// scripted console, the dice drawn from one seed, until each has fallen or won `fights` fights. The
// share still alive after k fights must lie within four standard errors of the exact chance.
TEST(FightOdds, TheGamesOwnFightSurvivesAsOftenAsTheOddsSay) {
    constexpr int heroes = 20000;
    constexpr int fights = 7;
    Script script;
    script.seed = 20261225;
    // The Enter after each fight, each long after the one before, so that none is typed ahead.
    constexpr int64_t fightsApartMs = 1'000'000'000;
    for (int64_t at = 1; at <= heroes * fights; ++at) script.keys.push_back(key('\r', at * fightsApartMs));
    startScript(script);
    std::vector<int> alive(fights, 0);
    for (int hero = 0; hero < heroes; ++hero) {
        int16_t hitPoints = startingHitPoints, running = 1, armor = startingArmor, weapon = startingWeapon;
        int32_t gold = startingGold;
        for (int k = 0; k < fights && running != 0; ++k) {
            fight(hitPoints, running, armor, weapon, gold);
            if (running != 0) ++alive[k];
        }
    }
    const std::vector<double> exact = survivalChances(startingHitPoints, startingArmor, startingWeapon, fights);
    for (int k = 0; k < fights; ++k) {
        const double seen = static_cast<double>(alive[k]) / heroes;
        const double standardError = std::sqrt(exact[k] * (1 - exact[k]) / heroes);
        EXPECT_NEAR(seen, exact[k], 4 * standardError + 1e-9) << k + 1 << " fights: " << alive[k] << " of " << heroes;
    }
}

}  // namespace
