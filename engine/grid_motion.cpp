#include "engine/grid_motion.hpp"

#include <stdexcept>
#include <vector>

#include "engine/Map.hpp"

namespace qar {

void unreachable() { throw std::logic_error("Unreachable code reached"); }

namespace {

using namespace motion;

constexpr int drone_strength = 1;
constexpr int leaderless_drone_ticks = 11;

Direction dir(int k) { return Direction(k); }
int angle_of(Direction d) { return d.angle(); }

// One of the resolver's queues: movers in order of first arrival, each at
// most once however many of its directions carry the queue's bit.
template <class Tag, std::uint8_t Bit>
class QList {
public:
    bool empty() const { return list_.empty(); }

    // Sets the bit of direction k, queueing the mover if needed.
    void set(GridMover& m, int k) {
        if (!has_any(m)) list_.push_back(m);
        m.status[k] |= Bit;
    }

    // Clears the bit of direction k, unqueueing the mover with its last bit.
    void clear(GridMover& m, int k) {
        m.status[k] &= static_cast<std::uint8_t>(~Bit);
        if (!has_any(m)) list_.remove(m);
    }

    // Takes the first mover and its first direction carrying the bit.
    GridMover& pop(int& k) {
        GridMover& m = *list_.front();
        for (k = 0; k < 4; ++k)
            if (m.status[k] & Bit) {
                clear(m, k);
                // The next mover's bits are read soon: ask for them now.
                if (GridMover* next = list_.front()) __builtin_prefetch(&next->status);
                return m;
            }
        unreachable();
    }

    // Visits the queued movers in order; f may unqueue the one it handles.
    template <class F>
    void walk(F&& f) {
        list_.walk(f);
    }

    static bool has_any(const GridMover& m) {
        return ((m.status[0] | m.status[1] | m.status[2] | m.status[3]) & Bit) != 0;
    }

    // Empties the queue and clears the bits (after a failed resolution).
    void reset() {
        while (GridMover* m = list_.front()) {
            for (auto& s : m->status) s &= static_cast<std::uint8_t>(~Bit);
            list_.remove(*m);
        }
    }

private:
    IList<GridMover, Tag> list_;
};

QList<hooks::OpenQueue, open> q_open;
QList<hooks::ClosedQueue, closed> q_closed;
QList<hooks::BlockedQueue, blocked> q_blocked;
QList<hooks::ContentionQueue, contention> q_contention;
bool g_blocked = false;
ResolverCounters g_counters;
std::vector<GridMover*> g_resting;  // the movers a resolution seeds, in order
// The stamp of the steady answers that may be reused (GridMover::answered_in):
// a new one for every resolution and after every bump that changed the map.
std::uint64_t g_answer_stamp = 0;

// What the resolver learns of a mover's kind at first sight
// (GridMover::motion_kind); a mover keeps its kind for life.
constexpr std::uint8_t kind_known = 0x01;
constexpr std::uint8_t kind_steady = 0x02;
constexpr std::uint8_t kind_drone = 0x04;

std::uint8_t kind_of(GridMover& m) {
    if (m.motion_kind == 0) {
        m.motion_kind = static_cast<std::uint8_t>(kind_known | (m.has_steady_answers() ? kind_steady : 0) |
                                                  (is_drone_kind(m) ? kind_drone : 0));
    }
    return m.motion_kind;
}

bool is_steady(GridMover& m) { return (kind_of(m) & kind_steady) != 0; }
bool is_drone(GridMover& m) { return (kind_of(m) & kind_drone) != 0; }

// The force and the intent of a mover. A steady mover is asked once while
// the map stands still; the others are asked every time, as their answers
// (random draws among them) depend on how often they are asked.
void ask(GridMover& m) {
    const Force floor = m.get_floor_force();
    m.answered_intent = m.get_intent();
    m.answered_force = floor.strength != 0 ? floor : m.answered_intent;
    m.answered_in = g_answer_stamp;
}

Force force_of(GridMover& m) {
    if (!is_steady(m)) return m.get_force();
    if (m.answered_in != g_answer_stamp) ask(m);
    return m.answered_force;
}

Force intent_of(GridMover& m) {
    if (!is_steady(m)) return m.get_intent();
    if (m.answered_in != g_answer_stamp) ask(m);
    return m.answered_intent;
}

// What a resting mover wants, for seeding: its force, then its intent.
bool wants(GridMover& m, Force& f, Force& i) {
    f = force_of(m);
    if (f.strength == 0) return false;
    i = intent_of(m);
    return true;
}

int strength(const GridMover& m, int k) { return strength_of(m.status[k]); }

void set_strength(GridMover& m, int k, int s) {
    m.status[k] = static_cast<std::uint8_t>((m.status[k] & ~strength_mask) |
                                            ((s & 7) << strength_shift));
}

void open_pair(GridMover& m, Force f) {
    const int k = angle_of(f.direction);
    m.status[k] &= static_cast<std::uint8_t>(~fallback);
    set_strength(m, k, f.strength);
    if (!(m.status[k] & open)) q_open.set(m, k);
}

void block(GridMover& m, Direction d) {
    const int k = angle_of(d);
    if (m.status[k] & blocked) return;
    q_open.set(m, k);
    q_blocked.set(m, k);
    if (m.status[k] & closed) q_closed.clear(m, k);
    g_blocked = true;
    // A mover whose own way is now refused may follow the requests it held back.
    const Force f = force_of(m);
    if (f.strength != 0 && f.direction == d) {
        for (int j = 0; j < 4; ++j) {
            if (!(m.status[j] & fallback)) continue;
            m.status[j] &= static_cast<std::uint8_t>(~fallback);
            q_open.set(m, j);
        }
    }
}

class Resolution {
public:
    explicit Resolution(Map* map) : map_(map), version_(map->version) {}

