// Dynamics integrator, temperature coupling, statistics and the step loop.
#include "calc/dynamics.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "base/log.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/erfn.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "ui/abort.h"
#include "ui/redraw.h"
#include "ui/status.h"

// Integrates the motion of the active atoms and keeps the run's statistics. A run sizes the
// arrays, lists the constraints with setup_rattle(0), draws velocities with init_velocities and
// then enters dynamics_loop, which calls beeman_step once per step. Each step moves the atoms,
// restores the bond lengths, takes a new gradient, finishes the velocities and hands its energies
// to the block statistics. The functions share dynstate, along with the global atoms, gradients
// and energies, so their order matters: the constraint and velocity code reads whatever the step
// before it left there.
DynState dynstate;
DynStepValues dynlast;
DynStats dynstats;
void (*dynamics_snapshot)(int step, double epot) = nullptr;

namespace {

unsigned rand_state = 1;

bool moves(int i) { return atoms[i].active != 0; }

bool all_active()
{
    for (int i = 1; i <= natom; ++i)
        if (!moves(i))
            return false;
    return true;
}

// An inverse mass of 0 makes a fixed atom infinitely heavy: in a constraint the whole correction
// then falls on its free partner.
double inv_mass(int i) { return moves(i) ? 1.0 / atoms[i].mass : 0.0; }

// Centre of mass of atoms 1..natom and the inertia tensor about it (row-major).
void inertia(double com[3], double tensor[9], double& mtot)
{
    mtot = 0.0;
    com[0] = com[1] = com[2] = 0.0;
    for (int i = 1; i <= natom; ++i) {
        const double m = atoms[i].mass;
        mtot += m;
        com[0] += m * atoms[i].x;
        com[1] += m * atoms[i].y;
        com[2] += m * atoms[i].z;
    }
    for (int k = 0; k < 9; ++k)
        tensor[k] = 0.0;
    // Without mass there is no centre to divide out; the tensor stays 0, which callers recognise
    // by its trace.
    if (mtot <= 0.0)
        return;
    for (int k = 0; k < 3; ++k)
        com[k] /= mtot;
    double s[3][3] = {};
    for (int i = 1; i <= natom; ++i) {
        const double p[3] = {atoms[i].x - com[0], atoms[i].y - com[1], atoms[i].z - com[2]};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                s[a][b] += atoms[i].mass * p[a] * p[b];
    }
    const double tensor_rows[9] = {s[1][1] + s[2][2], -s[0][1],          -s[0][2],
                                   -s[0][1],          s[0][0] + s[2][2], -s[1][2],
                                   -s[0][2],          -s[1][2],          s[0][0] + s[1][1]};
    for (int k = 0; k < 9; ++k)
        tensor[k] = tensor_rows[k];
}

double det3(const double a[9])
{
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
           a[2] * (a[3] * a[7] - a[4] * a[6]);
}

// True when the atoms lie on one line (or on one point).
bool linear_structure()
{
    double com[3], t[9], m;
    inertia(com, t, m);
    // Half the trace is the sum of m r^2 about the centre, and the determinant is the product of
    // the three principal moments, one of which vanishes on a line. Comparing with the cube makes
    // the test independent of size and mass: moments 1, 1, 2 give 2 against 8e-8, clearly not
    // linear.
    const double half_trace = 0.5 * (t[0] + t[4] + t[8]);
    if (half_trace <= 0.0)
        return true;
    return det3(t) <= 1e-8 * half_trace * half_trace * half_trace;
}

// The velocity arrays hold a row per atom; the run keeps them sized to natom.
void ensure_sized()
{
    const auto n = static_cast<std::size_t>(natom + 1);
    // Resizing also zeroes the velocities and both accelerations, so a change of natom loses the
    // motion. Checking vel alone suffices because the arrays are allocated together.
    if (dynstate.vel.size() != n)
        alloc_dynamics_arrays();
}

void accelerations_from_gradient()
{
    for (int i = 1; i <= natom; ++i) {
        if (!moves(i))
            continue;
        for (int k = 0; k < 3; ++k) {
            // The old value is saved before it is overwritten; the velocity update in beeman_step
            // needs both. Call this once per new gradient, or accold becomes a copy of acc.
            dynstate.accold[i][k] = dynstate.acc[i][k];
            dynstate.acc[i][k] = -MD_ACCEL_FACTOR * gradients.g[i][k] / atoms[i].mass;
        }
    }
}

double& coord(int i, int k) { return k == 0 ? atoms[i].x : (k == 1 ? atoms[i].y : atoms[i].z); }

} // namespace

