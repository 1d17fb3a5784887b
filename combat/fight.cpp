// The dice fight between the hero and one monster, narrated line by line on the whole screen in
// whatever colour is in force, ending in gold for the hero or in the end of the game.
#include "combat/fight.h"

#include <string_view>

#include "combat/fight_rules.h"

#include "dungeon/game_state.h"
#include "screen/status_panel.h"
#include "shell/console/console.h"

namespace {

constexpr int strikePauseMs = 2000;
constexpr int reportPauseMs = 1500;

// A report line is chosen by one count: below 1, exactly 1, or n of 2 or more.
struct Report {
    std::string_view none;
    std::string_view one;
    std::string_view manyBefore;  // the line for n is manyBefore, n, manyAfter
    std::string_view manyAfter;
    bool emptyLineAfterNone = false;
};

// One side striking and the other defending, with the lines that tell it.
struct Attack {
    std::string_view opening;
    int defenceSuccessBelow;  // a defence die showing less than this cancels one hit
    Report hits;
    Report defence;
    Report loss;
    Report pointsLeft;
};

constexpr Attack heroAttack{
    "You swing your sword at the monster...",
    monsterDefenceBelow,
    {"You wildly swing and miss...", "You hit 1 time...", "You hit ", " times...", true},
    {"All of your swings go through the monster's armor...", "The monster's armor defends one hit...",
     "The monster's armor defends ", " hits..."},
    {"The monster does not lose any health...", "The monster loses 1 point of health...", "The monster loses ",
     " points of health..."},
    {"The monster is dead!", "The monster has 1 hit point left...", "The monster has ", " points left..."},
};

constexpr Attack monsterAttack{
    "The monster strikes you...",
    heroDefenceBelow,
    {"The monster wildly swings and misses...", "The monster hits you 1 time...", "The monster hits you ",
     " times...", true},
    {"All of the monster's swings go through your armor...", "Your armor defends one hit...",
     "Your armor defends ", " hits..."},
    {"You do not lose any health...", "You lose 1 point of health...", "You lose ", " points of health..."},
    {"You are dead!", "You have 1 hit point left...", "You have ", " hit points left..."},
};

void say(std::string_view text) {
    writeText(text);
    writeLineEnd();
}

void tell(const Report& report, int count) {
    if (count < 1) {
        say(report.none);
        if (report.emptyLineAfterNone) writeLineEnd();
    } else if (count == 1) {
        say(report.one);
    } else {
        writeText(report.manyBefore);
        writeNumber(count);
        say(report.manyAfter);
    }
    pauseMs(reportPauseMs);
}

int rollDie() { return randomBelow(dieFaces) + 1; }

// An attack die hits when it shows 1, 2 or 3; a count of dice below 1 rolls none.
int16_t hitsScored(int dice) {
    int16_t hits = 0;
    for (int die = 0; die < dice; ++die) {
        if (rollDie() < attackHitsBelow) ++hits;
    }
    return hits;
}

// Every defence die is rolled, also once no hit is left to cancel. Returns the hits cancelled.
int16_t cancelHits(int dice, int successBelow, int16_t& hits) {
    int16_t defended = 0;
    for (int die = 0; die < dice; ++die) {
        const bool success = rollDie() < successBelow;
        if (success && hits > 0) {
            --hits;
            ++defended;
        }
    }
    return defended;
}

// Points may fall below 0; a side at 0 or below is out only once an attack on it has scored,
// even when its armour then cancelled every hit.
void attack(const Attack& side, int attackDice, int defenceDice, int16_t& points, Flag& dead) {
    say(side.opening);
    pauseMs(strikePauseMs);
    int16_t hits = hitsScored(attackDice);
    tell(side.hits, hits);
    if (hits < 1) return;
    tell(side.defence, cancelHits(defenceDice, side.defenceSuccessBelow, hits));
    tell(side.loss, hits);
    points = wrappingAdd(points, -hits);
    tell(side.pointsLeft, points);
    writeLineEnd();
    if (points < 1) dead = "yes";
}

// The gold is counted only once the player has read the line and pressed Enter.
void takeReward(int32_t& gold) {
    const auto reward = static_cast<uint16_t>(randomBelow(19) + 2);
    writeText("You find ");
    writeNumber(reward);
    say(" pieces of gold on the monster - Good Job!");
    waitForEnter();
    gold = wrappingAdd(gold, int32_t{reward});
}

// The game ends only when the main loop next looks at running; until then play goes on.
void loseGame(int16_t& running) {
    writeLineEnd();
    say("You lose!!!");
    running = 0;
    waitForEnter();
}

}  // namespace

// Each fight starts from a fresh monster of 5 body points; it changes only the hero's values and
// running, and leaves the frame and status panel drawn with an empty viewport.
void fight(int16_t& hitPoints, int16_t& running, int16_t& armor, int16_t& weapon, int32_t& gold) {
    clearScreen();
    say("The monster approaches...");
    writeLineEnd();
    pauseMs(strikePauseMs);
    int16_t monsterBody = monsterStartingBody;
    Flag monsterDead = "no";
    Flag heroDead = "no";
    while (monsterDead != "yes" && heroDead != "yes") {
        attack(heroAttack, weapon, monsterDefenceDice, monsterBody, monsterDead);
        if (monsterDead == "yes") break;  // a monster does not strike back in the round it falls
        writeLineEnd();
        attack(monsterAttack, monsterAttackDice, armor, hitPoints, heroDead);
    }
    if (monsterDead == "yes") takeReward(gold);
    if (heroDead == "yes") loseGame(running);
    clearScreen();
    drawStatusPanel(hitPoints, armor, weapon, gold);
}