    void run() {
        ++g_counters.resolutions;
        ++g_answer_stamp;
        for (bool first = true;; first = false) {
            ++g_counters.passes;
            const std::uint64_t visits = g_counters.visits;
            seed();
            const bool clean = propagate();
            if (!first) g_counters.revisits += g_counters.visits - visits;
            if (!clean) {
                int k;
                while (!q_closed.empty()) q_closed.pop(k);
                continue;
            }
            if (one_direction_each()) continue;
            if (decide_contended()) continue;
            break;
        }
        execute();
    }

private:
    GridMover* at(GridRef c) const { return gm_at(map_, c); }
    // The mover standing in c when it is a drone: the cell says so without
    // a look at the mover.
    GridMover* drone_at(GridRef c) const {
        const StandingMover s = map_->standing_at(c);
        return s.is_drone() ? s.get() : nullptr;
    }

    // Step 1: what every resting mover wants, in the order of the active
    // list. Nothing in a resolution starts or ends a move, so the resting
    // movers are gathered once, and again after a bump that changed the map.
    // A steady mover that can seed nothing more in this resolution (no
    // force, or its only way refused: refusals last the whole resolution)
    // leaves the list; the others keep their order.
    void seed() {
        std::vector<GridMover*>& resting = g_resting;
        if (gather_) {
            resting.clear();
            map_->movers.active.for_each([&](GridMover& m) {
                if (!m.moving) resting.push_back(&m);
            });
            gather_ = false;
        }
        constexpr std::size_t ahead = 4;
        std::size_t kept = 0;
        for (std::size_t n = 0; n < resting.size(); ++n) {
            if (n + ahead < resting.size()) prefetch(*resting[n + ahead]);
            GridMover& m = *resting[n];
            if (seed(m) || !is_steady(m)) resting[kept++] = &m;
        }
        resting.resize(kept);
    }

    // Opens what m wants; false when it wants nothing it may still have.
    bool seed(GridMover& m) {
        ++g_counters.visits;
        Force f, i;
        if (!wants(m, f, i)) return false;
        const bool other_intent = i.strength != 0 && !(i.direction == f.direction);
        if (!(m.status[angle_of(f.direction)] & blocked)) {
            open_pair(m, f);
            if (other_intent) {
                const int k = angle_of(i.direction);
                m.status[k] |= fallback;
                set_strength(m, k, i.strength);
            }
            return true;
        }
        if (!other_intent) return false;
        open_pair(m, i);
        return true;
    }

    // Asks for the parts of a mover that seeding reads before they are needed.
    static void prefetch(GridMover& m) {
        __builtin_prefetch(&m.status);
        __builtin_prefetch(&m.answered_force);
        __builtin_prefetch(&static_cast<ListHook<hooks::OpenQueue>&>(m), 1);
    }

    // Step 2. False when a refusal was found and the closed pairs must be
    // tried again.
    bool propagate() {
        g_blocked = false;
        while (!q_open.empty()) {
            int k;
            GridMover& m = q_open.pop(k);
            ++g_counters.visits;
            if (m.status[k] & blocked)
                examine_blocked(m, dir(k));
            else
                examine(m, dir(k));
        }
        return !g_blocked;
    }

    bool entry_refused(GridMover& m, GridRef to) {
        if (!map_->is_in_bounds(to)) return true;
        auto& incoming = map_->get_cell(to).incoming;
        if (version_ < 6) {
            // Old maps never let a mover into a cell that another is entering.
            if (!incoming.empty()) return true;
        } else {
            bool refused = false;
            incoming.for_each([&](GridMover& y) {
                if (!refused && !y.e_can_enter(m)) refused = true;
            });
            if (refused) return true;
        }
        // Movers in the cell are handled by pushing.
        bool refused = false, floor = false;
        map_->for_entities_at(to, [&](Entity& e) {
            if (e.e_as_gm()) return;
            if (!e.e_can_enter(m)) refused = true;
            if (e.e_is_floor(m)) floor = true;
        });
        return refused || !floor;
    }