void alloc_dynamics_arrays()
{
    const auto n = static_cast<std::size_t>(natom + 1);
    const std::array<double, 3> zero{0.0, 0.0, 0.0};
    dynstate.vel.assign(n, zero);
    dynstate.acc.assign(n, zero);
    dynstate.accold.assign(n, zero);
    dynstate.xold.assign(n, 0.0);
    dynstate.yold.assign(n, 0.0);
    dynstate.zold.assign(n, 0.0);
}

void free_dynamics_arrays()
{
    dynstate.vel.clear();
    dynstate.acc.clear();
    dynstate.accold.clear();
    dynstate.xold.clear();
    dynstate.yold.clear();
    dynstate.zold.clear();
    // The constraints hold atom numbers, so they go together with the arrays those numbers index.
    setup_rattle(-1);
}

void seed_dynamics_random(unsigned seed) { rand_state = seed; }

int dynamics_random()
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From state 1 the new
    // state is 1103527590, and its bits 16 to 30 give 16838.
    rand_state = rand_state * 1103515245u + 12345u;
    return static_cast<int>((rand_state >> 16) & 0x7fff);
}

double random_speed(double m, double T)
{
    // One velocity component has the absolute value v with probability erf(b v) of lying below it,
    // so erfinv(u) / b turns a uniform draw into such a component. The three squares add up to the
    // squared speed.
    const double b = std::sqrt(m / (2.0 * MD_SPEED_GAS_CONSTANT * T));
    double sum = 0.0;
    for (int d = 0; d < 3; ++d) {
        // The middle of the draw's 1/32768 slice: 0 < u < 1 always, so the
        // inverse error function stays finite.
        const double u = (dynamics_random() + 0.5) / 32768.0;
        const double c = erfinv(u) / b;
        sum += c * c;
    }
    return std::sqrt(sum);
}

void random_direction(double u[3])
{
    double x, y, s;
    // Draws points in the square until one falls inside the unit circle; s below 1 also keeps the
    // square root real. The point then maps onto the sphere: x = 0.5, y = 0 gives s = 0.25, f =
    // 1.732 and the unit vector (0.866, 0, 0.5).
    do {
        x = 2.0 * dynamics_random() / 32767.0 - 1.0;
        y = 2.0 * dynamics_random() / 32767.0 - 1.0;
        s = x * x + y * y;
    } while (s >= 1.0);
    const double f = 2.0 * std::sqrt(1.0 - s);
    u[0] = f * x;
    u[1] = f * y;
    u[2] = 1.0 - 2.0 * s;
}

int dynamics_dof()
{
    int nmove = 0;
    for (int i = 1; i <= natom; ++i)
        if (moves(i))
            ++nmove;
    // A free bent molecule of three atoms with two constrained bonds has 9 - 2 - 3 - 3 = 1. With
    // any atom fixed, nothing is taken off for overall motion, in line with remove_com_motion,
    // which then does nothing.
    int dof = 3 * nmove - static_cast<int>(dynstate.cons.size());
    if (nmove == natom && natom > 0) {
        dof -= 3;
        if (ffterms.use_pbc == 0 && natom > 1)
            dof -= linear_structure() ? 2 : 3;
    }
    // The floor of 1 keeps temperature_of from dividing by zero, for example for two free atoms
    // joined by a constraint, where the count comes to 0.
    return dof < 1 ? 1 : dof;
}

