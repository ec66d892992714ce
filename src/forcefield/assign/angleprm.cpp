// The per-angle bending and out-of-plane parameter arrays.
#include "forcefield/assign/angleprm.h"

#include "forcefield/setup/lists.h"

// Holds the per-angle parameter arrays, which share the index of the angle list. Sizing takes its
// length from angles.nangle, so the list must be built first; appending keeps the arrays in step
// with later angles.
std::vector<float> angle_k;
std::vector<float> angle_theta0;
std::vector<int> angle_kind;
std::vector<float> angle_fourier_k;
std::vector<std::array<float, 7>> angle_fourier_c;
std::vector<int> angle_type;
std::vector<float> angle_oop_k;
int noop = 0;

void size_angle_params()
{
    const auto n = static_cast<std::size_t>(angles.nangle);
    angle_k.assign(n, 0.0f);
    angle_theta0.assign(n, 0.0f);
    angle_kind.assign(n, ANGLE_POLY);
    angle_fourier_k.assign(n, 0.0f);
    angle_fourier_c.assign(n, std::array<float, 7>{});
    angle_type.assign(n, 0);
    angle_oop_k.assign(n, 0.0f);
    // The assignments above overwrite what an earlier set-up left, so the count restarts with
    // them.
    noop = 0;
}

// Call it once per appended angle, or later indices shift; noop stays, as the new entry has no
// out-of-plane constant.
void push_angle_params()
{
    angle_k.push_back(0.0f);
    angle_theta0.push_back(0.0f);
    angle_kind.push_back(ANGLE_POLY);
    angle_fourier_k.push_back(0.0f);
    angle_fourier_c.push_back(std::array<float, 7>{});
    angle_type.push_back(0);
    angle_oop_k.push_back(0.0f);
}

void clear_angle_params()
{
    angle_k.clear();
    angle_theta0.clear();
    angle_kind.clear();
    angle_fourier_k.clear();
    angle_fourier_c.clear();
    angle_type.clear();
    angle_oop_k.clear();
    noop = 0;
}