    void examine(GridMover& m, Direction d) {
        const GridRef from = m.position.square();
        const GridRef to = from + d;
        const int s = strength(m, angle_of(d));
        bool failed = false;

        if (entry_refused(m, to)) {
            bool changed = false;
            map_->for_entities_at(to, [&](Entity& e) { changed = e.e_bumped_by(m) || changed; });
            if (changed) {
                // Steady movers' answers and the movers at rest may have changed with it.
                ++g_answer_stamp;
                gather_ = true;
            }
            block(m, d);
            return;
        }

        if (GridMover* p = at(to)) push(m, d, s, *p, failed);
        if (m.get_group() != 0) {
            for (int k = 0; k < 4; ++k) {
                GridMover* q = at(from + dir(k));
                if (q && m.drags(*q)) push(m, d, s, *q, failed);
            }
        }
        if (failed) {
            block(m, d);
            return;
        }

        follow_with_drone(from, d);

        if (!(m.status[angle_of(d)] & closed)) q_closed.set(m, angle_of(d));

        mark_contention(to);
    }

    // A drone behind or beside m follows it into the cell it vacates.
    void follow_with_drone(GridRef from, Direction d) {
        if (!map_->movers.has_drones) return;
        GridMover* taken = nullptr;
        GridMover* last = nullptr;
        for (int k : {0, 1, 3}) {
            const Direction e = dir((angle_of(d) + k) % 4);
            GridMover* z = drone_at(from - e);
            if (!z) continue;
            const int ek = angle_of(e);
            if (z->status[ek] & (blocked | closed)) continue;
            if (q_closed.has_any(*z)) continue;
            if (z->orientation == e) {
                taken = z;
                break;
            }
            last = z;
        }
        if (!taken) taken = last;
        if (taken) {
            const GridRef step = from - taken->position.square();
            open_pair(*taken, Force{drone_strength, Direction(step)});
        }
    }

    void mark_contention(GridRef to) {
        const bool drone_here = map_->standing_at(to).is_drone();
        int count = 0;
        GridMover* around[4];
        for (int k = 0; k < 4; ++k) {
            GridMover* y = around[k] = at(to + dir(k));
            if (!y || !(y->status[angle_of(-dir(k))] & closed)) continue;
            if (drone_here && !y->is_rigid()) continue;
            ++count;
        }
        const bool contended = count >= 2;
        for (int k = 0; k < 4; ++k) {
            GridMover* y = around[k];
            if (!y) continue;
            const int back = angle_of(-dir(k));
            if (contended) {
                if (!(y->status[back] & contention)) q_contention.set(*y, back);
            } else if (y->status[back] & contention) {
                q_contention.clear(*y, back);
            }
        }
    }

    // A refusal travels back to whatever pushed or dragged the mover.
    void examine_blocked(GridMover& m, Direction d) {
        if (!m.is_rigid()) return;
        const GridRef from = m.position.square();
        if (const StandingMover behind = map_->standing_at(from - d); behind.get() && !behind.is_drone())
            block(*behind.get(), d);
        if (m.get_group() != 0) {
            for (int k = 0; k < 4; ++k) {
                const StandingMover q = map_->standing_at(from + dir(k));
                if (q.get() && m.drags(*q.get()) && !q.is_drone()) block(*q.get(), d);
            }
        }
        bool stuck = true;
        for (int k = 0; k < 4; ++k)
            if ((m.status[k] & (open | closed)) && !(m.status[k] & blocked)) stuck = false;
        if (stuck) {
            // Drones must not walk into a mover that cannot move.
            for (int k = 0; k < 4; ++k) {
                if (GridMover* z = drone_at(from + dir(k))) block(*z, -dir(k));
            }
        }
    }

    // The movement (m, d) with strength s reaches mover p.
    void push(GridMover& m, Direction d, int s, GridMover& p, bool& failed) {
        if (failed) return;
        const int k = angle_of(d);
        if (p.is_rigid() && p.e_can_enter(m)) return;   // p lets m share its cell
        if (!p.is_rigid() && m.e_is_deadly()) return;   // m may crush p
        if (p.ticks_per_move > m.ticks_per_move && !is_drone(m)) {
            failed = true;  // p is slower
            return;
        }
        if (p.status[k] & closed) return;
        if (p.is_rigid() && (p.status[k] & blocked)) return;  // refused when it travels back
        if (!p.pushable_by(m) && !is_drone(m)) {
            failed = true;
            return;
        }
        const Force g = force_of(p);
        const Force f{s, d};
        if (g.strength == 0) {
            open_pair(p, f);
        } else if (g.direction == d) {
            // p goes that way already
        } else if (g.direction == -d) {
            // Head-on: only a strictly stronger push wins.
            if (g.strength >= s)
                failed = true;
            else
                open_pair(p, f);
        } else if ((p.status[angle_of(g.direction)] & blocked) || p.get_group() != 0) {
            open_pair(p, f);
        } else {
            // p keeps its own way for now; the push waits until that is refused.
            p.status[k] |= fallback;
            set_strength(p, k, s);
        }
    }

