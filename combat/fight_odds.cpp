// The fight as a chain of rounds over the hero's hit points and the monster's body points. A round
// that changes neither (both sides miss, or every hit is cancelled) may repeat any number of times;
// weighing the other outcomes of that state by 1 / (1 - its chance) sums that endless repetition
// exactly, and every other outcome lowers one side, so each state is weighed once.
#include "combat/fight_odds.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "combat/fight_rules.h"

namespace {

double faceChance(int below) { return static_cast<double>(below - 1) / dieFaces; }

// The chance of each number of successes among this many dice; a count below 1 rolls none.
std::vector<double> successes(int dice, double chance) {
    std::vector<double> counts{1.0};
    for (int die = 0; die < dice; ++die) {
        std::vector<double> next(counts.size() + 1, 0.0);
        for (size_t n = 0; n < counts.size(); ++n) {
            next[n] += counts[n] * (1 - chance);
            next[n + 1] += counts[n] * chance;
        }
        counts = std::move(next);
    }
    return counts;
}

// One side's attack: the chance that it scored nothing, and the chance of each number of hits left
// standing once it scored and the defence dice cancelled what they could.
struct AttackOdds {
    double missed = 0;
    std::vector<double> standing;
};

AttackOdds attackOdds(int attackDice, int defenceDice, int defenceBelow) {
    const std::vector<double> hits = successes(attackDice, faceChance(attackHitsBelow));
    const std::vector<double> cancels = successes(defenceDice, faceChance(defenceBelow));
    AttackOdds odds;
    odds.missed = hits[0];
    odds.standing.assign(hits.size(), 0.0);
    for (size_t scored = 1; scored < hits.size(); ++scored) {
        for (size_t cancelled = 0; cancelled < cancels.size(); ++cancelled) {
            odds.standing[scored - std::min(scored, cancelled)] += hits[scored] * cancels[cancelled];
        }
    }
    return odds;
}

// The hero's hit points after a won fight, with their chances; what is missing from 1 is the loss.
using Outcome = std::map<int, double>;

struct Fight {
    AttackOdds hero;     // the hero's swing against the monster's defence
    AttackOdds monster;  // the monster's strike against the hero's armour
    std::map<std::pair<int, int>, Outcome> weighed;
};

void add(Outcome& into, const Outcome& from, double chance) {
    for (const auto& [hitPoints, p] : from) into[hitPoints] += p * chance;
}

// The outcome from the start of a round with these points left. The hero is out only once a strike
// has scored and left him below 1; the monster falls before it can strike back.
const Outcome& outcomeFrom(Fight& fight, int hitPoints, int body) {
    if (const auto known = fight.weighed.find({hitPoints, body}); known != fight.weighed.end()) return known->second;
    Outcome outcome;
    double unchanged = 0;
    const std::vector<double>& swing = fight.hero.standing;
    for (size_t damage = 0; damage < swing.size(); ++damage) {
        const double dealt = swing[damage] + (damage == 0 ? fight.hero.missed : 0);
        const int bodyLeft = body - static_cast<int>(damage);
        if (bodyLeft < 1) {
            outcome[hitPoints] += dealt;
            continue;
        }
        const std::vector<double>& strike = fight.monster.standing;
        for (size_t taken = 0; taken < strike.size(); ++taken) {
            const double chance = dealt * (strike[taken] + (taken == 0 ? fight.monster.missed : 0));
            const int left = hitPoints - static_cast<int>(taken);
            if (left < 1) continue;
            if (damage == 0 && taken == 0) unchanged += chance;
            else add(outcome, outcomeFrom(fight, left, bodyLeft), chance);
        }
    }
    for (auto& [left, chance] : outcome) chance /= 1 - unchanged;
    return fight.weighed[{hitPoints, body}] = std::move(outcome);
}

}  // namespace

std::vector<double> survivalChances(int hitPoints, int armor, int weapon, int fights) {
    Fight fight{attackOdds(weapon, monsterDefenceDice, monsterDefenceBelow),
                attackOdds(monsterAttackDice, armor, heroDefenceBelow), {}};
    Outcome alive{{hitPoints, 1.0}};
    std::vector<double> chances;
    for (int k = 1; k <= fights; ++k) {
        Outcome next;
        for (const auto& [left, chance] : alive) add(next, outcomeFrom(fight, left, monsterStartingBody), chance);
        alive = std::move(next);
        double total = 0;
        for (const auto& [left, chance] : alive) total += chance;
        chances.push_back(total);
    }
    return chances;
}

std::string percentOf(double chance) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", chance * 100);
    return text;
}

std::string survivalLine(int fights, double chance) {
    return std::to_string(fights) + (fights == 1 ? " fight: " : " fights: ") + percentOf(chance);
}
