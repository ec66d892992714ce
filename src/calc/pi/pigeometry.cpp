// Pair frames of the pi atoms and the integrals of every pair at the
// current orbital exponents.
#include <cmath>

#include "calc/pi/piintegrals.h"
#include "calc/pi/pistate.h"
#include "model/atoms.h"

namespace {

const Atom& atom(int i) { return atoms[static_cast<std::size_t>(i)]; }

// Unit normal of the plane through three points, or (0, 1, 0) when they do
// not span one.
void plane_normal(const float (&x)[8], const float (&y)[8], const float (&z)[8], int i, float (&d)[3])
{
    const double ux = x[i + 1] - x[i], uy = y[i + 1] - y[i], uz = z[i + 1] - z[i];
    const double vx = x[i + 2] - x[i], vy = y[i + 2] - y[i], vz = z[i + 2] - z[i];
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    // The length of the cross product is the product of the two arms and the sine of the angle
    // between them. For arms of length 1 the limit of 0.1 rejects points within about 6 degrees of
    // a straight line, whose normal would be ill defined.
    const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
    if ((cx == 0.0 && cy == 0.0 && cz == 0.0) || len <= 0.1) {
        d[0] = 0.0f;
        d[1] = 1.0f;
        d[2] = 0.0f;
        return;
    }
    d[0] = static_cast<float>(cx / len);
    d[1] = static_cast<float>(cy / len);
    d[2] = static_cast<float>(cz / len);
}

} // namespace

// Points 0 and 1 are the pair, 2 to 4 the plane of the first atom and 5 to 7 that of the second.
// They are shifted and turned together, so that atom 0 ends at the origin and atom 1 on the
// positive x axis.
void pair_frame(float (&x)[8], float (&y)[8], float (&z)[8])
{
    // Saved first because the loop sets x[0], y[0] and z[0] to zero in its first pass, and the
    // other points still need them.
    const float x0 = x[0], y0 = y[0], z0 = z[0];
    for (int i = 0; i < 8; ++i) {
        x[i] -= x0;
        y[i] -= y0;
        z[i] -= z0;
    }
    // Turning about z removes y[1]: a partner at (3, 4, 0) has c = 0.6 and s = 0.8 and moves to
    // (5, 0, 0). A pair along z has no such angle and skips this turn; the next one brings it onto
    // x.
    float r = std::sqrt(x[1] * x[1] + y[1] * y[1]);
    if (r > 0.001f) {
        const float c = x[1] / r, s = y[1] / r;
        for (int i = 0; i < 8; ++i) {
            const float xi = x[i], yi = y[i];
            x[i] = xi * c + yi * s;
            y[i] = yi * c - xi * s;
        }
    }
    r = std::sqrt(x[1] * x[1] + z[1] * z[1]);
    if (r > 0.001f) {
        const float c = x[1] / r, s = z[1] / r;
        for (int i = 0; i < 8; ++i) {
            const float xi = x[i], zi = z[i];
            x[i] = xi * c + zi * s;
            z[i] = zi * c - xi * s;
        }
    }
    // Plane points close to their centre are moved out to distance 1.
    for (int i = 2; i < 8; ++i) {
        const int c = i < 5 ? 0 : 1;
        const float dx = x[i] - x[c], dy = y[i] - y[c], dz = z[i] - z[c];
        const float u = dx * dx + dy * dy + dz * dz;
        // The bounds are on the squared distance. A point 1.1 away is pulled in to 1, while one
        // 1.5 away (u = 2.25) stays. A point on its own centre has u = 0 and is left there, which
        // avoids dividing by zero.
        if (u >= 0.001f && u <= 2.0f) {
            const float f = 1.0f / std::sqrt(u);
            x[i] = x[c] + dx * f;
            y[i] = y[c] + dy * f;
            z[i] = z[c] + dz * f;
        }
    }
}