    // Step 3: a mover accepted in several directions keeps one of them.
    bool one_direction_each() {
        bool handled = false;
        q_closed.walk([&](GridMover& m) {
            int n = 0;
            for (int k = 0; k < 4; ++k)
                if (m.status[k] & closed) ++n;
            if (n < 2) return;
            handled = true;
            const int c = choose_direction(m);
            for (int k = 0; k < 4; ++k)
                if (k != c) block(m, dir(k));
        });
        return handled;
    }

    // The direction of the strongest request, -1 when there is no choice.
    int choose_direction(GridMover& m) const {
        int best = 0, chosen = -1;
        bool unique = false;
        for (int k = 0; k < 4; ++k) {
            const int t = strength(m, k);
            if (t == 0) continue;
            // From version 17 the way the mover faces wins among the strongest.
            if (version_ >= 17 && t >= best && dir(k) == m.orientation) return k;
            if (t > best) {
                best = t;
                chosen = k;
                unique = true;
            } else if (t == best) {
                unique = false;
            }
        }
        if (unique || is_drone(m)) return chosen;
        return -1;
    }

    // Step 4: of the movers that want one cell, one wins. The flag is still
    // clear here (the propagation ended without refusals and step 3 handled
    // no mover), so it tells whether this step refused anything.
    bool decide_contended() {
        while (!q_contention.empty()) {
            int e;
            GridMover& y = q_contention.pop(e);
            const GridRef t = y.position.square() + dir(e);
            GridMover* around[4];
            for (int k = 0; k < 4; ++k) {
                GridMover* z = around[k] = at(t + dir(k));
                const int back = angle_of(-dir(k));
                if (z && (z->status[back] & contention)) q_contention.clear(*z, back);
            }
            int best = 0, winner = -1;
            for (int k = 0; k < 4; ++k) {
                GridMover* z = around[k];
                const int back = angle_of(-dir(k));
                if (!z || !(z->status[back] & closed)) continue;
                const int v = strength(*z, back);
                if (k == 0) {
                    best = v;
                    winner = v ? back : -1;
                } else if (v != 0 && v >= best) {
                    // Ties: below version 17 the later side wins; from 17 the
                    // later side wins only when it faces the way it goes.
                    if (v == best && version_ >= 17) {
                        if (z->orientation == dir(back)) winner = back;
                    } else {
                        winner = back;
                        best = v;
                    }
                }
            }
            if (best == 0) continue;
            for (int k = 0; k < 4; ++k) {
                const int back = angle_of(-dir(k));
                if (back != winner && around[k]) block(*around[k], dir(back));
            }
        }
        return g_blocked;
    }

    // Step 5: start the accepted moves, then tell the refused movers.
    void execute() {
        while (!q_closed.empty()) {
            int k;
            GridMover& m = q_closed.pop(k);
            const Direction d = dir(k);
            const int s = strength(m, k);
            if (is_drone(m)) {
                // A drone keeps pace with the mover it follows.
                if (GridMover* leader = at(m.position.square() + d)) {
                    m.set_orientation(quantize(leader->delta));
                    m.ticks_per_move = leader->ticks_per_move;
                } else {
                    m.ticks_per_move = leaderless_drone_ticks;
                }
            }
            if (m.will_accept_orientation(d, s))
                m.walk(d);
            else
                m.slide(d);
        }
        map_->movers.active.for_each([](GridMover& m) { m.ice_suppressed = true; });
        while (!q_blocked.empty()) {
            int k;
            GridMover& m = q_blocked.pop(k);
            if (!m.moving) m.on_blocked();
        }
    }

    Map* map_;
    int version_;
    bool gather_ = true;
};

// Leaves the queues empty when a handler's exception ends a resolution early.
void reset_queues() {
    q_open.reset();
    q_closed.reset();
    q_blocked.reset();
    q_contention.reset();
    g_blocked = false;
}

}  // namespace

ResolverCounters& resolver_counters() { return g_counters; }

void GridMapAspect::update_positions(Map*) {
    active.walk([](GridMover& m) { m.update_position(); });
}

void GridMapAspect::process_new_motion(Map* map) {
    try {
        Resolution(map).run();
    } catch (...) {
        reset_queues();
        throw;
    }
}

}  // namespace qar