double kinetic_energy()
{
    double sum = 0.0;
    for (int i = 1; i <= natom; ++i) {
        if (!moves(i))
            continue;
        const auto& v = dynstate.vel[i];
        sum += atoms[i].mass * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    // The sum is in amu A^2/ps^2, and the factor brings it to kcal/mol: 12 amu at 10 A/ps gives
    // 600 / 418.4 = 1.434.
    return 0.5 * sum / MD_ACCEL_FACTOR;
}

double temperature_of(double ekin) { return 2.0 * ekin / (dynamics_dof() * MD_GAS_CONSTANT); }

void init_velocities(double T)
{
    ensure_sized();
    compute_gradient();
    // The fixed seed makes the starting velocities repeatable. Fixed atoms take no draws, so
    // changing which atoms are active changes the velocities of the atoms after them.
    seed_dynamics_random(1234);
    for (int i = 1; i <= natom; ++i) {
        if (!moves(i))
            continue;
        const double m = atoms[i].mass;
        const double s = random_speed(m, T);
        double u[3];
        random_direction(u);
        for (int k = 0; k < 3; ++k) {
            dynstate.vel[i][k] = s * u[k];
            dynstate.acc[i][k] = -MD_ACCEL_FACTOR * gradients.g[i][k] / m;
            // There is no previous step yet. With accold equal to acc, the first step's 5a - a
            // over 8 reduces to the usual a dt^2 / 2.
            dynstate.accold[i][k] = dynstate.acc[i][k];
            if (std::fabs(dynstate.acc[i][k]) > 10000.0)
                log_line("Initial large acceleration %d %d %f %f %f\n", i, k, dynstate.acc[i][k], gradients.g[i][k],
                         m);
        }
    }
    // Velocities along the constraints, the overall motion, then exactly T.
    rattle_velocities(1.0);
    // Comes after the constraint correction and before the scaling. A common factor on all
    // velocities leaves a zero net motion and a zero velocity along a bond at zero, so the scaling
    // undoes neither.
    remove_com_motion();
    double ekin = kinetic_energy();
    if (ekin > 0.0 && T > 0.0) {
        // Kinetic energy goes with the square of the velocity, hence the root: from 150 K to 300 K
        // the factor is 1.414.
        const double f = std::sqrt(T / temperature_of(ekin));
        for (int i = 1; i <= natom; ++i)
            if (moves(i))
                for (double& v : dynstate.vel[i])
                    v *= f;
        ekin = kinetic_energy();
    }
    log_line("Temp %f %f\n", ekin, temperature_of(ekin));
}

void setup_rattle(int mode)
{
    if (mode == -1) {
        dynstate.cons.clear();
        dynstate.conslen.clear();
        return;
    }
    if (mode != 0)
        return;
    dynstate.cons.clear();
    dynstate.conslen.clear();
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        const int a = ffbonds.b[e][0], b = ffbonds.b[e][1];
        if (atoms[a].atnum != 1 && atoms[b].atnum != 1)
            continue;
        // A bond between two fixed atoms could never be corrected, so it is not listed, which also
        // keeps it out of the count in dynamics_dof.
        if (!moves(a) && !moves(b))
            continue;
        // A bond without an entry in bond_r0 gets length 0 and is left unconstrained.
        const double r0 = static_cast<std::size_t>(e) < bond_r0.size() ? bond_r0[e] : 0.0;
        if (r0 <= 0.0)
            continue;
        dynstate.cons.push_back({a, b});
        dynstate.conslen.push_back(r0);
    }
}

