#pragma once
// The bullet: the one free-moving object. It moves in fine units per tick
// and is no grid mover. Its record, the live-bullet counter and the
// bullet-safety signal live here; its flight rules follow with the guns.
#include <cstdint>

#include "engine/Entity.hpp"

namespace qar::ent {

extern Archetype* Bullet_a;
extern const char* const Bullet_cat;
extern int bullet_speed;  // fine units per tick: subdiv / 24

class Bullet : public MovableEntity {
public:
    static constexpr std::uint8_t deflected_bit = 1;
    static constexpr std::uint8_t shifted_bit = 2;
    static constexpr std::uint8_t phase_bit = 4;

    Coord velocity{0, 0};
    std::uint8_t flags = 0;
    Coord position{0, 0};

    const Archetype* get_archetype() const override { return Bullet_a; }
    void save(std::ostream& os) const override;
    void load(std::istream& is, GridRef square) override;
    Coord get_position() const override { return position; }
    void set_location(GridRef g) override { position = g.center(); }
    void e_clone(GridRef) override {}
    // Counts the bullet; a map above its limit is refused.
    void on_add() override;
    void on_die() override;

    virtual void set_deflected_flag(bool on) { set_bit(deflected_bit, on); }
    virtual bool get_deflected_flag() const { return flags & deflected_bit; }
    virtual void set_shifted_flag(bool on) { set_bit(shifted_bit, on); }
    virtual bool get_shifted_flag() const { return flags & shifted_bit; }
    virtual void set_phase_flag(bool on) { set_bit(phase_bit, on); }
    virtual bool get_phase_flag() const { return flags & phase_bit; }

    bool is_phased() const { return get_phase_flag(); }
    void set_phased(bool on) { set_phase_flag(on); }

private:
    void set_bit(std::uint8_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    bool loading_ = false;
};

int get_max_bullets(const Map* map);
int count_bullets(const Map* map);

}  // namespace qar::ent
