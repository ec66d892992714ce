// Dynamic Dock trials of benzene into beta-cyclodextrin from random starts
// (tests/data/search/cyclodextrin_benzene.sdf, MMFF94, benzene's 12 atoms
// last): per start, the guest's ring-carbon RMSD from its place in the
// complex after superposing the host's heavy atoms (over benzene's 12
// equivalent numberings, and plain), the energies and the moves; then how
// many runs ended within 1 A. Also the energy of the rigid guest shifted
// along the cavity axis, which shows the way in and the outer sites.
// Not part of the build; run by hand from the checkout's top folder:
//   cmake --preset release && cmake --build build/release --target vxcalc
//   g++ -O2 -std=c++20 -Isrc -I$VORANEX_DEPS/kissfft -Dkiss_fft_scalar=double tests/tools/dock_cavity_trials.cpp
//       -o /tmp/dock_cavity_trials -Wl,--start-group build/release/libvx_headless.a build/release/libvx_core.a
//       build/release/libkissfft.a -Wl,--end-group -lpthread          (one line)
//   /tmp/dock_cavity_trials 8 1        (8 starts from start number 1)
// The DOCK dialog's values come from DISP, ANG, T0, COOL and NOCH in the
// environment (the dialog's defaults otherwise); FROMREF=1 starts each run
// in the complex itself.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/superpose.h"
#include "base/vec3.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/setup.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/dock.h"

namespace {

constexpr int GUEST = 12;
int nhost = 0;

std::vector<Vec3> coordinates()
{
    std::vector<Vec3> v;
    for (int i = 1; i <= natom; ++i)
        v.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
    return v;
}

void set_coordinates(const std::vector<Vec3>& v)
{
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x = v[i - 1].x;
        atoms[i].y = v[i - 1].y;
        atoms[i].z = v[i - 1].z;
    }
}

// Ring-carbon RMSD of the guest against ref, the host's heavy atoms superposed.
double guest_rmsd(const std::vector<Vec3>& ref, bool symmetric)
{
    std::vector<Vec3> f, m;
    for (int i = 1; i <= nhost; ++i)
        if (atoms[i].atnum > 1) {
            f.push_back(ref[i - 1]);
            m.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
        }
    const int n = static_cast<int>(f.size());
    const Vec3 cf = centroid(n, f.data()), cm = centroid(n, m.data());
    centre_points(f.data(), n);
    centre_points(m.data(), n);
    double u[3][3];
    best_rotation(f.data(), m.data(), nullptr, n, u);
    Vec3 g[6];
    for (int k = 0; k < 6; ++k) {
        const int i = nhost + 1 + k;
        const Vec3 p = rotate(u, Vec3{atoms[i].x - cm.x, atoms[i].y - cm.y, atoms[i].z - cm.z});
        g[k] = {p.x + cf.x, p.y + cf.y, p.z + cf.z};
    }
    double best = 1e9;
    for (int s = 0; s < 6; ++s)
        for (int dir = -1; dir <= 1; dir += 2) {
            if (!symmetric && (s != 0 || dir < 0))
                continue;
            double sum = 0.0;
            for (int k = 0; k < 6; ++k) {
                const Vec3& r = ref[nhost + ((s + dir * k) % 6 + 6) % 6];
                sum += (g[k].x - r.x) * (g[k].x - r.x) + (g[k].y - r.y) * (g[k].y - r.y) + (g[k].z - r.z) * (g[k].z - r.z);
            }
            best = std::min(best, std::sqrt(sum / 6));
        }
    return best;
}

// The host's axis of least spread (the cavity axis of a ring-shaped host).
Vec3 cavity_axis(const std::vector<Vec3>& ref)
{
    std::vector<Vec3> h;
    for (int i = 1; i <= nhost; ++i)
        if (atoms[i].atnum > 1)
            h.push_back(ref[i - 1]);
    const Vec3 c = centroid(static_cast<int>(h.size()), h.data());
    double m[3][3] = {};
    for (const Vec3& p : h) {
        const double d[3] = {p.x - c.x, p.y - c.y, p.z - c.z};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                m[a][b] += d[a] * d[b];
    }
    auto power = [](double a[3][3], double v[3]) {
        for (int it = 0; it < 500; ++it) {
            double w[3] = {0, 0, 0};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    w[i] += a[i][j] * v[j];
            const double n = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            for (int i = 0; i < 3; ++i)
                v[i] = w[i] / n;
        }
    };
    double v1[3] = {1, 0.3, 0.1}, v2[3] = {0.2, 1, 0.3};
    power(m, v1);
    double l1 = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            l1 += v1[i] * m[i][j] * v1[j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] -= l1 * v1[i] * v1[j];
    power(m, v2);
    return {v1[1] * v2[2] - v1[2] * v2[1], v1[2] * v2[0] - v1[0] * v2[2], v1[0] * v2[1] - v1[1] * v2[0]};
}

} // namespace

