// Slater 2p overlap, Coulomb and penetration integrals of one pair of pi
// atoms. The overlaps follow Mulliken, Rieke, Orloff and Orloff's closed
// forms, the Coulomb integrals Roothaan's; both in the reduced variables
// rho = R (zp + zq) / 2 and tau = (zp - zq) / (zp + zq).
#include "calc/pi/piintegrals.h"

#include "calc/pi/pistate.h"

#include <cmath>

namespace {

// kappa and its powers, all in double precision: near the switch kappa is
// about 12 and its fourth power multiplies exponentials whose sum nearly
// cancels, so powers rounded to single precision would cost Kd about one per
// cent there.
struct Kap {
    double k, k2, k3, k4;
};

// tau must not be zero. For tau = 0.5 kappa is 0.5 * (0.5 + 2) = 1.25; its size is at least 1 and
// grows without limit as tau nears zero, which is why the callers branch to the equal-exponent
// formulas first. kappa takes the sign of tau.
Kap make_kappa(double tau)
{
    Kap c{};
    c.k = 0.5 * (tau + 1.0 / tau);
    c.k2 = c.k * c.k;
    c.k3 = c.k2 * c.k;
    c.k4 = c.k2 * c.k2;
    return c;
}

// The same powers for -kappa.
Kap negate(const Kap& c) { return {-c.k, c.k2, -c.k3, c.k4}; }

double p2(double x) { return x * x; }
double p3(double x) { return x * x * x; }
double p4(double x) { return p2(p2(x)); }

// Polynomial that goes with each exponential of Ka: the second atom uses it again with -kappa.
double A_term(const Kap& c, double x)
{
    return (8.0 - c.k - 27.0 * c.k2 - 30.0 * c.k3 - 10.0 * c.k4) / 16.0 +
           (11.0 - 19.0 * c.k - 44.0 * c.k2 - 20.0 * c.k3) * x / 32.0 + (1.0 - 5.0 * c.k - 4.0 * c.k2) * x * x / 16.0 -
           c.k * p3(x) / 24.0;
}

// Goes with the exponential in e of kb_unequal, and B2_term with the one in f. Kb is not symmetric
// in the two atoms, so one polynomial cannot serve both.
double B1_term(const Kap& c, double x)
{
    return (21.0 + 44.0 * c.k + 35.0 * c.k2 + 10.0 * c.k3) * (2.0 * x + 1.0) / 32.0 +
           (29.0 + 56.0 * c.k + 40.0 * c.k2 + 10.0 * c.k3) * x * x / 24.0 +
           (8.0 + 12.0 * c.k + 5.0 * c.k2) * p3(x) / 12.0 + (5.0 + 4.0 * c.k) * p4(x) / 24.0 + p4(x) * x / 36.0;
}

double B2_term(const Kap& c, double x)
{
    return (11.0 + 7.0 * c.k - 39.0 * c.k2 + 35.0 * c.k3 - 10.0 * c.k4) * (2.0 * x + 1.0) / 32.0 +
           (14.0 + 13.0 * c.k - 51.0 * c.k2 + 40.0 * c.k3 - 10.0 * c.k4) * x * x / 24.0 +
           (3.0 + 6.0 * c.k - 12.0 * c.k2 + 5.0 * c.k3) * p3(x) / 12.0 + (1.0 + 5.0 * c.k - 4.0 * c.k2) * p4(x) / 24.0 +
           c.k * p4(x) * x / 36.0;
}

// Constant and linear part shared by Pd_term, Pe_term and Pf_term. These differ from the square of
// x onwards and end at the seventh, sixth and fifth power.
double h_term(const Kap& c, double x) { return (16.0 + 29.0 * c.k + 20.0 * c.k2 + 5.0 * c.k3) * (2.0 * x + 1.0) / 32.0; }

double Pd_term(const Kap& c, double x)
{
    return h_term(c, x) + (139.0 + 246.0 * c.k + 165.0 * c.k2 + 40.0 * c.k3) * x * x / 144.0 +
           (43.0 + 72.0 * c.k + 45.0 * c.k2 + 10.0 * c.k3) * p3(x) / 72.0 +
           (57.0 + 88.0 * c.k + 50.0 * c.k2 + 10.0 * c.k3) * p4(x) / 216.0 +
           (39.0 + 52.0 * c.k + 20.0 * c.k2) * p4(x) * x / 432.0 + (5.0 + 4.0 * c.k) * p3(x) * p3(x) / 216.0 +
           p4(x) * p3(x) / 324.0;
}

double Pe_term(const Kap& c, double x)
{
    return h_term(c, x) + (91.0 + 159.0 * c.k + 105.0 * c.k2 + 25.0 * c.k3) * x * x / 96.0 +
           (27.0 + 43.0 * c.k + 25.0 * c.k2 + 5.0 * c.k3) * p3(x) / 48.0 +
           (11.0 + 14.0 * c.k + 5.0 * c.k2) * p4(x) / 48.0 + (17.0 + 12.0 * c.k) * p4(x) * x / 288.0 +
           p3(x) * p3(x) / 144.0;
}

double Pf_term(const Kap& c, double x)
{
    return h_term(c, x) + (43.0 + 72.0 * c.k + 45.0 * c.k2 + 10.0 * c.k3) * x * x / 48.0 +
           (11.0 + 14.0 * c.k + 5.0 * c.k2) * p3(x) / 24.0 + (3.0 + 2.0 * c.k) * p4(x) / 24.0 + p4(x) * x / 72.0;
}

// Kb for the pair seen from the first atom (tau, kappa, E, F as given).
double kb_unequal(double z, double rho, double tau, const Kap& c, double e, double f)
{
    // Since z * (1 - tau) is the second atom's exponent, the factor in front equals 1 / (r^3 zq^2)
    // in a call with the atoms in order. That is the long-range value, and the two exponential
    // terms reduce it at short range.
    const double t1 = std::exp(-2.0 * e), t2 = std::exp(-2.0 * f);
    return z / (p3(rho) * p2(1.0 - tau)) *
           (1.0 - p4(1.0 - c.k) * t1 * B1_term(c, e) - p3(1.0 + c.k) * t2 * B2_term(c, f));
}

double kdef_unequal(double cfac, double (*P)(const Kap&, double), double z, double rho, double tau, const Kap& c,
                    double e, double f)
{
    // The factor in front amounts to cfac / (r^5 zp^2 zq^2). Swapping the atoms exchanges e with f
    // and kappa with -kappa, which merely exchanges the two exponential terms, so Kd, Ke and Kf
    // are symmetric in the pair.
    const double t1 = std::exp(-2.0 * e), t2 = std::exp(-2.0 * f);
    return cfac * z / (p4(rho) * rho * p2(1.0 - tau * tau)) *
           (1.0 - p4(1.0 - c.k) * t1 * P(c, e) - p4(1.0 + c.k) * t2 * P(negate(c), f));
}

} // namespace

