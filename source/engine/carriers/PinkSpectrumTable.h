#pragma once

#include <array>

namespace sibilo
{
// The pink filter's power response on 768 logarithmically spaced intervals from
// 0.01 Hz to half the rate. Summing weight[i] * |G(w_i)|^2 gives the power of the
// program's pink noise after a filter G.
struct PinkSpectrumTable
{
    static constexpr int size = 768;

    double rate = 0.0;
    std::array<double, size> cosOmega {};
    std::array<double, size> sinOmega {};
    std::array<double, size> weight {};
};

void buildPinkSpectrum (PinkSpectrumTable& table, double rate) noexcept;
} // namespace sibilo
