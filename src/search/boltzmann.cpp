// The Boltzmann population report.
#include "search/boltzmann.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/filestate.h"
#include "formats/vrx.h"
#include "graphics/measure.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "search/kqfx.h"
#include "search/kqfxtext.h"

namespace {

// Reads the conformer file twice. The first pass takes energies, heats and dipoles from the text,
// and the populations are computed from them; the second loads one structure after another,
// evaluates the queries on it and adds each value times its population. Only the position in the
// file ties a population to its structure, so both passes must meet the conformers in the same
// order. The report grows in one string that is written at the very end, so an early return leaves
// no file. The second pass also changes the global input name and format and the atoms present.
std::size_t z(int i) { return static_cast<std::size_t>(i); }

// Weights exp(-(x - min) / RT) normalised; the lowest weighs 1, so the sum
// never underflows.
// Distance of two atoms in Angstrom; 0 for an atom number out of range.
double distance_of(int a, int b)
{
    // The range test comes before atoms is indexed; the report turns a distance of 0 into a
    // 1/(r**6) of 0 instead of dividing by it.
    if (a < 1 || a > natom || b < 1 || b > natom)
        return 0.0;
    const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Only differences from the lowest value matter. With x = {0, 1} and rt = 0.592 the weights are 1
// and 0.185, their sum 1.185 and the populations 0.844 and 0.156. An empty x gives an empty
// result.
std::vector<double> populations(const std::vector<double>& x, double rt)
{
    double lo = std::numeric_limits<double>::infinity();
    for (double v : x)
        lo = std::min(lo, v);
    std::vector<double> w(x.size());
    double z = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        z += (w[i] = std::exp(-(x[i] - lo) / rt));
    for (double& v : w)
        v /= z;
    return w;
}

double lowest(const std::vector<double>& x)
{
    double lo = 9999.0;
    for (double v : x)
        lo = std::min(lo, v);
    return lo;
}

} // namespace

BoltzmannSums boltzmann_sums(const std::vector<double>& e, const std::vector<double>& hf,
                             const std::vector<double>& dip, double temperature, bool by_heat)
{
    BoltzmannSums b;
    const double rt = temperature * BOLTZ_R;
    b.p = populations(e, rt);
    b.q = populations(hf, rt);
    // by_heat chooses the weights of the dipole averages and the entropy sum only; avg_e always
    // goes by p and avg_hf by q.
    b.pi = by_heat ? b.q : b.p;
    for (std::size_t i = 0; i < e.size(); ++i) {
        b.avg_e += b.p[i] * e[i];
        b.avg_hf += b.q[i] * hf[i];
        b.avg_dip += b.pi[i] * dip[i];
        b.avg_dip2 += b.pi[i] * dip[i] * dip[i];
        // The logarithm of 0 is minus infinity, and 0 times that is not a number, which would
        // spoil the whole sum.
        if (b.pi[i] > 0.0)
            b.s += b.pi[i] * std::log(b.pi[i]);
    }
    return b;
}

int dihedral_bin(double phi)
{
    if (phi >= 170.0)
        return 35;
    // For example, -175 falls in bin 0 and 5 in bin 18, which runs from 0 to 10.
    for (int k = 0; k < 35; ++k)
        if (phi >= -180.0 + 10.0 * k && phi < -170.0 + 10.0 * k)
            return k;
    return 0;   // below -180: the first bin
}

std::string write_boltzmann_report()
{
    const KqfxSet& s = kqfxset;
    KqfxRun& r = kqfxrun;
    const double temp = static_cast<double>(s.BoltzTemp);
    // The temperature ends up in the divisor of the exponent, so 0 must be refused before any
    // weight is computed.
    if (!(temp > 0.0))
        return "The Boltzmann temperature must be above 0 K.";
    std::string text;
    std::string err = read_text_file(indir, s.result2, 1u << 30, text);
    if (!err.empty())
        return err;
    // First pass: energies from the "{VRX" titles, dipoles from their records.
    std::vector<double> e, hf, dip;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t end = text.find('\n', p);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(p, end - p);
        // A title opens a new conformer in all three lists, which keeps them equally long. A
        // dipole record belongs to the latest title, and one before the first title is ignored.
        if (line.compare(0, 4, "{VRX") == 0) {
            char a[64], b[64];
            float en = 0.0f, h = 0.0f;
            // The count includes the two leading words, so 3 means that the energy was read and 4
            // that the heat was read too. The width of 63 leaves room for the null in a and b.
            const int n = std::sscanf(line.c_str(), "%63s %63s %f %f", a, b, &en, &h);
            // A title without numbers counts as the start structure's zero.
            e.push_back(n >= 3 ? static_cast<double>(en) : 0.0);
            hf.push_back(n >= 4 ? static_cast<double>(h) : 0.0);
            dip.push_back(0.0);
        } else if (line.compare(0, 13, "dipole_moment") == 0 && !dip.empty()) {
            double d = 0.0;
            if (std::sscanf(line.c_str() + 13, "%lf", &d) == 1)
                dip.back() = d;
        }
        p = end + 1;
    }
    const int n = static_cast<int>(e.size());
    if (n == 0)
        return std::string("No conformers in ") + s.result2;
    r.nfound = n;
    const BoltzmannSums b = boltzmann_sums(e, hf, dip, temp, s.Heat != 0);
    const double emin = lowest(e), hmin = lowest(hf);
    const double rt = temp * BOLTZ_R;

