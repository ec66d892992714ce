// Molecular dynamics: Maxwell-Boltzmann starting velocities, the modified
// Beeman step with RATTLE constraints on the bonds to hydrogen, Berendsen
// temperature coupling, removal of overall motion, the 500-step statistics
// and the step loop of a run. Units: kcal/mol, Angstrom, ps, amu, K. Forces
// come from the gradient driver compute_gradient over the set-up structure;
// only active atoms move.
#pragma once

#include <array>
#include <vector>

constexpr double MD_ACCEL_FACTOR = 418.4;          // (kcal/mol/A) / amu -> A/ps^2
constexpr double MD_GAS_CONSTANT = 0.00198717623;  // kcal/mol/K
constexpr double MD_SPEED_GAS_CONSTANT = 0.83143;  // amu A^2 ps^-2 K^-1
constexpr double MD_EXCESSIVE_MOVE = 0.3;          // A per step and component
constexpr double MD_CONS_TOL = 1e-6;               // A^2 on the squared length
constexpr int MD_CONS_SWEEPS = 20;
constexpr int MD_BLOCK = 500;                      // steps per statistics block

// The state of a run, indexed by atom number 1..natom (row 0 unused).
struct DynState {
    std::vector<std::array<double, 3>> vel;     // A/ps
    std::vector<std::array<double, 3>> acc;     // A/ps^2
    std::vector<std::array<double, 3>> accold;  // acceleration of the previous step
    std::vector<double> xold, yold, zold;       // positions at the start of the step
    std::vector<std::array<int, 2>> cons;       // constrained atom pairs
    std::vector<double> conslen;                // their lengths, A
    double tautemp = 0.1;                       // coupling time, ps
    int coupling = 1;                           // 1: Berendsen coupling on
};
extern DynState dynstate;

// Velocity, acceleration and start-of-step arrays for natom atoms, all 0.
void alloc_dynamics_arrays();
// Frees the arrays and the constraint list.
void free_dynamics_arrays();

// The run's generator: values 0..32767, state * 1103515245 + 12345, bits
// 16-30. seed_dynamics_random(1234) starts every fresh run.
void seed_dynamics_random(unsigned seed);
int dynamics_random();

// A Maxwell-Boltzmann speed (A/ps) for mass m (amu) at temperature T (K):
// three half-normal components from the inverse error function of a draw
// that never reaches 1, so no draw can end the run.
double random_speed(double m, double T);
// A random unit vector, uniform on the sphere.
void random_direction(double u[3]);

// Degrees of freedom of the active atoms: 3 per atom, less one per
// constraint, less the overall translation (and, without a periodic box,
// rotation: 2 for a linear structure, 3 otherwise) when every atom moves.
// At least 1.
int dynamics_dof();
// Kinetic energy of the active atoms, kcal/mol.
double kinetic_energy();
// Temperature of a kinetic energy over dynamics_dof().
double temperature_of(double ekin);

// Fresh start: gradient of the starting structure, accelerations, and
// Maxwell-Boltzmann velocities (seed 1234) with the overall motion removed
// and scaled to exactly T. Logs "Temp %f %f\n" (kinetic energy, temperature).
// Call after alloc_dynamics_arrays and setup_rattle(0).
void init_velocities(double T);

// mode 0: constrain every bond to hydrogen of the force-field bond list to
// its reference length; -1: frees the list; other values do nothing.
void setup_rattle(int mode);
// Constraint corrections after the position update (positions and the
// velocities that moved them); xold.. hold the start-of-step positions.
void rattle_positions(double dt);
// Constraint corrections after the velocity update.
void rattle_velocities(double dt);

// Berendsen scaling of the velocities of the active atoms toward T0 from T
// (T 0 is taken as 0.1 K).
void scale_temperature(double dt, double T0, double T);

// Removes the centre-of-mass velocity and, without a periodic box, the
// rotation about the centre of mass (skipped when the inertia tensor is
// singular, as for a linear structure). Logs "Linear Velocity: %f %f %f\n"
// when log is set: at the start of a run, not at every step.
void remove_com_motion(bool log = true);

// Inverts a 3x3 row-major matrix in place by Gauss-Jordan elimination with
// full pivoting. Returns 0 (matrix unchanged meaningfully) when singular.
int invert_matrix3(double a[9]);

// Per-step values of the last step (before temperature scaling).
struct DynStepValues {
    double etot, epot, ekin, temp;
};
extern DynStepValues dynlast;

// One complete step: Beeman positions, RATTLE, gradient, Beeman velocities,
// RATTLE, temperature, coupling toward T0 (when dynstate.coupling is on),
// then update_dynamics_stats.
void beeman_step(int step, double dt, double dt8, double dt2_8, double T0, int nsample);

// Block statistics (sums and sums of squares over the current 500 steps).
struct DynStats {
    double sum[4], sumsq[4];   // total, potential, kinetic, temperature
    double avg[4], fluct[4];   // of the last finished block
    int blocks;                // finished blocks in this process
};
extern DynStats dynstats;

// Writes a snapshot of the current structure titled "step: %d  energy:%f";
// set by the file layer, null writes nothing.
extern void (*dynamics_snapshot)(int step, double epot);

// Statistics of step s: a block starts at s mod 500 = 1; s mod 50 = 0 logs
// the step line; s mod 500 = 0 logs the block averages and fluctuations and
// prints a progress line; nsample > 0 and s mod nsample = 0 writes a
// snapshot.
void update_dynamics_stats(int s, double etot, double epot, double ekin, double temp, double pres, int nsample);

// The step loop of a run from step start to step last inclusive, with time
// step dt (ps), target temperature T0 and snapshot interval nsample (0 =
// none): "Starting MD Runtime" once step x dt passes equiltime, a redraw
// and an Escape poll after every step, overall motion removed on 19 steps
// of 20. Returns the last step completed (start - 1 when none).
int dynamics_loop(int start, int last, double dt, double T0, double equiltime, int nsample);

// The settings a fresh Dynamics dialog shows: 10 ps in steps of 1 fs,
// 300 K, equilibration 1 ps, no snapshots (every 10 fs when asked).
void default_dynamics_settings();

// The continuation switch: 1 makes the next run continue from the restart
// files. Only 0 and 1 are stored.
void set_dynamics_restart(int v);
int get_dynamics_restart();
