// eoop, eoop_grad, eoop_hess -- projected out-of-plane bending;
// ewilson, ewilson_grad, ewilson_hess -- Wilson out-of-plane bending.
#include "forcefield/terms/eoop.h"

#include <cmath>

#include <cassert>

#include "base/log.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/termkit.h"
#include "model/atoms.h"

namespace {

// Holds references only, so the OopTerms and AngleUnits must outlive it. The kernels build it as a
// temporary inside the call that uses it.
struct OopTerm {
    static constexpr int N = 4;
    const OopTerms& ot;
    const AngleUnits& u;

    int nterm() const { return ot.n; }
    int atoms(int e, int at[N]) const
    {
        for (int k = 0; k < 4; ++k)
            at[k] = ot.angles[e][k];
        // A return of 0 marks an entry that is no term, though at[] has been filled. Atom number 0
        // in the fourth place means there is no out-of-plane atom.
        return ot.flag[e] == 1 && at[3] != 0 ? 4 : 0;   // only flagged entries are terms
    }
    int nshare(int) const { return 4; }

    // u1 = a1 - a4, u2 = a2 - a4, u3 = a3 - a4; t = signed angle of u2 against
    // the plane of u1 and u3 (degrees); E = U k t^2 (1 + c3 |t| + c4 t^2 + c5 |t|^3 + c6 t^4),
    // dE/dt = U k (2 t + 3 c3 t|t| + 4 c4 t^3 + 5 c5 t^3|t| + 6 c6 t^5)
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        using std::fabs;
        // All three vectors start at a4, not at the centre a2: the bond a4-a2 is u2, and a1 and a3
        // span the plane together with a4.
        const Vec<T> u1 = x[0] - x[3], u2 = x[1] - x[3], u3 = x[2] - x[3];
        T chi;
        Vec<T> gw, g1, g3;
        // The gradients come back in the order of the vectors passed, so gw belongs to u2 and goes
        // to atom 2 below. On false, en, g and shown are left unwritten and must not be read.
        if (!plane_angle(u2, u1, u3, chi, &gw, &g1, &g3))
            return false;
        // The angle stays signed here. The energy uses |t| and even powers and so is the same on
        // both sides of the plane, while the derivative needs the sign.
        const T t = chi * DEG, at = fabs(t), t2 = t * t;
        const double k = u.unit * static_cast<double>(ot.k[e]);
        en = k * t2 * (T(1.0) + u.cubic * at + u.quartic * t2 + u.pentic * t2 * at + u.sextic * t2 * t2);
        if (g != nullptr) {
            // The polynomial is differentiated by degrees and DEG converts that to the derivative
            // by chi, which the gradients of plane_angle refer to. The odd powers keep one signed
            // t: for t = -10 the cubic energy part is 1000 c3 and its derivative 3 c3 t|t| = -300
            // c3.
            const T de = k * DEG *
                         (2.0 * t + 3.0 * u.cubic * t * at + 4.0 * u.quartic * t2 * t +
                          5.0 * u.pentic * t2 * t * at + 6.0 * u.sextic * t2 * t2 * t);
            g[0] = de * g1;
            g[1] = de * gw;
            g[2] = de * g3;
            // Moving all four atoms together changes nothing, so the gradients sum to zero. Atom 4
            // is the common origin of the three vectors and takes the balance.
            for (int c = 0; c < 3; ++c)
                g[3][c] = -(g[0][c] + g[1][c] + g[2][c]);
        }
        if (shown != nullptr)
            *shown = std::fabs(val(t));
        return true;
    }
};

// Here the three vectors start at the centre, and the energy is purely harmonic, so only the unit
// is needed and not the higher coefficients of AngleUnits.
struct WilsonTerm {
    static constexpr int N = 4;
    const OopTerms& ot;
    double unit;

