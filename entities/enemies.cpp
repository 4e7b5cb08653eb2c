// The enemy base and the rule-driven enemies. A rule-driven kind is one class
// with an ordered list of small rule functions: each tick the enemy takes the
// first rule whose answer it can walk. The random rules draw from the map's
// own generator, so replays repeat them exactly.
#include "entities/enemies.hpp"

#include <boost/random/uniform_int_distribution.hpp>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/Archetype.hpp"
#include "engine/Map.hpp"
#include "engine/MapUtils.hpp"
#include "engine/signals.hpp"
#include "entities/bullet.hpp"
#include "entities/explosions.hpp"
#include "entities/kinds.hpp"
#include "entities/lasers.hpp"
#include "entities/player.hpp"

namespace qar::ent {

Archetype* EnemyLock_a = nullptr;
Archetype* ExEnemyLock_a = nullptr;
Archetype* Warg_a = nullptr;
Archetype* AI_a = nullptr;
Archetype* Drone_a = nullptr;
const char* const EnemyLock_cat = "Doors";
const char* const ExEnemyLock_cat = "Hidden";
const char* const Warg_cat = "Enemies";
const char* const AI_cat = "Enemies";
const char* const Drone_cat = "Enemies";

namespace {

bool is_mimic(const Entity& e) { return is_kind(e, kind<"Mimic">()); }

}  // namespace

void Enemy::e_enter(Bullet& bullet) {
    // No test for a dead bullet here: a bullet entering twice explodes twice.
    bullet.die();
    explode(get_map(), square(), 0);
}

bool Enemy::e_can_enter(const GridMover& mover) const {
    if (is_kind(mover, Player_a) || is_kind(mover, Drone_a)) return true;
    return moving && is_mimic(mover) && is_mimic(*this);
}

void Enemy::e_cross_into(GridMover& mover) {
    // A mimic and what it mimics travel together unharmed.
    if (is_mimic(*this) && (is_kind(mover, Player_a) || is_mimic(mover)) && moving && delta == mover.delta) return;
    // A drone following a moving enemy is harmless unless they meet head-on.
    if (is_kind(mover, Drone_a) && moving && !(delta + mover.delta == Coord{0, 0})) return;
    explode(get_map(), square(), 0);
}

void Enemy::e_enter(LaserBeam& beam) {
    if (!beam.is_dead()) explode(get_map(), square(), 0);
}

void Enemy::on_add() {
    // A drone is active only while it moves or stands on a floor force.
    if (!is_kind(*this, Drone_a)) activate();
    GridMover::on_add();
    ++get_map()->enemies;
}

void Enemy::on_die() {
    Map* map = get_map();
    if (!is_kind(*this, Drone_a)) deactivate();
    enemy_died.raise(*this);
    GridMover::on_die();
    if (!map) return;
    if (--map->enemies == 0) {
        MapUtils::replace_one_per_cell(map, EnemyLock_a, ExEnemyLock_a);
        enemy_doors_opened.raise();
    }
}

Force Enemy::get_intent() const {
    const Direction d = decide();
    if (d == Direction::nowhere) return {};
    return {intent_strength, d};
}

namespace {

class SimpleEnemy;
using Rule = Direction (*)(const SimpleEnemy&);
using RuleList = std::vector<Rule>;

int sign(int v) { return (v > 0) - (v < 0); }

// k quarter turns counter-clockwise from d (up, left, down, right); nowhere
// stays nowhere.
Direction turned(Direction d, int k) {
    if (d == Direction::nowhere) return d;
    return Direction((d.angle() + k) % 4);
}

// The rule-driven enemy: its kind and its kind's rule list; nothing of it is
// saved beyond the grid mover record.
class SimpleEnemy : public Enemy {
public:
    SimpleEnemy(const Archetype* kind, const RuleList* rules, bool steady)
        : archetype_(kind), rules_(rules), steady_(steady) {}

    const Archetype* get_archetype() const override { return archetype_; }
    void e_variegate() override;
    bool will_accept_orientation(Direction d, int strength) const override;
    Direction decide() const override;
    bool has_steady_answers() const override { return steady_; }
    virtual Entity* get_target() const { return Player::get_instance(get_map()); }

