// Per-angle bending and out-of-plane parameters, parallel to the angle list
// `angles` (entry e of each array belongs to angles.a[e]; the out-of-plane
// mark itself is angles.angle_oop). The angle and out-of-plane parameter
// steps fill them; the bending, out-of-plane and cross terms read them.
#pragma once

#include <array>
#include <vector>

constexpr int ANGLE_POLY = 1;      // angle_kind: polynomial in (theta - theta0)
constexpr int ANGLE_FOURIER = 2;   // angle_kind: Fourier series in theta

extern std::vector<float> angle_k;                          // bending constant, parameter-file unit (times angleunit)
extern std::vector<float> angle_theta0;                     // reference angle, degrees
extern std::vector<int> angle_kind;                         // ANGLE_POLY or ANGLE_FOURIER
extern std::vector<float> angle_fourier_k;                  // Fourier constant (angle_kind 2)
extern std::vector<std::array<float, 7>> angle_fourier_c;   // c0..c6 of sum cn cos(n theta)
extern std::vector<int> angle_type;                         // MMFF94 angle type 0..8; 3/4 small rings elsewhere
extern std::vector<float> angle_oop_k;                      // out-of-plane constant where angles.angle_oop is 1
extern int noop;                                            // angles given an out-of-plane term

// Makes every per-angle array one entry per angle of `angles` (nangle), all
// 0 (angle_kind ANGLE_POLY), and noop 0.
void size_angle_params();

// Appends one zero entry to every per-angle array (for an angle appended to
// `angles` after size_angle_params).
void push_angle_params();

// Empties the per-angle arrays and sets noop to 0.
void clear_angle_params();