// Expects a positive distance and positive exponents. ssigma is signed: in the equal-exponent form
// it starts at -1 for small rho and turns positive farther out.
SlaterOverlap slater_2p_overlap(double r, double zp, double zq)
{
    const double z = 0.5 * (zp + zq);
    const double rho = r * z;
    const double tau = (zp - zq) / (zp + zq);
    SlaterOverlap s{};
    // The general form divides by tau and subtracts two nearly equal exponential terms, so close
    // exponents are treated as equal at their mean.
    if (std::fabs(tau) < PI_TAU_EQUAL) {
        const double e = std::exp(-rho);
        s.spi = e * (1.0 + rho + 0.4 * rho * rho + p3(rho) / 15.0);
        s.ssigma = e * (-1.0 - rho - 0.2 * rho * rho + 2.0 * p3(rho) / 15.0 + p4(rho) / 15.0);
        return s;
    }
    const Kap c = make_kappa(tau);
    // E and F are r * zp and r * zq. With r = 2, zp = 2 and zq = 1, rho is 3 and tau 1/3, which
    // gives E = 4, F = 2 and kappa = 5/3.
    const double E = rho * (1.0 + tau), F = rho * (1.0 - tau);
    const double w = 1.0 / (p3(rho) * tau * std::sqrt(1.0 - tau * tau));
    const double ef = std::exp(-F), ee = std::exp(-E);
    const double opk2 = p2(1.0 + c.k), omk2 = p2(1.0 - c.k);
    s.spi = w * (opk2 * ef * (24.0 * omk2 * (1.0 + F) + 12.0 * (1.0 - c.k) * F * F + 2.0 * p3(F)) -
                 omk2 * ee * (24.0 * opk2 * (1.0 + E) + 12.0 * (1.0 + c.k) * E * E + 2.0 * p3(E)));
    s.ssigma = w * (opk2 * ef * (48.0 * omk2 * (1.0 + F + 0.5 * F * F) + (10.0 - 12.0 * c.k) * p3(F) + 2.0 * p4(F)) -
                    omk2 * ee * (48.0 * opk2 * (1.0 + E + 0.5 * E * E) + (10.0 + 12.0 * c.k) * p3(E) + 2.0 * p4(E)));
    return s;
}