void rattle_positions(double dt)
{
    const std::size_t nc = dynstate.cons.size();
    if (nc == 0)
        return;
    // moved marks the atoms shifted in the previous sweep, at first all the active ones, and
    // update collects those of the current sweep. A constraint is looked at again only if one of
    // its atoms moved, since otherwise its length cannot have changed.
    std::vector<char> moved(static_cast<std::size_t>(natom + 1)), update(static_cast<std::size_t>(natom + 1), 0);
    for (int i = 1; i <= natom; ++i)
        moved[static_cast<std::size_t>(i)] = moves(i) ? 1 : 0;
    for (int sweep = 0; sweep < MD_CONS_SWEEPS; ++sweep) {
        bool done = true;
        for (std::size_t c = 0; c < nc; ++c) {
            const int a = dynstate.cons[c][0], b = dynstate.cons[c][1];
            if (!moved[static_cast<std::size_t>(a)] && !moved[static_cast<std::size_t>(b)])
                continue;
            const double L = dynstate.conslen[c];
            const double d[3] = {atoms[b].x - atoms[a].x, atoms[b].y - atoms[a].y, atoms[b].z - atoms[a].z};
            const double delta = L * L - (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (std::fabs(delta) <= MD_CONS_TOL)
                continue;
            done = false;
            update[static_cast<std::size_t>(a)] = update[static_cast<std::size_t>(b)] = 1;
            const double e[3] = {dynstate.xold[b] - dynstate.xold[a], dynstate.yold[b] - dynstate.yold[a],
                                 dynstate.zold[b] - dynstate.zold[a]};
            const double wa = inv_mass(a), wb = inv_mass(b);
            const double de = d[0] * e[0] + d[1] * e[1] + d[2] * e[2];
            if (wa + wb <= 0.0 || de == 0.0)
                continue;
            // Shifting both atoms along e changes the squared length by 2 (wa + wb) tau de to
            // first order, and tau is chosen to make that equal to delta. The neglected square
            // term, and neighbouring constraints that share an atom, are why several sweeps are
            // needed.
            const double tau = delta / (2.0 * (wa + wb) * de);
            for (int k = 0; k < 3; ++k) {
                coord(a, k) -= wa * tau * e[k];
                coord(b, k) += wb * tau * e[k];
                // The velocity changes by the same displacement over dt, so it stays consistent
                // with the corrected position.
                dynstate.vel[a][k] -= wa / dt * tau * e[k];
                dynstate.vel[b][k] += wb / dt * tau * e[k];
            }
        }
        if (done)
            break;
        moved.swap(update);
        std::fill(update.begin(), update.end(), 0);
    }
}

void rattle_velocities(double dt)
{
    const std::size_t nc = dynstate.cons.size();
    if (nc == 0)
        return;
    // dt sets only this tolerance and the virial factor, not the size of a correction. That is why
    // init_velocities can pass 1.0 with no step behind it.
    const double eps = MD_CONS_TOL / dt;
    const double vterm = 2.0 / (dt * MD_ACCEL_FACTOR);
    std::vector<char> moved(static_cast<std::size_t>(natom + 1)), update(static_cast<std::size_t>(natom + 1), 0);
    for (int i = 1; i <= natom; ++i)
        moved[static_cast<std::size_t>(i)] = moves(i) ? 1 : 0;
    for (int sweep = 0; sweep < MD_CONS_SWEEPS; ++sweep) {
        bool done = true;
        for (std::size_t c = 0; c < nc; ++c) {
            const int a = dynstate.cons[c][0], b = dynstate.cons[c][1];
            if (!moved[static_cast<std::size_t>(a)] && !moved[static_cast<std::size_t>(b)])
                continue;
            const double L = dynstate.conslen[c];
            const double wa = inv_mass(a), wb = inv_mass(b);
            if (wa + wb <= 0.0)
                continue;
            const double d[3] = {atoms[b].x - atoms[a].x, atoms[b].y - atoms[a].y, atoms[b].z - atoms[a].z};
            double ddv = 0.0;
            for (int k = 0; k < 3; ++k)
                ddv += d[k] * (dynstate.vel[b][k] - dynstate.vel[a][k]);
            // Removes the part of the relative velocity that would stretch the bond. It takes the
            // bond to be at length L already, so positions are corrected first. With L = 1, ddv =
            // 0.2 and inverse masses 1/12 and 1, tau is -0.185; the two atoms change by +0.015 and
            // -0.185 along d, which cancels the 0.2.
            const double tau = -ddv / (L * L * (wa + wb));
            if (std::fabs(tau) <= eps)
                continue;
            done = false;
            update[static_cast<std::size_t>(a)] = update[static_cast<std::size_t>(b)] = 1;
            for (int k = 0; k < 3; ++k) {
                dynstate.vel[a][k] -= wa * tau * d[k];
                dynstate.vel[b][k] += wb * tau * d[k];
                // The constraint forces add their share to the virial already in energies.vir, so
                // in a step this runs after compute_gradient.
                energies.vir[k] -= d[k] * (tau * d[k]) * vterm;
            }
        }
        if (done)
            break;
        moved.swap(update);
        std::fill(update.begin(), update.end(), 0);
    }
}

void scale_temperature(double dt, double T0, double T)
{
    if (T == 0.0)
        T = 0.1;
    // Closes the fraction dt / tautemp of the gap to T0. With dt 0.001, tautemp 0.1, T0 300 and T
    // 600, arg is 0.995 and the temperature falls by 3 K to 597. A dt above tautemp can make arg
    // negative, which is taken as 0 and stops the atoms.
    const double arg = 1.0 + (dt / dynstate.tautemp) * (T0 / T - 1.0);
    const double lambda = std::sqrt(arg > 0.0 ? arg : 0.0);
    for (int i = 1; i <= natom; ++i)
        if (moves(i))
            for (double& v : dynstate.vel[i])
                v *= lambda;
}

void remove_com_motion(bool log)
{
    // Fixed atoms hold the structure in place: there is no overall motion
    // of the whole to remove.
    if (natom == 0 || !all_active())
        return;
    double mtot = 0.0, V[3] = {0.0, 0.0, 0.0};
    for (int i = 1; i <= natom; ++i) {
        mtot += atoms[i].mass;
        for (int k = 0; k < 3; ++k)
            V[k] += atoms[i].mass * dynstate.vel[i][k];
    }
    if (mtot <= 0.0)
        return;
    for (double& v : V)
        v /= mtot;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < 3; ++k)
            dynstate.vel[i][k] -= V[k];
    if (log)
        log_line("Linear Velocity: %f %f %f\n", V[0], V[1], V[2]);
    // In a periodic box only the drift is removed, and a single atom has no rotation. dynamics_dof
    // takes off its rotational degrees under the same conditions.
    if (ffterms.use_pbc != 0 || natom < 2)
        return;

    double com[3], I[9], m;
    inertia(com, I, m);
    double L[3] = {0.0, 0.0, 0.0};
    for (int i = 1; i <= natom; ++i) {
        const double p[3] = {atoms[i].x - com[0], atoms[i].y - com[1], atoms[i].z - com[2]};
        const auto& v = dynstate.vel[i];
        L[0] += atoms[i].mass * (p[1] * v[2] - p[2] * v[1]);
        L[1] += atoms[i].mass * (p[2] * v[0] - p[0] * v[2]);
        L[2] += atoms[i].mass * (p[0] * v[1] - p[1] * v[0]);
    }
    // A linear structure has no moment about its axis; the tiny shift on the
    // diagonal keeps such a tensor invertible and leaves the rotation
    // about the other axes as it is (a rotation about the axis moves no atom).
    const double trace = I[0] + I[4] + I[8];
    if (trace <= 0.0)
        return;
    if (det3(I) <= 1e-8 * std::pow(0.5 * trace, 3))
        for (int k = 0; k < 9; k += 4)
            I[k] += 1e-10 * trace;
    // The inverse replaces the tensor in I. If it fails, the translation is already gone and only
    // the rotation stays.
    if (invert_matrix3(I) == 0)
        return;
    double w[3];
    for (int a = 0; a < 3; ++a)
        w[a] = I[3 * a] * L[0] + I[3 * a + 1] * L[1] + I[3 * a + 2] * L[2];
    for (int i = 1; i <= natom; ++i) {
        const double p[3] = {atoms[i].x - com[0], atoms[i].y - com[1], atoms[i].z - com[2]};
        // Subtracts w x p, the velocity each atom would have in a rigid rotation at the angular
        // velocity w = I^-1 L; internal motion is kept.
        dynstate.vel[i][0] -= w[1] * p[2] - w[2] * p[1];
        dynstate.vel[i][1] -= w[2] * p[0] - w[0] * p[2];
        dynstate.vel[i][2] -= w[0] * p[1] - w[1] * p[0];
    }
}

