#pragma once
// The bullet: the one free-moving object. It moves in fine units per tick,
// is no grid mover and takes no part in the motion resolver. Every tick it
// reads the affector bits of its cell (mirrors, splitter, round deflector,
// phase shift, speed) and tells every cell it enters. Stored replays depend
// on every step here, the floating-point ones included.
#include <cstdint>

#include "engine/Entity.hpp"

namespace qar::ent {

extern Archetype* Bullet_a;
extern const char* const Bullet_cat;
extern int bullet_speed;  // fine units per tick: subdiv / 24

class Bullet : public MovableEntity {
public:
    static constexpr std::uint8_t deflected_bit = 1;  // a mirror acted in this cell
    static constexpr std::uint8_t shifted_bit = 2;    // a phase shift acted in this cell
    static constexpr std::uint8_t phase_bit = 4;      // the bullet is phased
    // Bits 3 to 7 belong to the crazy bullet's bounce count.

    Coord velocity{0, 0};
    std::uint8_t flags = 0;
    Coord position{0, 0};

    const Archetype* get_archetype() const override { return Bullet_a; }
    void save(std::ostream& os) const override;
    void load(std::istream& is, GridRef square) override;
    Coord get_position() const override { return position; }
    Coord e_get_velocity() const override { return velocity; }
    void set_location(GridRef g) override { position = g.center(); }
    void e_clone(GridRef) override {}  // a copier never copies a bullet
    void e_cross_into(GridMover& mover) override;
    // Counts the bullet; a map above its limit is refused.
    void on_add() override;
    void on_die() override;
    void on_change_square(GridRef from, GridRef to) override;

    // One tick of flight (the actor's processing).
    void process() override;
    virtual void update_position(Coord c) { position = c; }
    virtual void set_deflected_flag(bool on) { set_bit(deflected_bit, on); }
    virtual bool get_deflected_flag() const { return flags & deflected_bit; }
    virtual void set_shifted_flag(bool on) { set_bit(shifted_bit, on); }
    virtual bool get_shifted_flag() const { return flags & shifted_bit; }
    virtual void set_phase_flag(bool on) { set_bit(phase_bit, on); }
    virtual bool get_phase_flag() const { return flags & phase_bit; }

    bool is_phased() const { return get_phase_flag(); }
    void set_phased(bool on) { set_phase_flag(on); }
    // Toggles the phase in a phase-shift cell.
    void shift();
    // Whether a bullet may fly into the cell: the tile, then each entity
    // other than this bullet; the first refusal decides.
    bool passable_at(GridRef to) const;

private:
    void set_bit(std::uint8_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    void blocked();
    bool loading_ = false;
};

// Fires one bullet out of cell in dir (it starts one unit inside the
// neighbouring cell, spread sideways by the map's generator); null when the
// map is at its bullet limit, in which case nothing is drawn.
Bullet* do_fire(Map* map, GridRef cell, Direction dir);

int get_max_bullets(const Map* map);
int count_bullets(const Map* map);

// A velocity turned by the round deflector: d is the bullet's offset from
// the cell's centre. Exposed for tests: the float steps are part of replays.
Coord round_deflect(Coord d, Coord velocity);

}  // namespace qar::ent