Coulomb2p coulomb_2p_aux(double r, double zp, double zq)
{
    const double z = 0.5 * (zp + zq);
    const double rho = r * z;
    const double tau = (zp - zq) / (zp + zq);
    Coulomb2p k{};
    if (std::fabs(tau) < PI_TAU_EQUAL) {
        const double t = std::exp(-2.0 * rho);
        const double r2 = rho * rho, r3 = r2 * rho, r4 = r3 * rho, r5 = r4 * rho, r6 = r5 * rho, r7 = r6 * rho,
                     r8 = r7 * rho, r9 = r8 * rho, r10 = r9 * rho, r11 = r10 * rho;
        // These are the first five terms of the series of exp(2 rho). Times t they cancel the
        // leading 1 up to the fourth power of rho, so the divisions by r3 and r5 below stay finite
        // as rho shrinks.
        const double q = 1.0 + 2.0 * rho + 2.0 * r2 + (4.0 / 3.0) * r3 + (2.0 / 3.0) * r4;
        k.ka = (z / rho) * (1.0 - (1.0 + 419.0 / 256.0 * rho + 163.0 / 128.0 * r2 + 119.0 / 192.0 * r3 +
                                   5.0 / 24.0 * r4 + r5 / 20.0 + r6 / 120.0 + r7 / 1260.0) * t);
        k.kb = (z / r3) * (1.0 - (q + 191.0 / 720.0 * r5 + 31.0 / 360.0 * r6 + 19.0 / 840.0 * r7 +
                                  17.0 / 3780.0 * r8 + r9 / 1890.0) * t);
        k.kc = k.kb;
        k.kd = (6.0 * z / r5) * (1.0 - (q + 511.0 / 1920.0 * r5 + 253.0 / 2880.0 * r6 + 2237.0 / 90720.0 * r7 +
                                        71.0 / 11340.0 * r8 + r9 / 630.0 + 13.0 / 34020.0 * r10 + r11 / 17010.0) * t);
        k.ke = (4.0 * z / r5) * (1.0 - (q + 1027.0 / 3840.0 * r5 + 521.0 / 5760.0 * r6 + 67.0 / 2520.0 * r7 +
                                        67.0 / 10080.0 * r8 + 19.0 / 15120.0 * r9 + r10 / 7560.0) * t);
        k.kf = (z / r5) * (1.0 - (q + 253.0 / 960.0 * r5 + 119.0 / 1440.0 * r6 + 11.0 / 560.0 * r7 + r8 / 315.0 +
                                  r9 / 3780.0) * t);
        return k;
    }
    const Kap c = make_kappa(tau);
    const double E = rho * (1.0 + tau), F = rho * (1.0 - tau);
    const double t1 = std::exp(-2.0 * E), t2 = std::exp(-2.0 * F);
    k.ka = (1.0 / r) * (1.0 - p3(1.0 - c.k) * t1 * A_term(c, E) - p3(1.0 + c.k) * t2 * A_term(negate(c), F));
    k.kb = kb_unequal(z, rho, tau, c, E, F);
    // Kc is Kb seen from the other atom, so tau and kappa change sign and E and F trade places.
    // With equal exponents the two coincide.
    k.kc = kb_unequal(z, rho, -tau, negate(c), F, E);
    k.kd = kdef_unequal(6.0, Pd_term, z, rho, tau, c, E, F);
    k.ke = kdef_unequal(4.0, Pe_term, z, rho, tau, c, E, F);
    k.kf = kdef_unequal(1.0, Pf_term, z, rho, tau, c, E, F);
    return k;
}

