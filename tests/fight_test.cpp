// The dice fight: its narration line by line with its pauses, and what it leaves of the hero.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "combat/fight.h"
#include "screen/status_panel.h"
#include "shell/console/console.h"
#include "platforms/headless/scripted_device.h"
#include "support/game_fixture.h"

namespace {

// A narration is its lines in order, with "~2000" and "~1500" where it pauses and "~enter"
// where it waits for Enter. A die is the scripted value + 1: values 0 to 2 hit, 0 also defends
// for the monster and 0 and 1 for the hero; the reward is the scripted value + 2.
struct FightCase {
    // Names the case in each failure message, since one test runs a whole table.
    const char* what;
    // Armour and weapon are numbers of dice: weapon 3 rolls three attack dice, armour 2 rolls two
    // defence dice, and zero or a negative weapon rolls none.
    int16_t hitPoints, armor, weapon;
    int32_t gold;
    // The values are drawn in order, and how many a round takes depends on its outcome: the
    // weapon's dice, one for the monster's defence, two for its strike, then the armour's. A swing
    // or strike that misses rolls no defence, so one wrong value shifts everything after it. In
    // the first case 0, 2, 3 is two hits, 1 fails to defend, 2, 3 is one hit and 2, 5 stops
    // nothing: the monster drops from 5 to 3 and the hero from 10 to 9. A won fight draws the
    // reward last.
    std::vector<int> dice;
    std::vector<std::string> narration;
    // Not held at zero: a hero with 1 hit point who loses 2 ends at -1.
    int16_t hitPointsAfter;
    // A win adds the reward, so a last value of 7 turns 100 into 109; a lost fight leaves the gold
    // as it was.
    int32_t goldAfter;
    // 1 after a win, as it was on entry, and 0 once the hero has died.
    int16_t runningAfter;
};

// The mark between dice separates the rounds, and the reward from the last round. When the dice or
// the rules change, the narration and the three results must be worked out again together, because
// checkFight compares them all.
const std::vector<FightCase> fightCases = {
    {"a won fight of three rounds", 10, 2, 3, 100,
     {0, 2, 3, 1, 2, 3, 2, 5, /**/ 0, 0, 0, 0, 0, 0, 0, 1, /**/ 1, 3, 4, 5, /**/ 7},
     {"The monster approaches...", "", "~2000",
      "You swing your sword at the monster...", "~2000",
      "You hit 2 times...", "~1500",
      "All of your swings go through the monster's armor...", "~1500",
      "The monster loses 2 points of health...", "~1500",
      "The monster has 3 points left...", "~1500",
      "",
      "",
      "The monster strikes you...", "~2000",
      "The monster hits you 1 time...", "~1500",
      "All of the monster's swings go through your armor...", "~1500",
      "You lose 1 point of health...", "~1500",
      "You have 9 hit points left...", "~1500",
      "",
      "You swing your sword at the monster...", "~2000",
      "You hit 3 times...", "~1500",
      "The monster's armor defends one hit...", "~1500",
      "The monster loses 2 points of health...", "~1500",
      "The monster has 1 hit point left...", "~1500",
      "",
      "",
      "The monster strikes you...", "~2000",
      "The monster hits you 2 times...", "~1500",
      "Your armor defends 2 hits...", "~1500",
      "You do not lose any health...", "~1500",
      "You have 9 hit points left...", "~1500",
      "",
      "You swing your sword at the monster...", "~2000",
      "You hit 1 time...", "~1500",
      "All of your swings go through the monster's armor...", "~1500",
      "The monster loses 1 point of health...", "~1500",
      "The monster is dead!", "~1500",
      "",
      "You find 9 pieces of gold on the monster - Good Job!", "~enter"},
     9, 109, 1},

    {"a lost fight with rounds where each side misses", 3, 2, 3, 100,
     {5, 5, 5, 0, 0, 0, 5, /**/ 0, 5, 5, 0, 5, 5, /**/ 5, 5, 5, 0, 0, 5, 5},
     {"The monster approaches...", "", "~2000",
      "You swing your sword at the monster...", "~2000",
      "You wildly swing and miss...", "", "~1500",
      "",
      "The monster strikes you...", "~2000",
      "The monster hits you 2 times...", "~1500",
      "Your armor defends one hit...", "~1500",
      "You lose 1 point of health...", "~1500",
      "You have 2 hit points left...", "~1500",
      "",
      "You swing your sword at the monster...", "~2000",
      "You hit 1 time...", "~1500",
      "The monster's armor defends one hit...", "~1500",
      "The monster does not lose any health...", "~1500",
      "The monster has 5 points left...", "~1500",
      "",
      "",
      "The monster strikes you...", "~2000",
      "The monster wildly swings and misses...", "", "~1500",
      "You swing your sword at the monster...", "~2000",
      "You wildly swing and miss...", "", "~1500",
      "",
      "The monster strikes you...", "~2000",
      "The monster hits you 2 times...", "~1500",
      "All of the monster's swings go through your armor...", "~1500",
      "You lose 2 points of health...", "~1500",
      "You are dead!", "~1500",
      "",
      "",
      "You lose!!!", "~enter"},
     0, 100, 0},

    {"armour cancels the one hit and its second success is wasted", 10, 2, 3, 100,
     {0, 0, 0, 5, 0, 5, 0, 0, /**/ 0, 0, 0, 5, /**/ 18},
     {"The monster approaches...", "", "~2000",
      "You swing your sword at the monster...", "~2000",
      "You hit 3 times...", "~1500",
      "All of your swings go through the monster's armor...", "~1500",
      "The monster loses 3 points of health...", "~1500",
      "The monster has 2 points left...", "~1500",
      "",
      "",
      "The monster strikes you...", "~2000",
      "The monster hits you 1 time...", "~1500",
      "Your armor defends one hit...", "~1500",
      "You do not lose any health...", "~1500",
      "You have 10 hit points left...", "~1500",
      "",
      "You swing your sword at the monster...", "~2000",
      "You hit 3 times...", "~1500",
      "All of your swings go through the monster's armor...", "~1500",
      "The monster loses 3 points of health...", "~1500",
      "The monster is dead!", "~1500",
      "",
      "You find 20 pieces of gold on the monster - Good Job!", "~enter"},
     10, 120, 1},

    {"no armour rolls no defence die", 2, 0, 3, 100,
     {5, 5, 5, 0, 5, /**/ 5, 5, 5, 0, 0},
     {"The monster approaches...", "", "~2000",
      "You swing your sword at the monster...", "~2000",
      "You wildly swing and miss...", "", "~1500",
      "",
      "The monster strikes you...", "~2000",
      "The monster hits you 1 time...", "~1500",
      "All of the monster's swings go through your armor...", "~1500",
      "You lose 1 point of health...", "~1500",
      "You have 1 hit point left...", "~1500",
      "",
      "You swing your sword at the monster...", "~2000",
      "You wildly swing and miss...", "", "~1500",
      "",
      "The monster strikes you...", "~2000",
      "The monster hits you 2 times...", "~1500",
      "All of the monster's swings go through your armor...", "~1500",
      "You lose 2 points of health...", "~1500",
      "You are dead!", "~1500",
      "",
      "",
      "You lose!!!", "~enter"},
     -1, 100, 0},
};

// With no weapon (or less) the hero rolls no attack die and can only lose.
const std::vector<std::string> unarmedNarration = {
    "The monster approaches...", "", "~2000",
    "You swing your sword at the monster...", "~2000",
    "You wildly swing and miss...", "", "~1500",
    "",
    "The monster strikes you...", "~2000",
    "The monster wildly swings and misses...", "", "~1500",
    "You swing your sword at the monster...", "~2000",
    "You wildly swing and miss...", "", "~1500",
    "",
    "The monster strikes you...", "~2000",
    "The monster hits you 1 time...", "~1500",
    "All of the monster's swings go through your armor...", "~1500",
    "You lose 1 point of health...", "~1500",
    "You are dead!", "~1500",
    "",
    "",
    "You lose!!!", "~enter"};

// Both weapons share the same dice and narration, which shows that a negative count takes no value
// from the script: the first 5, 5 is already the monster's strike.
const std::vector<FightCase> unarmedCases = {
    {"weapon 0", 1, 2, 0, 100, {5, 5, /**/ 0, 5, 5, 5}, unarmedNarration, 0, 100, 0},
    {"weapon -2", 1, 2, -2, 100, {5, 5, /**/ 0, 5, 5, 5}, unarmedNarration, 0, 100, 0},
};

// Death is decided only after a strike that scores. At 0 hit points a hit that the armour cancels
// still ends the fight, while at -3 a missed strike lets the hero swing again and win. The second
// case finds 2 pieces on top of INT32_MAX, which wraps to INT32_MIN + 1.
const std::vector<FightCase> downAlreadyCases = {
    {"hit points 0: a scoring attack ends it though the armour cancels the hit", 0, 2, 3, 100,
     {0, 0, 0, 5, 0, 5, 0, 5},
     {"The monster approaches...", "", "~2000",
      "You swing your sword at the monster...", "~2000",
      "You hit 3 times...", "~1500",
      "All of your swings go through the monster's armor...", "~1500",
      "The monster loses 3 points of health...", "~1500",
      "The monster has 2 points left...", "~1500",
      "",
      "",
      "The monster strikes you...", "~2000",
      "The monster hits you 1 time...", "~1500",
      "Your armor defends one hit...", "~1500",
      "You do not lose any health...", "~1500",
      "You are dead!", "~1500",
      "",
      "",
      "You lose!!!", "~enter"},
     0, 100, 0},
    {"hit points -3 can still win, and the gold wraps in 32 bits", -3, 2, 3, INT32_MAX,
     {0, 0, 0, 5, 5, 5, /**/ 0, 0, 0, 5, /**/ 0},
     {"The monster approaches...", "", "~2000",
      "You swing your sword at the monster...", "~2000",
      "You hit 3 times...", "~1500",
      "All of your swings go through the monster's armor...", "~1500",
      "The monster loses 3 points of health...", "~1500",
      "The monster has 2 points left...", "~1500",
      "",
      "",
      "The monster strikes you...", "~2000",
      "The monster wildly swings and misses...", "", "~1500",
      "You swing your sword at the monster...", "~2000",
      "You hit 3 times...", "~1500",
      "All of your swings go through the monster's armor...", "~1500",
      "The monster loses 3 points of health...", "~1500",
      "The monster is dead!", "~1500",
      "",
      "You find 2 pieces of gold on the monster - Good Job!", "~enter"},
     -3, INT32_MIN + 1, 1},
};

// Yellow, which screenRowColours writes as the hexadecimal digit e. The fight and the screen it is
// compared with both start in it.
constexpr int colourInForce = 14;

std::string trimmed(std::string row) {
    // A row of nothing but spaces gives npos, and npos + 1 is 0, so the whole row is erased and
    // compares equal to an empty line.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

std::vector<std::string> shownRows(const ScreenGrid& grid) {
    std::vector<std::string> rows;
    // Rows count from 1. Their padding is cut because the narration's lines are written without
    // it.
    for (int row = 1; row <= screenRows; ++row) rows.push_back(trimmed(screenRowText(grid, row)));
    return rows;
}

// Every pause and wait comes right after a line end, so the screen then shows the lines written
// so far from the top, the last 24 of them once the narration has scrolled.
std::vector<std::vector<std::string>> expectedScreens(const std::vector<std::string>& narration) {
    std::vector<std::vector<std::string>> screens;
    // Never emptied at a pause: each screen is built from everything told since the fight began.
    std::vector<std::string> lines;
    for (const std::string& entry : narration) {
        if (entry.starts_with("~")) {
            std::vector<std::string> rows(lines.size() > 24 ? lines.end() - 24 : lines.begin(), lines.end());
            // Fills up with empty strings for the rows below the text, the cursor's row among
            // them, so that the sizes match those of shownRows.
            rows.resize(screenRows);
            screens.push_back(rows);
        } else {
            lines.push_back(entry);
        }
    }
    return screens;
}

std::vector<int> expectedPauses(const std::vector<std::string>& narration) {
    std::vector<int> pauses;
    // The wait for Enter is no pause and adds nothing here, though it does add a screen: the first
    // case has 26 pauses and 27 screens.
    for (const std::string& entry : narration) {
        if (entry == "~2000") pauses.push_back(2000);
        if (entry == "~1500") pauses.push_back(1500);
    }
    return pauses;
}

// What clearScreen and the status panel alone give for these values, in the same colour.
ScreenGrid statusScreen(int16_t hitPoints, int16_t armor, int16_t weapon, int32_t gold) {
    // Starts a new script and redraws the console, so whatever a test wants to know of an earlier
    // run must be read before this call.
    startScript();
    setTextColor(colourInForce);
    clearScreen();
    drawStatusPanel(hitPoints, armor, weapon, gold);
    return consoleScreen();
}

// Plays one case through the real fight and checks it in two parts: the screens and pauses along
// the way, then the hero's values and the screen left behind.
void checkFight(const FightCase& c) {
    Script script;
    script.randomValues = c.dice;
    // One Enter is enough, for the wait that ends the fight. The pauses of the first case add up
    // to 42,000 ms, far short of this key's time.
    script.keys = {key(13, 1'000'000'000)};  // late, so the fight is seen waiting for it
    script.keepFrames = true;
    startScript(std::move(script));
    setTextColor(colourInForce);
    // The fight changes these variables in place, so they are copies and the table keeps its
    // starting values.
    int16_t hitPoints = c.hitPoints, running = 1, armor = c.armor, weapon = c.weapon;
    int32_t gold = c.gold;
    fight(hitPoints, running, armor, weapon, gold);

    const std::vector<ScreenGrid> frames = shownFrames();
    const auto screens = expectedScreens(c.narration);
    // The loop below indexes both lists and a later check reads the first frame, so a wrong count
    // must stop here. It leaves only this function, and the remaining cases still run.
    ASSERT_EQ(frames.size(), screens.size()) << c.what;
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(shownRows(frames[i]), screens[i]) << c.what << ", screen " << i;
    // Covers all 80 columns, the blanks after the text included, and so shows that the fight tells
    // its story in the colour it was called with.
    EXPECT_EQ(screenRowColours(frames[0], 1), std::string(80, 'e')) << c.what;
    EXPECT_EQ(pauseLog(), expectedPauses(c.narration)) << c.what;
    EXPECT_EQ(hitPoints, c.hitPointsAfter) << c.what;
    EXPECT_EQ(gold, c.goldAfter) << c.what;
    EXPECT_EQ(running, c.runningAfter) << c.what;
    // Dice are rolled for armour and weapon, but the fight must not use either of them up.
    EXPECT_EQ(armor, c.armor) << c.what;
    EXPECT_EQ(weapon, c.weapon) << c.what;

    // Taken before statusScreen, which draws over the console the fight has left.
    const ScreenGrid after = consoleScreen();
    // Uses the values after the fight, so a won first case must show 9 hit points and 109 gold,
    // not the 10 and 100 it began with.
    const ScreenGrid panel = statusScreen(hitPoints, armor, weapon, gold);
    EXPECT_TRUE(after.cells == panel.cells) << c.what << ": the fight leaves only the frame and panel";
    EXPECT_EQ(after.colour, panel.colour) << c.what;
}

TEST(Fight, WonAndLostFightsAreToldLineByLineWithTheirPauses) {
    // Each case starts its own script, so no dice, keys or screen carry over from the one before.
    for (const FightCase& c : fightCases) checkFight(c);
}

TEST(Fight, WithNoWeaponTheHeroNeverScores) {
    for (const FightCase& c : unarmedCases) checkFight(c);
}

TEST(Fight, AHeroAlreadyDownFightsAsUsual) {
    for (const FightCase& c : downAlreadyCases) checkFight(c);
}

}  // namespace