int invert_matrix3(double a[9])
{
    int indxr[3], indxc[3], ipiv[3] = {0, 0, 0};
    for (int pass = 0; pass < 3; ++pass) {
        // Starting below 0 lets a zero element be picked, so an all-zero remainder reaches the
        // zero-pivot test below. NaN elements are never picked and end in the first error return.
        double big = -1.0;
        int irow = -1, icol = -1;
        for (int j = 0; j < 3; ++j) {
            if (ipiv[j] == 1)
                continue;
            for (int k = 0; k < 3; ++k) {
                if (ipiv[k] == 0 && std::fabs(a[3 * j + k]) >= big) {
                    big = std::fabs(a[3 * j + k]);
                    irow = j;
                    icol = k;
                }
            }
        }
        if (icol < 0 || ipiv[icol] != 0) {
            log_line("Error - Singular Matrix\n");
            return 0;
        }
        ipiv[icol] = 1;
        if (irow != icol)
            for (int l = 0; l < 3; ++l)
                std::swap(a[3 * irow + l], a[3 * icol + l]);
        indxr[pass] = irow;
        indxc[pass] = icol;
        if (a[3 * icol + icol] == 0.0) {
            log_line("Cannot invert Singular matrix\n");
            return 0;
        }
        const double pivinv = 1.0 / a[3 * icol + icol];
        // Putting 1 in the pivot's place before the scaling lets the inverse grow in the space of
        // the matrix, without a second array.
        a[3 * icol + icol] = 1.0;
        for (int l = 0; l < 3; ++l)
            a[3 * icol + l] *= pivinv;
        for (int ll = 0; ll < 3; ++ll) {
            if (ll == icol)
                continue;
            const double dum = a[3 * ll + icol];
            a[3 * ll + icol] = 0.0;
            for (int l = 0; l < 3; ++l)
                a[3 * ll + l] -= a[3 * icol + l] * dum;
        }
    }
    // The row swaps made while pivoting come back as column swaps of the inverse and must be
    // undone in reverse order.
    for (int l = 2; l >= 0; --l)
        if (indxr[l] != indxc[l])
            for (int k = 0; k < 3; ++k)
                std::swap(a[3 * k + indxr[l]], a[3 * k + indxc[l]]);
    return 1;
}