    int nterm() const { return ot.n; }
    int atoms(int e, int at[N]) const
    {
        for (int k = 0; k < 4; ++k)
            at[k] = ot.angles[e][k];
        return ot.flag[e] == 1 && at[3] != 0 ? 4 : 0;
    }
    int nshare(int) const { return 4; }

    // u = a - b, w = c - b, v = d - b; chi = signed angle of v against the
    // plane of u and w (positive toward u x w), degrees; E = U k chi^2
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double* shown) const
    {
        // Swapping a1 and a3 reverses u x w and so the sign of chi, but not the energy, which
        // depends on its square.
        const Vec<T> u = x[0] - x[1], w = x[2] - x[1], v = x[3] - x[1];
        T chi;
        Vec<T> gv, gu, gw;
        if (!plane_angle(v, u, w, chi, &gv, &gu, &gw))
            return false;
        const T c = chi * DEG;
        const double k = unit * static_cast<double>(ot.k[e]);
        en = k * c * c;
        if (g != nullptr) {
            // For chi = -5 degrees the energy is 25 U k and the derivative by degrees -10 U k. DEG
            // then makes it the derivative by radians.
            const T de = 2.0 * k * c * DEG;
            g[0] = de * gu;
            g[2] = de * gw;
            g[3] = de * gv;
            // The centre is the shared origin in this form, so atom 2 takes the balancing
            // gradient, where OopTerm gives it to atom 4.
            for (int j = 0; j < 3; ++j)
                g[1][j] = -(g[0][j] + g[2][j] + g[3][j]);
        }
        // The sign is kept for the listing, unlike the projected form, which shows the absolute
        // angle.
        if (shown != nullptr)
            *shown = val(c);
        return true;
    }
};

} // namespace

// each, theta and counted are per-entry listing arrays. The frame routine passes null for all
// three when nothing is listed.
double eoop_energy_kernel(Xyz xyz, const OopTerms& ot, const AngleUnits& u, const int* active, float* atom_energy,
                          double* each, double* theta, int* counted)
{
    return term_energy(OopTerm{ot, u}, xyz, active, atom_energy, each, theta, counted);
}

double eoop_grad_kernel(Xyz xyz, const OopTerms& ot, const AngleUnits& u, const int* active, GradRows g,
                        double vir[3])
{
    return term_grad(OopTerm{ot, u}, xyz, active, g, vir);
}

// Takes no activity mask, unlike the energy and gradient kernels, so the choice of which atoms get
// a row rests with the caller.
void eoop_hess_kernel(Xyz xyz, int i, const OopTerms& ot, const AngleUnits& u, HessRowSet h)
{
    term_hess_row(OopTerm{ot, u}, xyz, i, h);
}

double ewilson_energy_kernel(Xyz xyz, const OopTerms& ot, double angleunit, const int* active, float* atom_energy,
                             double* each, double* chi, int* counted)
{
    return term_energy(WilsonTerm{ot, angleunit}, xyz, active, atom_energy, each, chi, counted);
}

double ewilson_grad_kernel(Xyz xyz, const OopTerms& ot, double angleunit, const int* active, GradRows g,
                           double vir[3])
{
    return term_grad(WilsonTerm{ot, angleunit}, xyz, active, g, vir);
}

void ewilson_hess_kernel(Xyz xyz, int i, const OopTerms& ot, double angleunit, HessRowSet h)
{
    term_hess_row(WilsonTerm{ot, angleunit}, xyz, i, h);
}

// ---------------------------------------------------------------------------
// Frame routines: the flagged entries of the angle list with angle_oop_k.