PairIntegrals pair_integrals(double r, const float (&da)[3], const float (&db)[3], double zp, double zq, int nvalp,
                             int nvalq)
{
    PairIntegrals out{};
    const double dax = da[0], day = da[1], daz = da[2];
    const double dbx = db[0], dby = db[1], dbz = db[2];
    const SlaterOverlap ov = slater_2p_overlap(r, zp, zq);
    const double spi = std::fabs(ov.spi), ssig = std::fabs(ov.ssigma);
    // Along the pair axis the directions weight the sigma overlap, across it the pi overlap. For
    // both directions along y, s is simply spi. Magnitudes are used, so the sign of s comes from
    // the directions alone.
    out.s = 0.773 * dax * dbx * ssig + (daz * dbz + day * dby) * spi;
    out.spi = spi;

    const Coulomb2p k = coulomb_2p_aux(r, zp, zq);
    // Stored before the factor 6.75 is applied, so out.k holds the plain Ke and Kf.
    out.k = k;
    const double kf = 6.75 * k.kf, ke = 6.75 * k.ke;
    // The first letter is the orbital direction on the first atom and the second that on the
    // other, with x along the pair. jyz is for two directions across the axis and at right angles
    // to each other.
    const double jxx = k.ka + 3.0 * k.kb + 3.0 * k.kc + 9.0 * k.kd;
    const double jxy = k.ka - 1.5 * k.kb + 3.0 * k.kc - 4.5 * k.kd;
    const double jyx = jxy + 4.5 * k.kb - 4.5 * k.kc;
    const double jyy = k.ka - 1.5 * k.kb - 1.5 * k.kc + 2.25 * k.kd + kf;
    const double jyz = jyy - 2.0 * kf;
    // The squared components of da and db weight the J terms, so both must be unit vectors. For
    // both along y, jyy alone is left; for y on one atom and z on the other, jyz.
    out.gamma = HARTREE_EV * (4.0 * (day * daz * dby * dbz * kf + (daz * dbz + day * dby) * dax * dbx * ke) +
                              (day * day * dbz * dbz + daz * daz * dby * dby) * jyz +
                              (daz * daz * dbz * dbz + day * day * dby * dby) * jyy +
                              (daz * daz + day * day) * dbx * dbx * jyx + dax * dax * dbx * dbx * jxx +
                              (dbz * dbz + dby * dby) * dax * dax * jxy);

    // Penetration: the equal-exponent rule takes the mean exponent for both.
    const double z = 0.5 * (zp + zq);
    const bool equal = std::fabs((zp - zq) / (zp + zq)) < PI_TAU_EQUAL;
    const double rho1 = equal ? r * z : r * zp;
    const double rho2 = equal ? r * z : r * zq;
    auto X = [r](double rh) {
        return (1.0 / r) * (1.0 - std::exp(-2.0 * rh) * (1.0 + 1.5 * rh + rh * rh + p3(rh) / 3.0));
    };
    // Y falls off faster than X by the square of rh. It enters as X + 3 Y along the pair axis and
    // X - 1.5 Y across it.
    auto Y = [r](double rh) {
        return (1.0 / (r * rh * rh)) * (1.0 - std::exp(-2.0 * rh) * (1.0 + 2.0 * rh + 2.0 * rh * rh + (4.0 / 3.0) * p3(rh) +
                                                                    (2.0 / 3.0) * p4(rh) + (2.0 / 9.0) * p4(rh) * rh));
    };
    // Occupations of two of the other atom's four orbitals. Together with the two terms counted
    // once they add up to the valence count: 4 gives 1 + 1 + 1 + 1, 5 gives 1 + 2 + 1 + 1 and 6
    // gives 2 + 2 + 1 + 1.
    const double g4p = nvalp > 4 ? 2.0 : 1.0, g5p = nvalp > 5 ? 2.0 : 1.0;
    const double g4q = nvalq > 4 ? 2.0 : 1.0, g5q = nvalq > 5 ? 2.0 : 1.0;
    const double dax2 = dax * dax, dbx2 = dbx * dbx;
    // Attraction by the core of q minus repulsion by its electrons. For 4 to 6 valence electrons
    // the 1/r parts cancel at long range. ka + 3 kc is the mean of jxx, jxy and jxy, an orbital on
    // q without direction. 1 - dax2 stands for the share across the axis.
    out.penpq = HARTREE_EV * (dax2 * ((X(rho1) + 3.0 * Y(rho1)) * nvalq - (g5q * jxy + g4q * (k.ka + 3.0 * k.kc) + jxy + jxx)) +
                              (1.0 - dax2) * ((X(rho1) - 1.5 * Y(rho1)) * nvalq -
                                              (g5q * jyz + g4q * (k.ka - 1.5 * k.kc) + jyy + jyx)));
    // The same expression with the atoms exchanged: kb replaces kc, jxy and jyx trade places, and
    // rho2, nvalp and dbx2 take over.
    out.penqp = HARTREE_EV * (dbx2 * ((X(rho2) + 3.0 * Y(rho2)) * nvalp - (g5p * jyx + g4p * (k.ka + 3.0 * k.kb) + jyx + jxx)) +
                              (1.0 - dbx2) * ((X(rho2) - 1.5 * Y(rho2)) * nvalp -
                                              (g5p * jyz + g4p * (k.ka - 1.5 * k.kb) + jyy + jxy)));
    return out;
}