void pair_geometry()
{
    PiSystem& s = pisys;
    // k numbers the pairs p < q row by row; for four atoms the order is 01, 02, 03, 12, 13, 23.
    // pi_integrals walks the same loops, so both must change together.
    std::size_t k = 0;
    for (int p = 0; p < s.npi; ++p)
        for (int q = p + 1; q < s.npi; ++q, ++k) {
            const int a = s.piatom[static_cast<std::size_t>(p)], b = s.piatom[static_cast<std::size_t>(q)];
            const int pts[8] = {a, b, s.plane[static_cast<std::size_t>(p)][0], s.plane[static_cast<std::size_t>(p)][1],
                                s.plane[static_cast<std::size_t>(p)][2], s.plane[static_cast<std::size_t>(q)][0],
                                s.plane[static_cast<std::size_t>(q)][1], s.plane[static_cast<std::size_t>(q)][2]};
            float x[8], y[8], z[8];
            for (int i = 0; i < 8; ++i) {
                // A missing plane atom stands on its own centre, which makes
                // the plane degenerate and the direction the fixed one.
                const int at = pts[i] > 0 ? pts[i] : (i < 5 ? a : b);
                x[i] = static_cast<float>(atom(at).x);
                y[i] = static_cast<float>(atom(at).y);
                z[i] = static_cast<float>(atom(at).z);
            }
            pair_frame(x, y, z);
            float da[3], db[3];
            const int ta = atom(a).type_qfx, tb = atom(b).type_qfx;
            const bool special = ((ta == 4 || ta == 10) && (tb == 4 || tb == 10)) ||
                                 ((ta == 4 || ta == 41) && (tb == 4 || tb == 10));
            if (special) {
                // Both directions lie along y, across the pair axis, so pair_integrals finds no
                // sigma part.
                da[0] = db[0] = 0.0f;
                da[1] = db[1] = 1.0f;
                da[2] = db[2] = 0.0f;
            } else {
                plane_normal(x, y, z, 2, da);
                plane_normal(x, y, z, 5, db);
                // Exact comparison works here because plane_normal stores these very constants for
                // a degenerate plane.
                const bool fixed_b = db[0] == 0.0f && db[1] == 1.0f && db[2] == 0.0f;
                if (!fixed_b)
                    db[0] = -db[0];
                // The sign of a plane normal is arbitrary, so b is turned to agree with a. In
                // pair_integrals this can change the sign of the overlap s but not gamma or the
                // penetration terms, where the components of db enter as squares or in pairs.
                if (da[0] * db[0] + da[1] * db[1] + da[2] * db[2] < 0.0f)
                    for (float& c : db)
                        c = -c;
            }
            // After pair_frame the whole separation lies along x. The integrals take it in bohr.
            s.pairdist[k] = static_cast<float>(std::fabs(x[1]) * ANG_TO_BOHR);
            s.pairax[k] = da[0];
            s.pairay[k] = da[1];
            s.pairaz[k] = da[2];
            s.pairbx[k] = db[0];
            s.pairby[k] = db[1];
            s.pairbz[k] = db[2];
        }
}

// Relies on pair_geometry having stored distances and directions for the present coordinates; when
// just the exponents change, this alone can be run again. Overlaps go to the upper triangle of
// hcore and fock, while penet uses both halves, one for each direction of the pair.
void pi_integrals()
{
    PiSystem& s = pisys;
    std::size_t k = 0;
    for (int p = 0; p < s.npi; ++p)
        for (int q = p + 1; q < s.npi; ++q, ++k) {
            const std::size_t up = static_cast<std::size_t>(p), uq = static_cast<std::size_t>(q);
            const float da[3] = {s.pairax[k], s.pairay[k], s.pairaz[k]};
            const float db[3] = {s.pairbx[k], s.pairby[k], s.pairbz[k]};
            const PairIntegrals in =
                pair_integrals(s.pairdist[k], da, db, s.zeta[up], s.zeta[uq], s.nvalence[up], s.nvalence[uq]);
            s.pmat(p, q) = s.pmat(q, p) = static_cast<float>(in.gamma);
            s.hcore(p, q) = static_cast<float>(in.s);
            s.fock(p, q) = static_cast<float>(in.spi);
            s.penet(p, q) = static_cast<float>(in.penpq);
            s.penet(q, p) = static_cast<float>(in.penqp);
        }
    // The pair loops leave out p == q, so the diagonal of pmat is filled here, in proportion to
    // the atom's own exponent.
    for (int p = 0; p < s.npi; ++p)
        s.pmat(p, p) = static_cast<float>(s.zeta[static_cast<std::size_t>(p)] * HARTREE_EV * 0.39140625);
}
