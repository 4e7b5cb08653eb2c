#pragma once
// The one transform stack every mesh draw composes on, and the colour
// multiplier every mesh draw carries.
//
// Matrices are 16 floats with element 4 * row + column and points as row
// vectors (translation in elements 12-14), the renderer's layout.
namespace qar {

struct RGBA {
    float r = 1, g = 1, b = 1, a = 1;
};

// (1, 1, 1, 1) at start; a drawing routine that tints sets the channels it
// changed back to 1 before it returns.
extern RGBA g_color_mul;

class TransformStack {
public:
    static constexpr int DEPTH = 8;

    TransformStack();

    // The current top matrix; drawing code reads it and edits it in place.
    float* top() { return matrices_[level_]; }
    const float* top() const { return matrices_[level_]; }
    int level() const { return level_; }

    // Copies the top one level up and makes the copy the top.
    void push();
    // Makes the level below the top again.
    void pop();
    // top = m x top: a point goes first through m, then through the old top
    // (m acts in the top's local frame).
    void transform(const float* m);
    // Pushes one level holding m x the previous top.
    void push_and_transform(const float* m);

private:
    float matrices_[DEPTH][16];
    int level_ = 0;
    // Pushes refused above the last level; their pops are refused too, so
    // that the levels below keep their pairs.
    int refused_ = 0;
};

// Eight levels, identity at the bottom.
extern TransformStack s_transform_stack;

}  // namespace qar
