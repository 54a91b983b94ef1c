#pragma once
#include <cstdint>
#include <random>

namespace co2sim {

// A CO2 reading that wanders around a set point the way room air does: small
// random steps, pulled back towards the set point.
class Drift {
public:
    Drift(unsigned seed, int setPoint) : rng_(seed), value_(setPoint), setPoint_(setPoint) {}

    std::uint16_t Next()
    {
        std::normal_distribution<double> step(0.0, 3.0);
        value_ += 0.1 * (setPoint_ - value_) + step(rng_);
        return static_cast<std::uint16_t>(value_ + 0.5);
    }

private:
    std::mt19937 rng_;
    double value_;
    double setPoint_;
};

}  // namespace co2sim