int main(int argc, char** argv)
{
    const int starts = argc > 1 ? std::atoi(argv[1]) : 8;
    const int first = argc > 2 ? std::atoi(argv[2]) : 1;
    std::snprintf(progdir, sizeof progdir, "data");
    load_ff_params(FF_QFX);
    copy_qfx_types();
    load_ff_params(FF_MMFF94);
    empty_structure_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "tests/data/search/cyclodextrin_benzene.sdf");
    if (read_sdf(1, 0) != 1) {
        std::printf("cannot read %s\n", inname);
        return 1;
    }
    type_atoms();
    rebuild_bond_list();
    ffchoice.ffsel = FF_MMFF94;
    nhost = natom - GUEST;
    for (int i = nhost + 1; i <= natom; ++i)
        atoms[i].substr = 2;
    substr.used[1] = 1;
    if (!setup_calculation().ok())
        return 1;
    const double eref = compute_energy();
    const std::vector<Vec3> ref = coordinates();
    const Vec3 ax = cavity_axis(ref);
    for (int d = -12; d <= 12; ++d) {
        for (int k = nhost + 1; k <= natom; ++k) {
            atoms[k].x = ref[k - 1].x + d * ax.x;
            atoms[k].y = ref[k - 1].y + d * ax.y;
            atoms[k].z = ref[k - 1].z + d * ax.z;
        }
        std::printf("guest shifted %3d A along the cavity axis: E %.3f\n", d, compute_energy());
    }
    end_calculation();
    set_coordinates(ref);
    Vec3 site{0, 0, 0};
    for (int k = 0; k < 6; ++k)
        site = {site.x + ref[nhost + k].x / 6, site.y + ref[nhost + k].y / 6, site.z + ref[nhost + k].z / 6};
    std::snprintf(outdir, sizeof outdir, "%s", P_tmpdir);
    std::snprintf(outname, sizeof outname, "dock_cavity_trials.vrx");
    outfmt = FMT_VRX;
    std::printf("complex E %.4f kcal/mol, %d atoms\n", eref, natom);
    int docked = 0;
    for (int s = first; s < first + starts; ++s) {
        set_coordinates(ref);
        const DockBox box = compute_dock_box();
        // The guest turned at random and put 3 to 7 A from its site, inside
        // the box and no nearer than 2 A to a host atom.
        unsigned state = s * 2654435761u + 1u;
        auto u = [&state]() {
            state = state * 1103515245u + 12345u;
            return ((state >> 16) & 0x7fff) / 32767.0;
        };
        for (bool placed = std::getenv("FROMREF") != nullptr; !placed;) {
            Vec3 c{0, 0, 0};
            for (int k = 0; k < GUEST; ++k)
                c = {c.x + ref[nhost + k].x / GUEST, c.y + ref[nhost + k].y / GUEST, c.z + ref[nhost + k].z / GUEST};
            const double a = 6.283185307 * u(), b = std::acos(2 * u() - 1), e = 6.283185307 * u();
            const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), ce = std::cos(e),
                         se = std::sin(e);
            const double r[3][3] = {{ca * ce - sa * cb * se, -ca * se - sa * cb * ce, sa * sb},
                                    {sa * ce + ca * cb * se, -sa * se + ca * cb * ce, -ca * sb},
                                    {sb * se, sb * ce, cb}};
            const double z = 2 * u() - 1, phi = 6.283185307 * u(), dist = 3.0 + 4.0 * u(), sz = std::sqrt(1 - z * z);
            const Vec3 p{site.x + dist * sz * std::cos(phi), site.y + dist * sz * std::sin(phi), site.z + dist * z};
            placed = true;
            for (int k = 0; k < GUEST && placed; ++k) {
                const Vec3 d{ref[nhost + k].x - c.x, ref[nhost + k].y - c.y, ref[nhost + k].z - c.z};
                const Vec3 q = rotate(r, d);
                const double at[3] = {q.x + p.x, q.y + p.y, q.z + p.z};
                for (int a3 = 0; a3 < 3; ++a3)
                    placed = placed && at[a3] > box.lo[a3] && at[a3] < box.lo[a3] + box.size;
                for (int i = 1; i <= nhost && placed; ++i)
                    placed = std::hypot(atoms[i].x - at[0], atoms[i].y - at[1], atoms[i].z - at[2]) > 2.0;
                atoms[nhost + 1 + k].x = at[0];
                atoms[nhost + 1 + k].y = at[1];
                atoms[nhost + 1 + k].z = at[2];
            }
        }
        const double r0 = guest_rmsd(ref, true);
        set_append_flag(0);
        reset_dock_settings();
        if (const char* v = std::getenv("DISP"))
            dockset.displacement = static_cast<float>(std::atof(v));
        if (const char* v = std::getenv("ANG"))
            dockset.baseangle = static_cast<float>(std::atof(v));
        if (const char* v = std::getenv("T0"))
            dockset.starttemp = static_cast<float>(std::atof(v));
        if (const char* v = std::getenv("COOL"))
            dockset.cooling = static_cast<float>(std::atof(v));
        if (const char* v = std::getenv("NOCH"))
            dockset.nochange = std::atoi(v);
        const std::clock_t t0 = std::clock();
        const DockOutcome out = run_dynamic_dock();
        const double secs = static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
        const double r1 = guest_rmsd(ref, true);
        std::printf("start %d: guest %.2f -> %.3f A (plain numbering %.3f), E %.3f -> %.3f (complex +%.3f), "
                    "%ld moves, %ld accepted, T %.3f, %.1f s\n",
                    s, r0, r1, guest_rmsd(ref, false), out.start_energy, out.best_energy, out.best_energy - eref,
                    out.moves, out.accepted, out.final_temperature, secs);
        std::fflush(stdout);
        if (r1 < 1.0)
            ++docked;
    }
    std::printf("%d of %d runs within 1 A\n", docked, starts);
}
