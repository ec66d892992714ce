// The cross-term lists: stretch-bend, angle-angle, Urey-Bradley, stretch-torsion.
#include "forcefield/assign/crossprm.h"

// Stores the cross terms in four growing lists, each made of a record vector, parameter vectors at
// the same index and a separate count. An add function tests the capacity before it changes
// anything, so a refused record leaves vectors and count in agreement.
int nstrbnd = 0;
std::vector<StrBnd> strbnds;
std::vector<float> strbnd_k1;
std::vector<float> strbnd_k2;

int nangang = 0;
std::vector<AngAng> angangs;
std::vector<float> angang_k;

int nurey = 0;
std::vector<std::array<int, 3>> ureys;
std::vector<float> urey_k;
std::vector<float> urey_r0;

int nstrtor = 0;
std::vector<StrTor> strtors;
std::vector<float> strtor_k;

int add_strbnd(int angle, int b1, int b2, float k1, float k2)
{
    // At a count of 47999 the record still goes in, at index 47999; at 48000 the call returns 0.
    if (nstrbnd >= MAXSTRBND)
        return 0;
    strbnds.push_back({angle, b1, b2});
    strbnd_k1.push_back(k1);
    strbnd_k2.push_back(k2);
    ++nstrbnd;
    return 1;
}

int add_angang(int angle1, int angle2, float k)
{
    if (nangang >= MAXANGANG)
        return 0;
    angangs.push_back({angle1, angle2});
    angang_k.push_back(k);
    ++nangang;
    return 1;
}

int add_urey(int end1, int centre, int end2, float k, float r0)
{
    if (nurey >= MAXUREY)
        return 0;
    // The centre goes in the middle, so elements 0 and 2 are the two ends.
    ureys.push_back({end1, centre, end2});
    urey_k.push_back(k);
    urey_r0.push_back(r0);
    ++nurey;
    return 1;
}

int add_strtor(int torsion, int bond, float k)
{
    if (nstrtor >= MAXSTRTOR)
        return 0;
    strtors.push_back({torsion, bond});
    strtor_k.push_back(k);
    ++nstrtor;
    return 1;
}

void clear_strbnds()
{
    // The add functions test the count and not the vector size, so both must be reset together.
    nstrbnd = 0;
    strbnds.clear();
    strbnd_k1.clear();
    strbnd_k2.clear();
}

void clear_angangs()
{
    nangang = 0;
    angangs.clear();
    angang_k.clear();
}

void clear_ureys()
{
    nurey = 0;
    ureys.clear();
    urey_k.clear();
    urey_r0.clear();
}

void clear_strtors()
{
    nstrtor = 0;
    strtors.clear();
    strtor_k.clear();
}

void clear_cross_params()
{
    clear_strbnds();
    clear_angangs();
    clear_ureys();
    clear_strtors();
}
