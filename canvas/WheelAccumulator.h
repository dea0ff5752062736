#pragma once
// Turns Qt wheel angle deltas (120 units per notch, positive away from the user) into whole
// notches. Fine-grained wheels and touchpads send small deltas; they add up, and what is left
// after the whole notches carries over to the next movement.
//
// Turning back simply adds the opposite amount: it first uses up the remainder of the other
// direction, so a touchpad's jitter around one spot gives no notches at all.
#include <cstdint>

class WheelAccumulator {
public:
    // The whole notches this movement completes: positive up, negative down.
    int Add(int delta) {
        const int64_t sum = rest_ + delta;
        const int64_t notches = sum / kNotch;  // truncates towards zero, so the rest keeps its sign
        rest_ = sum - notches * kNotch;
        return static_cast<int>(notches);
    }
    int Remainder() const { return static_cast<int>(rest_); }
    void Reset() { rest_ = 0; }

    static constexpr int kNotch = 120;

private:
    int64_t rest_ = 0;
};