void beeman_step(int step, double dt, double dt8, double dt2_8, double T0, int nsample)
{
    ensure_sized();
    for (int i = 1; i <= natom; ++i) {
        if (!moves(i))
            continue;
        dynstate.xold[i] = atoms[i].x;
        dynstate.yold[i] = atoms[i].y;
        dynstate.zold[i] = atoms[i].z;
        double t[3], d[3];
        for (int k = 0; k < 3; ++k) {
            // Weights of the Beeman step. For a constant acceleration a, t is 4a, so the position
            // gains a dt^2 / 2 and the velocity half of a dt; the other half follows once the new
            // gradient is known.
            t[k] = 5.0 * dynstate.acc[i][k] - dynstate.accold[i][k];
            d[k] = dynstate.vel[i][k] * dt + t[k] * dt2_8;
        }
        // Only a warning: the move is made at its full length all the same.
        if (std::fabs(d[0]) > MD_EXCESSIVE_MOVE || std::fabs(d[1]) > MD_EXCESSIVE_MOVE ||
            std::fabs(d[2]) > MD_EXCESSIVE_MOVE)
            log_line("excessive movement %d %f %f %f\n", i, d[0], d[1], d[2]);
        for (int k = 0; k < 3; ++k) {
            coord(i, k) += d[k];
            dynstate.vel[i][k] += t[k] * dt8;
        }
    }
    // Bond lengths are restored before the gradient, so that energy and forces belong to the
    // positions the step ends with.
    rattle_positions(dt);
    compute_gradient();
    const double epot = energies.total;
    accelerations_from_gradient();
    for (int i = 1; i <= natom; ++i)
        if (moves(i))
            for (int k = 0; k < 3; ++k)
                dynstate.vel[i][k] += (3.0 * dynstate.acc[i][k] + dynstate.accold[i][k]) * dt8;
    rattle_velocities(dt);
    const double ekin = kinetic_energy();
    const double temp = temperature_of(ekin);
    // Values are recorded before the coupling, so dynlast and the statistics show the temperature
    // the step reached, not the scaled one.
    dynlast = DynStepValues{ekin + epot, epot, ekin, temp};
    if (dynstate.coupling != 0)
        scale_temperature(dt, T0, temp);
    update_dynamics_stats(step, ekin + epot, epot, ekin, temp, 0.0, nsample);
}