    std::string o;
    appendf(o, " KQFX Conformation Search Output Results\n");
    appendf(o, " Temperature for Boltzmann Calculations: %6.2f\n", temp);
    appendf(o, " Average Energy: %8.3f Kcal/mol\n", b.avg_e);
    appendf(o, " Average Heat of Formation: %8.3f Kcal/mol\n", b.avg_hf);
    appendf(o, " Average Dipole Moment: %6.2f\n", b.avg_dip);
    appendf(o, " Dipole Moment Squared: %6.2f\n", b.avg_dip2);

    const KqfxQueries& ql = s.querylist;
    std::vector<double> dsum(static_cast<std::size_t>(ql.ndis)), d6sum(static_cast<std::size_t>(ql.ndis));
    std::vector<double> asum(static_cast<std::size_t>(ql.nang)), jsum(static_cast<std::size_t>(ql.npmr));
    std::vector<std::array<int, 36>> tcount(static_cast<std::size_t>(ql.ntor));
    std::vector<std::array<double, 36>> tpop(static_cast<std::size_t>(ql.ntor));
    for (auto& c : tcount)
        c.fill(0);
    for (auto& c : tpop)
        c.fill(0.0);

    // The stepping reader takes its input from these globals, so they are set before its first
    // call.
    infmt = FMT_VRX;
    std::snprintf(inname, sizeof inname, "%.*s", static_cast<int>(sizeof inname - 1), s.result2);
    step_vrx_file(0, 0);
    for (int i = 1; i <= n; ++i) {
        if (step_vrx_file(i, 0) != 0)
            break;
        const std::size_t k = static_cast<std::size_t>(i - 1);
        // A percentage for printing; the sums below multiply by 0.01 to get the fraction back. A
        // conformer at 25 % with a distance of 3 adds 0.75.
        const double pc = 100.0 * b.pi[k];
        appendf(o, "Pop conf %5d = %7.2f  E = %8.3f DE = %5.3f HF = %8.3f DHF = %5.3f DPM = %5.3f\n", i, pc, e[k],
                e[k] - emin, hf[k], hf[k] - hmin, dip[k]);
        for (int q = 0; q < ql.ndis; ++q) {
            const int a = ql.dis[z(q)][0], c = ql.dis[z(q)][1];
            const double dist = distance_of(a, c);
            // Averaged on its own, because the mean of 1/r^6 is not 1/r^6 of the mean distance.
            // Equal shares at 2 and 4 Ang give 0.00793, while the mean distance of 3 would give
            // 0.00137.
            const double s6 = dist > 0.0 ? 1.0 / std::pow(dist, 6.0) : 0.0;
            dsum[z(q)] += pc * dist * 0.01;
            d6sum[z(q)] += pc * s6 * 0.01;
            appendf(o, " Distance ( %4d - %4d) = %6.2f Ang, 1/(r**6) = %7.5f\n", a, c, dist, s6);
        }
        for (int q = 0; q < ql.nang; ++q) {
            const auto& t = ql.ang[z(q)];
            float out[1];
            const double th = static_cast<double>(bond_angle(t[0], t[1], t[2], out));
            asum[z(q)] += th * pc * 0.01;
            appendf(o, " Angle ( %4d - %4d - %4d) = %6.2f Deg\n", t[0], t[1], t[2], th);
        }
        for (int q = 0; q < ql.ntor; ++q) {
            const auto& t = ql.tor[z(q)];
            const double phi = dihedral_angle(t[0], t[1], t[2], t[3]);
            appendf(o, " Dihedral ( %4d - %4d - %4d - %4d) = %6.2f Deg\n", t[0], t[1], t[2], t[3], phi);
            // Dihedrals are counted in bins because a plain mean fails across the 180 degree seam:
            // 179 and -179 are nearly the same twist but average to 0.
            const int bin = dihedral_bin(phi);
            tcount[z(q)][z(bin)] += 1;
            tpop[z(q)][z(bin)] += pc;
        }
        for (int q = 0; q < ql.npmr; ++q) {
            const int a = ql.pmr[z(q)][0], c = ql.pmr[z(q)][1];
            // A query names only the two end atoms; the first neighbour slot of each supplies the
            // inner atoms of the four-atom path. An end out of range gets 0 as its neighbour.
            const int a1 = (a >= 1 && a <= natom) ? atoms[a].iat[0] : 0;
            const int c1 = (c >= 1 && c <= natom) ? atoms[c].iat[0] : 0;
            const double j = karplus_coupling(a, a1, c1, c);
            const double phi = dihedral_angle(a, a1, c1, c);
            jsum[z(q)] += pc * j * 0.01;
            appendf(o, " Coupling Constant ( %4d - %4d - %4d - %4d) = %5.2f Hz ( %6.2f deg)\n", a, a1, c1, c, j,
                    phi);
        }
    }
    step_vrx_file(-1, 0);
    if (ql.ndis > 0) {
        appendf(o, "\nThe Boltzmann Averaged distances are:\n");
        for (int q = 0; q < ql.ndis; ++q)
            appendf(o, " Distance ( %4d - %4d ) = %6.2f Ang, 1/(r**6) = %7.5f\n", ql.dis[z(q)][0], ql.dis[z(q)][1],
                    dsum[z(q)], d6sum[z(q)]);
    }
    if (ql.nang > 0) {
        appendf(o, "\nThe Boltzmann Averaged Angles are:\n");
        for (int q = 0; q < ql.nang; ++q)
            appendf(o, " Angle ( %4d - %4d - %4d ) = %6.2f Deg\n", ql.ang[z(q)][0], ql.ang[z(q)][1], ql.ang[z(q)][2],
                    asum[z(q)]);
    }
    if (ql.ntor > 0) {
        appendf(o, "\nThe Boltzmann Averaged Dihedrals are:\n");
        for (int q = 0; q < ql.ntor; ++q) {
            const auto& t = ql.tor[z(q)];
            appendf(o, " Angle ( %4d - %4d - %4d - %4d )\n", t[0], t[1], t[2], t[3]);
            // Each printed row holds two bins 180 degrees apart: row 0 shows bin 0 (-180 to -170)
            // beside bin 18 (0 to 10), so 18 rows cover all 36.
            for (int j = 0; j < 18; ++j) {
                const double lo = -180.0 + 10.0 * j;
                appendf(o, "%6.1f - %6.1f %5d  %6.1f  %6.1f - %6.1f %5d  %6.1f\n", lo, lo + 10.0,
                        tcount[z(q)][z(j)], tpop[z(q)][z(j)], lo + 180.0, lo + 190.0, tcount[z(q)][z(j + 18)],
                        tpop[z(q)][z(j + 18)]);
            }
        }
    }
    if (ql.npmr > 0) {
        appendf(o, "\nThe Boltzmann Averaged Coupling Constants are:\n");
        for (int q = 0; q < ql.npmr; ++q)
            appendf(o, " Coupling Constant ( %4d - %4d ) = %5.2f Hz\n", ql.pmr[z(q)][0], ql.pmr[z(q)][1], jsum[z(q)]);
    }
    // b.s is zero or negative, so the minus sign makes both results positive. Two equally
    // populated conformers give b.s = -0.693, hence 1.38 cal/mol-K and, at 298 K, a TdS of 0.41
    // Kcal/mol.
    appendf(o, "\nEntropy of mixing is: %6.2f cal/mol-K\n", b.s * -1.9872);
    appendf(o, "At %6.2f deg K,   TdS = %6.2f Kcal/mol\n", temp, -b.s * rt);
    return write_text_file(outdir, r.pkmfile, o);
}