namespace {

// Shared by eoop and ewilson and indexed by angle-list entry. Each listing run sizes it, has the
// energy kernel fill it and prints it before returning, so the results of one form do not survive
// a listing of the other.
ListScratch ooplist;

OopTerms current_oop()
{
    // The constants live in an array apart from the angle list but are indexed by the same entry
    // number, so there must be at least one for each angle. The view only borrows these arrays and
    // must not be kept across a resize.
    assert(angle_oop_k.size() >= static_cast<std::size_t>(angles.nangle));
    return OopTerms{angles.a.data(), angles.nangle, angles.angle_oop.data(), angle_oop_k.data()};
}

AngleUnits oop_units()
{
    // The projected form takes the unit and coefficients of ordinary angle bending. With all four
    // coefficients at zero it reduces to U k t^2. The values are placed by position, from cubic to
    // sextic.
    return AngleUnits{ffunits.angleunit, ffunits.angle_cubic, ffunits.angle_quartic, ffunits.angle_pentic,
                      ffunits.angle_sextic};
}

// The listing shared by both forms: atom numbers, angle, constant as stored, E.
void list_oop(const OopTerms& ot, const char* header)
{
    // Passed as an argument and not as the format, so a percent sign in a header would print as it
    // is.
    log_line("%s", header);
    log_line("    At1   At2   At3   At4      Angle     Oopconst     Eoop\n");
    for (int e = 0; e < ot.n; ++e) {
        const auto u = static_cast<std::size_t>(e);
        // Entries the energy pass did not count, such as unflagged angles or terms without a
        // plane, have no valid angle or energy to print.
        if (ooplist.counted[u] == 0)
            continue;
        const std::array<int, 4>& a = ot.angles[e];
        log_line("Oop: %-4d- %-4d- %-4d- %-4d    %-8.3f    %-8.3f = %-8.4f\n", a[0], a[1], a[2], a[3],
                 ooplist.shown[u], static_cast<double>(ot.k[e]), ooplist.each[u]);
    }
}

} // namespace

double eoop()
{
    const OopTerms ot = current_oop();
    const bool list = printlevel != 0;
    // The arrays must have their size before their data pointers are passed to the kernel below,
    // which writes by entry number.
    if (list)
        ooplist.size(ot.n);
    float* share = frame_energy_load();
    const double total = eoop_energy_kernel(frame_xyz(), ot, oop_units(), frame_active(), share,
                                            list ? ooplist.each.data() : nullptr,
                                            list ? ooplist.shown.data() : nullptr,
                                            list ? ooplist.counted.data() : nullptr);
    frame_energy_store();
    if (list)
        list_oop(ot, "\nOut of Plane Bending Terms\n");
    return total;
}

double eoop_grad(double vir[3])
{
    // The Wilson gradient goes to the same goop array, so both forms report under one out-of-plane
    // row.
    const GradRows g = frame_grad_rows(gradients.goop);
    return eoop_grad_kernel(frame_xyz(), current_oop(), oop_units(), frame_active(), g, vir);
}

void eoop_hess(int i)
{
    // Atoms count from 1, so natom itself is a valid row and 0 is not.
    assert(i >= 1 && i <= natom);
    eoop_hess_kernel(frame_xyz(), i, current_oop(), oop_units(), frame_hess_rows());
}

double ewilson()
{
    const OopTerms ot = current_oop();
    const bool list = printlevel != 0;
    if (list)
        ooplist.size(ot.n);
    float* share = frame_energy_load();
    // Only angleunit is handed over; the cubic to sextic coefficients have no part in the Wilson
    // form.
    const double total = ewilson_energy_kernel(frame_xyz(), ot, ffunits.angleunit, frame_active(), share,
                                               list ? ooplist.each.data() : nullptr,
                                               list ? ooplist.shown.data() : nullptr,
                                               list ? ooplist.counted.data() : nullptr);
    frame_energy_store();
    if (list)
        list_oop(ot, "\nWilson Out of Plane Bending Terms\n");
    return total;
}

double ewilson_grad(double vir[3])
{
    const GradRows g = frame_grad_rows(gradients.goop);
    return ewilson_grad_kernel(frame_xyz(), current_oop(), ffunits.angleunit, frame_active(), g, vir);
}

void ewilson_hess(int i)
{
    assert(i >= 1 && i <= natom);
    ewilson_hess_kernel(frame_xyz(), i, current_oop(), ffunits.angleunit, frame_hess_rows());
}