void update_dynamics_stats(int s, double etot, double epot, double ekin, double temp, double pres, int nsample)
{
    // Steps 501 to 1000 form one block: 501 has remainder 1 and clears the sums, 1000 has
    // remainder 0 and closes it. Steps should therefore come in sequence, one call each.
    const int r = s % MD_BLOCK;
    if (r == 1)
        for (int k = 0; k < 4; ++k)
            dynstats.sum[k] = dynstats.sumsq[k] = 0.0;
    const double v[4] = {etot, epot, ekin, temp};
    for (int k = 0; k < 4; ++k) {
        dynstats.sum[k] += v[k];
        dynstats.sumsq[k] += v[k] * v[k];
    }
    if (r == 0) {
        for (int k = 0; k < 4; ++k) {
            dynstats.avg[k] = dynstats.sum[k] / MD_BLOCK;
            // Mean of the squares less the square of the mean. Rounding can bring this slightly
            // below 0 for nearly constant values, hence the guard before the root.
            const double var = dynstats.sumsq[k] / MD_BLOCK - dynstats.avg[k] * dynstats.avg[k];
            dynstats.fluct[k] = var > 0.0 ? std::sqrt(var) : 0.0;
        }
        ++dynstats.blocks;
        log_line("Total Energy: %f Kcal/mol +/- %f\n", dynstats.avg[0], dynstats.fluct[0]);
        log_line("Potential Energy: %f Kcal/mol +/- %f\n", dynstats.avg[1], dynstats.fluct[1]);
        log_line("Kinetic Energy: %f Kcal/mol +/- %f\n", dynstats.avg[2], dynstats.fluct[2]);
        log_line("Temperature: %f K +/- %f\n", dynstats.avg[3], dynstats.fluct[3]);
    }
    if (s % 50 == 0)
        log_line(" %d  %f %f %f %f %f\n", s, etot, epot, ekin, temp, pres);
    if (r == 0)
        print_progress(s, dynstats.avg[3], dynstats.avg[1]);
    if (nsample > 0 && s % nsample == 0 && dynamics_snapshot != nullptr)
        dynamics_snapshot(s, epot);
}

int dynamics_loop(int start, int last, double dt, double T0, double equiltime, int nsample)
{
    bool equilibrated = false;
    // Stays at start - 1 when the loop runs no step, so the caller can tell that nothing was done.
    int done = start - 1;
    for (int step = start; step <= last; ++step) {
        // The flag only makes the message appear once; the integration and the coupling are the
        // same before and after it.
        if (!equilibrated && step * dt > equiltime) {
            log_line("Starting MD Runtime\n");
            equilibrated = true;
        }
        beeman_step(step, dt, dt / 8.0, dt * dt / 8.0, T0, nsample);
        done = step;
        if (ffterms.use_pbc != 0)
            wrap_molecules();
        redraw_view();
        char key = 0;
        poll_abort(&key);
        // An abort is seen only between steps. done is already set, so the interrupted run counts
        // the step just finished.
        if (get_abort_flag() != 0)
            break;
        if (step % 20 != 0)
            remove_com_motion(step == start);
    }
    return done;
}

namespace {
int dynrestart = 0;
}

void default_dynamics_settings()
{
    // The running flag describes a run and not a setting, so it is carried over the reset.
    const int running = dynset.running;
    dynset = DynSettings{10000, 0, 0, 0, 10, running, 0.001f, 0.0f, 300.0f, 300.0f, 0.001f, 1.0f};
}

void set_dynamics_restart(int v)
{
    // Any other value leaves the switch as it was.
    if (v == 0 || v == 1)
        dynrestart = v;
}

int get_dynamics_restart() { return dynrestart; }
