// Term lists of the cross terms, built from the angle and torsion lists by
// the parameter steps: stretch-bend, angle-angle, Urey-Bradley and
// stretch-torsion. Each list holds its records with the parameters in
// parallel arrays; the count is the lists' size. Adding past the capacity
// is refused.
#pragma once

#include <array>
#include <vector>

constexpr int MAXSTRBND = 48000;
constexpr int MAXANGANG = 48000;
constexpr int MAXUREY = 48000;
constexpr int MAXSTRTOR = 80000;

// Stretch-bend: angle index in `angles`, ffbonds index of the bond
// end1-centre and of the bond centre-end3 (-1: that stretch is left out).
struct StrBnd {
    int angle;
    int b1;
    int b2;
};
extern int nstrbnd;
extern std::vector<StrBnd> strbnds;
extern std::vector<float> strbnd_k1;   // constant of the bond b1
extern std::vector<float> strbnd_k2;   // constant of the bond b2

// Angle-angle: two angles of `angles` at one centre, first < second.
struct AngAng {
    int angle1;
    int angle2;
};
extern int nangang;
extern std::vector<AngAng> angangs;
extern std::vector<float> angang_k;

// Urey-Bradley: atoms end, centre, end (numbers from 1).
extern int nurey;
extern std::vector<std::array<int, 3>> ureys;
extern std::vector<float> urey_k;
extern std::vector<float> urey_r0;

// Stretch-torsion: torsion index in `torsions`, ffbonds index of its central
// bond (-1 when absent).
struct StrTor {
    int torsion;
    int bond;
};
extern int nstrtor;
extern std::vector<StrTor> strtors;
extern std::vector<float> strtor_k;

// Append one record with its parameters; 0 (nothing added) at the capacity.
int add_strbnd(int angle, int b1, int b2, float k1, float k2);
int add_angang(int angle1, int angle2, float k);
int add_urey(int end1, int centre, int end2, float k, float r0);
int add_strtor(int torsion, int bond, float k);

// Empty each list (count 0).
void clear_strbnds();
void clear_angangs();
void clear_ureys();
void clear_strtors();
void clear_cross_params();   // all four
