/*
 * Keeps the one shared stack of eight 4x4 matrices and the global colour multiplier. push copies
 * the top one level up, transform composes a matrix below the top in place, and pop steps back
 * down. A push at the last level is refused and counted, and the same number of following pops are
 * refused, so every push still pairs with one pop.
 */
#include "render/draw.hpp"

#include <cstring>
#include <iostream>

namespace qar {

RGBA g_color_mul;
TransformStack s_transform_stack;

namespace {

constexpr float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The composing operations work through one temporary: no allocation.
float s_temp[16];

// s_temp = a x b
void multiply(const float* a, const float* b) {
    // The result goes to s_temp, so a or b may be the top itself. A caller must copy s_temp out
    // before the next multiply.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            s_temp[4 * i + j] =
                a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
}

void report_overflow() {
    static bool reported = false;
    if (!reported) std::cerr << "Transform stack: push above level " << TransformStack::DEPTH - 1 << " ignored\n";
    reported = true;
}

}  // namespace

TransformStack::TransformStack() {
    for (auto& m : matrices_) std::memcpy(m, identity, sizeof identity);
}

void TransformStack::push() {
    // Example: at level 7 a push leaves level_ at 7 with refused_ 1; the next pop only brings
    // refused_ back to 0.
    if (level_ == DEPTH - 1) {
        ++refused_;
        report_overflow();
        return;
    }
    std::memcpy(matrices_[level_ + 1], matrices_[level_], sizeof matrices_[0]);
    ++level_;
}

// A pop at level 0 with nothing refused does nothing.
void TransformStack::pop() {
    if (refused_ > 0)
        --refused_;
    else if (level_ > 0)
        --level_;
}

void TransformStack::transform(const float* m) {
    multiply(m, top());
    std::memcpy(top(), s_temp, sizeof s_temp);
}

void TransformStack::push_and_transform(const float* m) {
    push();
    transform(m);
}

}  // namespace qar