    bool walkable(Direction d) const { return d != Direction::nowhere && can_walk(square() + d); }
    Direction turn(int k) const { return turned(orientation, k); }
    // The rules that run fast or keep pace change the enemy's speed while
    // they are asked.
    void set_pace(int ticks) const { const_cast<SimpleEnemy*>(this)->ticks_per_move = ticks; }
    const RuleList& rules() const { return *rules_; }

private:
    const Archetype* archetype_;
    const RuleList* rules_;
    bool steady_;
};

Direction walkable_or_nowhere(const SimpleEnemy& e, Direction d) {
    return e.walkable(d) ? d : Direction::nowhere;
}

Direction F(const SimpleEnemy& e) { return walkable_or_nowhere(e, e.turn(0)); }
Direction R(const SimpleEnemy& e) { return walkable_or_nowhere(e, e.turn(1)); }
Direction B(const SimpleEnemy& e) { return walkable_or_nowhere(e, e.turn(2)); }
Direction L(const SimpleEnemy& e) { return walkable_or_nowhere(e, e.turn(3)); }
Direction N(const SimpleEnemy&) { return Direction::up; }
Direction S(const SimpleEnemy&) { return Direction::down; }
Direction E(const SimpleEnemy&) { return Direction::right; }
Direction W(const SimpleEnemy&) { return Direction::left; }
Direction Z(const SimpleEnemy&) { return Direction::nowhere; }

// One uniform draw from 0 to n - 1 on the map's generator.
int draw(const SimpleEnemy& e, int n) {
    boost::random::uniform_int_distribution<int> dist(0, n - 1);
    return dist(e.get_map()->rng);
}

// The walkable ones of up to four candidates, in their order.
struct Kept {
    Direction dirs[4];
    int n = 0;
};

Kept walkable_of(const SimpleEnemy& e, std::initializer_list<Direction> candidates) {
    Kept k;
    for (Direction d : candidates)
        if (e.walkable(d)) k.dirs[k.n++] = d;
    return k;
}

// Straight on or to one side, at random among the walkable ones.
Direction X(const SimpleEnemy& e) {
    if (e.orientation == Direction::nowhere) return Direction::nowhere;
    const Kept k = walkable_of(e, {e.turn(0), e.turn(3), e.turn(1)});
    if (k.n == 0) return Direction::nowhere;
    return walkable_or_nowhere(e, k.dirs[draw(e, k.n)]);
}

// Any of the four directions, at random among the walkable ones.
Direction Q(const SimpleEnemy& e) {
    const Kept k = walkable_of(e, {Direction::up, Direction::left, Direction::down, Direction::right});
    if (k.n == 0) return Direction::nowhere;
    return k.dirs[draw(e, k.n)];
}

// Toward the target along the longer axis first (ties vertical); without
// allow_back never the way straight back.
Direction towards_target(const SimpleEnemy& e, bool allow_back) {
    const Entity* t = e.get_target();
    const GridRef v = t ? t->get_position().square() - e.square() : GridRef{0, 0};
    const Direction dx(sign(v.x), 0), dy(0, sign(v.y));
    const bool horizontal = std::abs(v.x) > std::abs(v.y);
    const Direction primary = horizontal ? dx : dy;
    const Direction secondary = horizontal ? dy : dx;
    const Direction back = allow_back ? Direction::nowhere : walkable_or_nowhere(e, e.turn(2));
    for (Direction d : {primary, secondary})
        if (e.walkable(d) && (allow_back || !(d == back))) return d;
    return Direction::nowhere;
}

Direction H(const SimpleEnemy& e) { return towards_target(e, true); }
Direction I(const SimpleEnemy& e) { return towards_target(e, false); }

// Away from a player standing next to it; once asked, it runs faster.
Direction shy(const SimpleEnemy& e) {
    Map* map = e.get_map();
    const GridRef s = e.square();
    Direction result = Direction::nowhere;
    for (GridRef c : {GridRef{s.x - 1, s.y}, GridRef{s.x, s.y - 1}, GridRef{s.x, s.y + 1}, GridRef{s.x + 1, s.y}})
        if (map->is_in_bounds(c) && MapUtils::has(map, c, Player_a)) result = Direction(s - c);
    e.set_pace(GridMover::default_ticks_per_move);
    return result;
}

// The controlled entity's current move, at its pace (negated by antimimic).
Direction mimicked(const SimpleEnemy& e, bool negate) {
    const Entity* c = controlled_entity(e.get_map());
    const GridMover* m = c ? c->e_as_gm() : nullptr;
    if (!m || !m->moving) return Direction::nowhere;
    e.set_pace(m->ticks_per_move);
    const Direction d = m->get_momentum();
    return negate ? -d : d;
}

Direction mimic(const SimpleEnemy& e) { return mimicked(e, false); }
Direction antimimic(const SimpleEnemy& e) { return mimicked(e, true); }

Direction SimpleEnemy::decide() const {
    for (Rule rule : rules()) {
        const Direction d = rule(*this);
        if (walkable(d)) return d;
    }
    return Direction::nowhere;
}

bool SimpleEnemy::will_accept_orientation(Direction d, int) const {
    for (Rule rule : rules()) {
        // The random and target-seeking rules always turn the enemy; they are
        // not evaluated here, so no random draw happens.
        if (rule == &H || rule == &Q || rule == &X) return true;
        if (rule(*this) == d) return true;
    }
    return false;
}

void SimpleEnemy::e_variegate() {
    const Direction next = orientation == Direction::nowhere ? Direction::left : turn(1);
    const Rule absolute = next == Direction::up     ? &N
                          : next == Direction::left ? &W
                          : next == Direction::down ? &S
                                                    : &E;
    for (Rule rule : rules())
        if (rule == absolute) {
            set_orientation(next);
            return;
        }
}

// Registers a rule-driven kind; the list is kept for the whole run.
const Archetype* make_enemy(const char* name, std::initializer_list<Rule> rules) {
    auto* list = new RuleList();
    // The random rules draw and the pace-setting ones change the enemy each
    // time they are asked; a kind without them answers alike all tick.
    bool steady = true;
    for (Rule r : rules) {
        if (r == &Z) break;
        list->push_back(r);
        if (r == &X || r == &Q || r == &shy || r == &mimic || r == &antimimic) steady = false;
    }
    Archetype* a = Archetype::create(name, "Enemies", Archetype::Factory(), nullptr, 0);
    a->factory = [a, list, steady](Map*, GridRef square) {
        std::unique_ptr<SimpleEnemy> e(new SimpleEnemy(a, list, steady));
        e->ticks_per_move = Enemy::enemy_ticks_per_move;
        e->init_location(square);
        EntityRef r = e->ref();
        e.release();
        return r;
    };
    return a;
}

struct Registration {
    Registration() {
        EnemyLock_a = register_tile<EnemyLock>("EnemyLock", EnemyLock_cat);
        ExEnemyLock_a = register_tile<ExEnemyLock>("ExEnemyLock", ExEnemyLock_cat);
        Warg_a = register_entity<Warg>("Warg", Warg_cat);
        AI_a = register_entity<AI>("AI", AI_cat);
        Drone_a = register_entity<Drone>("Drone", Drone_cat);
        make_enemy("Oscillator", {F, B, N, S, Z});
        make_enemy("Oscillatrix", {F, B, E, W, Z});
        make_enemy("Twirlybob", {R, F, L, B, N, E, S, W, Z});
        make_enemy("Flyer", {F, L, R, B, N, E, S, W, Z});
        make_enemy("RWalker", {X, B, Q, Z});
        make_enemy("RRunner", {F, Q, Z});
        make_enemy("Negotiator", {I, X, B, Z});
        make_enemy("Follower", {H, Z});
        make_enemy("Shy", {shy, Z});
        make_enemy("Mimic", {mimic, Z});
        make_enemy("Antimimic", {antimimic, Z});
    }
} registration;

}  // namespace
}  // namespace qar::ent
