// vxcalc: the calculation driver without the window. Reads a structure file
// (one record, or all), types it for a force field and sets the calculation
// up as the program does, then prints what was asked, as text or as one JSON
// object per record. Used by the comparison scripts and the benchmarks.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/heat.h"
#include "calc/setup.h"
#include "calc/minimize.h"
#include "calc/terms.h"
#include "base/fileio.h"
#include "base/fmtcodes.h"
#include "base/log.h"
#include "base/numtext.h"
#include "files/dispatch.h"
#include "files/newstructure.h"
#include "formats/vrx.h"
#include "formats/format_table.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/assign.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/paramimage.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/commands.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "forcefield/typing/piatoms.h"
#include "calc/pi/pistate.h"
#include "model/atomclear.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "platform/headless_search.h"
#include "analysis/surface.h"
#include "search/distgeom.h"
#include "search/fastscan.h"
#include "search/kqfx.h"
#include "search/scans.h"
#include "model/anglemap.h"
#include "model/restraints.h"
#include "base/fileformats.h"
#include "forcefield/setup/rings.h"
#include "base/parallel.h"
#include <chrono>
#include <ctime>
#include "ui/msgbox.h"

#ifndef VX_DATA_DIR
#define VX_DATA_DIR "data"
#endif

namespace {

struct Options {
    int ff = FF_MMFF94;
    int record = 1;
    int method = 3;   // --method: the minimizer method, 1..4
    bool all = false, params = false, charges = false, energy = false, gradient = false, minimize = false,
         json = false, pi = false, heat = false;
    std::string file;
    std::string listing;   // --listing FILE: the log of the run goes there
    int printlevel = 0;    // --print min|full: the print level of the log (0 "min", 1 "full")
    bool search = false;   // --search: a conformer search from the record
    int search_max = 0;    // --search-max N: most minimizations (0: the default)
    int seed = 71277;      // --seed N
    int search_method = 0; // --search-method 1..3 (0: Both, or Coordinates without bonds)
    int pause_at = 0;      // --pause-at N: Pause at the N-th pump, then restart from the file
    std::string search_kind = "kqfx";   // --search-kind kqfx|dg|fast: the KQFX, distance-geometry or deterministic search
    std::string outdir;    // --outdir DIR: the job's files go there
    std::vector<int> scan;    // --scan A,B,C,D,START,END,STEP: a relaxed one-torsion driver run
    std::vector<int> rot_e;   // --rot-e B,C,STEP,TOTAL: a rigid rotational scan
    bool sasa = false;     // --sasa [PROBE]: the solvent-accessible area (analytic)
    double sasa_probe = 1.4;
};

// The parsed parameter files are kept as images in VORANEX_PARAM_IMAGES
// (empty: none), else in $XDG_CACHE_HOME/voranex or ~/.cache/voranex.
void set_image_folder()
{
    std::string dir;
    if (const char* env = std::getenv("VORANEX_PARAM_IMAGES")) {
        dir = env;
    } else if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        dir = std::string(xdg) + "/voranex";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        mkdir((std::string(home) + "/.cache").c_str(), 0700);
        dir = std::string(home) + "/.cache/voranex";
    }
    if (dir.empty() || dir.size() >= sizeof param_image_dir)
        return;
    mkdir(dir.c_str(), 0700);
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        std::snprintf(param_image_dir, sizeof param_image_dir, "%s", dir.c_str());
}

int usage()
{
    std::fprintf(stderr,
                 "usage: vxcalc [--ff qfx|mm2test|mm3|mmff94|amber|oplsaa|oplsua] [--record N | --all] [--params]\n"
                 "              [--charges [--gasteiger]] [--energy] [--gradient] [--minimize [--method 1-4]] [--json]\n"
                 "              [--listing LOG [--print min|full]] [--pi] [--heat] [--threads N]\n"
                 "              [--search [--search-max N] [--seed N] [--search-method 1-3] [--pause-at N] [--outdir DIR]\n"
                 "                        [--search-kind kqfx|dg|fast]]\n"
                 "              [--scan A,B,C,D,START,END,STEP[,A,B,C,D,START,END,STEP]] [--rot-e B,C,STEP,TOTAL]\n"
                 "              [--sasa [PROBE]]\n"
                 "              FILE\n");
    return 2;
}

int ff_code(const char* name)
{
    static const struct {
        const char* name;
        int code;
    } names[] = {{"qfx", FF_QFX},     {"mm2test", FF_MM2TEST}, {"mm3", FF_MM3},       {"mmff94", FF_MMFF94},
                 {"amber", FF_AMBER}, {"oplsaa", FF_OPLSAA},   {"oplsua", FF_OPLSUA}};
    for (const auto& n : names)
        if (std::strcmp(n.name, name) == 0)
            return n.code;
    return 0;
}

std::string json_string(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// %.9g, without the printf machinery (the same text).
std::string num(double v)
{
    char buf[40];
    return std::string(buf, format_general(v, 9, buf));
}

// num(v) added to s.
void add_num(std::string& s, double v)
{
    char buf[40];
    s.append(buf, format_general(v, 9, buf));
}

// Round-trip form of a double, for parameters an oracle recomputes with.
std::string full(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string read_all(FILE* f)
{
    std::string s;
    std::rewind(f);
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, got);
    return s;
}

// JSON keys of the energy slots of the term table.
struct SlotKey {
    double Energies::*slot;
    const char* key;
};
const SlotKey slot_keys[] = {{&Energies::str, "bond"},      {&Energies::bnd, "angle"},
                             {&Energies::strbnd, "strbnd"}, {&Energies::urey, "urey"},
                             {&Energies::aa, "angang"},     {&Energies::oop, "oop"},
                             {&Energies::improp, "improp"}, {&Energies::imptor, "imptor"},
                             {&Energies::tor, "torsion"},   {&Energies::strtor, "strtor"},
                             {&Energies::vdw14, "vdw14"},   {&Energies::vdw, "vdw"},
                             {&Energies::qq, "elec"},       {&Energies::hb, "hbond"},
                             {&Energies::solv, "solv"}};

const char* slot_key(double Energies::*slot)
{
    for (const SlotKey& k : slot_keys)
        if (k.slot == slot)
            return k.key;
    return "other";
}

// Switched-on terms with no row in the term table, by their JSON key.
std::string not_computed()
{
    const struct {
        int FFTerms::*use;
        const char* key;
    } others[] = {{&FFTerms::use_lj, "vdw"},       {&FFTerms::use_buck, "vdw"},    {&FFTerms::use_mmffvdw, "vdw"},
                  {&FFTerms::use_coord, "vdw"},    {&FFTerms::use_charge, "elec"}, {&FFTerms::use_mmffqq, "elec"},
                  {&FFTerms::use_dipole, "elec"},  {&FFTerms::use_hbond, "hbond"}, {&FFTerms::use_gbsa, "solv"},
                  {&FFTerms::use_pitors, "pitors"}};
    std::string out;
    for (const auto& o : others) {
        if (ffterms.*o.use == 0)
            continue;
        bool has_row = false;
        for (int t = 0; t < nenergy_terms && !has_row; ++t)
            has_row = energy_terms[t].use == o.use;
        if (has_row)
            continue;
        const std::string q = std::string("\"") + o.key + "\"";
        if (out.find(q) == std::string::npos)
            out += (out.empty() ? "" : ",") + q;
    }
    return "[" + out + "]";
}

// "energy" (the totals of every term in force, by slot, and their sum) and
// "gradient" (rows of atoms 1..natom): the set-up's first energy, or the
// gradient driver's when the gradient is asked for.
std::string energy_json(const Options& o)
{
    std::string s;
    if (o.gradient)
        compute_gradient();
    const double total = energies.total;
    if (o.energy || o.gradient) {
        s += ",\"energy\":{\"total\":" + num(total);
        // Every total a term in force fills, so the listed terms add up to
        // the total.
        std::string seen;
        for (double Energies::*slot : slots_in_force()) {
            const std::string key = slot_key(slot);
            if (seen.find("|" + key + "|") != std::string::npos)
                continue;
            seen += "|" + key + "|";
            s += ",\"" + key + "\":" + num(energies.*slot);
        }
        s += ",\"not_computed\":" + not_computed() + "}";
    }
    if (o.gradient) {
        s += ",\"gradient\":[";
        s.reserve(s.size() + static_cast<size_t>(natom) * 56 + 2);
        for (int i = 1; i <= natom; ++i) {
            s += i > 1 ? ",[" : "[";
            add_num(s, gradients.g[i][0]);
            s += ',';
            add_num(s, gradients.g[i][1]);
            s += ',';
            add_num(s, gradients.g[i][2]);
            s += ']';
        }
        s += "]";
    }
    return s;
}

// "minimize": the structure minimized by the chosen method; its final
// energy, gradient RMS (kcal/mol/A), iterations of each stage and
// coordinates.
std::string minimize_json(const Options& o)
{
    set_all_active();
    const double start = terms_energy();
    minmethod = o.method;
    // What the window's log says of aromatic rings minimized without their
    // pi marks, said here too.
    const std::string note = aromatic_without_pi_note(aromatic_atoms_without_pi());
    const MinResult r = minimize_structure(min_settings());
    std::string s = ",\"minimize\":{\"method\":" + std::to_string(o.method) + ",\"start\":" + num(start) +
                    (note.empty() ? std::string() : ",\"note\":" + json_string(note)) +
                    ",\"energy\":" + num(r.energy) + ",\"grms\":" + num(r.grms) +
                    ",\"converged\":" + (r.converged ? "true" : "false") + ",\"target\":" + num(r.target) +
                    (r.overflow ? ",\"error\":\"the energy or gradient overflowed\"" : "") +
                    ",\"iterations\":" + std::to_string(r.bfgs_iterations + r.tn_iterations) +
                    ",\"bfgs_iterations\":" + std::to_string(r.bfgs_iterations) +
                    ",\"tn_iterations\":" + std::to_string(r.tn_iterations) +
                    (ffterms.use_pi != 0 ? ",\"pi_passes\":" + std::to_string(r.pi_passes) +
                                               ",\"pi_settled\":" + (r.pi_settled ? "true" : "false")
                                         : std::string()) +
                    ",\"xyz\":[";
    for (int i = 1; i <= natom; ++i)
        s += std::string(i > 1 ? "," : "") + "[" + num(atoms[i].x) + "," + num(atoms[i].y) + "," + num(atoms[i].z) +
             "]";
    return s + "]}";
}

// "heat": the heat-of-formation report of the structure as it stands (after
// --minimize, the minimized one): the final steric energy, heatform,
// strain, hfmissing and the report's text as the log gets it, whose row
// lines carry the count of every increment row that matched.
std::string heat_json()
{
    FILE* saved = outfile;
    FILE* tmp = std::tmpfile();
    if (tmp == nullptr)
        return ",\"heat\":{\"error\":\"no temporary file\"}";
    compute_energy();
    outfile = tmp;
    report_heat_of_formation();
    std::fflush(tmp);
    const std::string text = read_all(tmp);
    std::fclose(tmp);
    outfile = saved;
    return ",\"heat\":{\"steric\":" + num(energies.total) + ",\"heatform\":" + num(molprops.heatform) +
           ",\"strain\":" + num(molprops.strain) + ",\"missing\":" + std::to_string(molprops.hfmissing) +
           ",\"report\":" + json_string(text) + "}";
}

// "search": a KQFX search from the record with the default settings, the
// rotatable bonds of the bond set-up, and the given seed and limit; the
// result file's conformers (energy, coordinates), the run's counters and
// its time. With pause_at the run is paused at that pump and continued
// from its restart file.
std::string search_json(const Options& o)
{
    snprintf(outname, sizeof outname, "vxjob.vrx");
    set_kqfx_defaults();
    kqfxset.Seed = o.seed;
    if (o.search_max > 0)
        kqfxset.max = o.search_max;
    show_status(find_bond_setup());
    for (int k = 0; k < rotbonds.nrotbond && kqfxset.NumBonds < KQFX_MAXBONDS; ++k)
        kqfxset.Bond[static_cast<std::size_t>(kqfxset.NumBonds++)] = {rotbonds.a[k], rotbonds.b[k], rotbonds.rotstep[k]};
    kqfxset.Method = o.search_method != 0 ? o.search_method : kqfxset.NumBonds > 0 ? 3 : 2;
    snprintf(kqfxset.jobfile, sizeof kqfxset.jobfile, "vxjob.vrx");
    if (o.search_kind != "kqfx") {
        // As the set-up dialogs of these searches leave the settings.
        kqfxset.Comp = 6;
        set_field(kqfxset.result1, std::string(kqfxset.jobname) + "_1.vrx");
        set_field(kqfxset.result2, std::string(kqfxset.jobname) + "_2.vrx");
        if (o.search_kind == "fast")
            add_rotatable_dihedrals();
    }
    headless::script_search_button(o.pause_at, o.pause_at > 0 ? KST_RESTART : 0);
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    KqfxOutcome out = o.search_kind == "dg"     ? run_distgeom_search()
                      : o.search_kind == "fast" ? run_systematic_search()
                                                : run_kqfx_search();
    int paused_at = 0;
    if (o.pause_at > 0 && out.status == KST_RESTART) {
        paused_at = kqfxrun.nminimized;
        headless::script_search_button(0, 0);
        snprintf(indir, sizeof indir, "%s", outdir);
        snprintf(inname, sizeof inname, "%s", kqfxrun.rstfile);
        out = restart_kqfx_search();
    }
    const int first_min = out.minimized, first_low = out.lowest_at;
    const double first_emin = out.emin;
    const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::string s = ",\"search\":{\"status\":" + std::to_string(out.status) + ",\"message\":" +
                    json_string(out.message) + ",\"bonds\":" + std::to_string(kqfxset.NumBonds) +
                    ",\"first_cycle\":{\"minimized\":" + std::to_string(first_min) + ",\"lowest_at\":" +
                    std::to_string(first_low) + ",\"emin\":" + num(first_emin) + "}" +
                    ",\"minimized\":" + std::to_string(kqfxrun.nminimized) + ",\"paused_at\":" +
                    std::to_string(paused_at) + ",\"seconds\":" + num(secs) + ",\"cpu_seconds\":" + num(cpu) + ",\"conformers\":[";
    // The sorted result: the second cycle's when it ran, else the first.
    snprintf(indir, sizeof indir, "%s", outdir);
    snprintf(inname, sizeof inname, "%s", kqfxset.result2);
    bool first = true;
    for (int n = 1;; ++n) {
        new_structure();
        if (VRXFIN(n, 0) != 1)
            break;
        double e = 0.0;
        std::sscanf(title, "%*d %lf", &e);
        s += std::string(first ? "" : ",") + "{\"energy\":" + num(e) + ",\"xyz\":[";
        for (int i = 1; i <= natom; ++i)
            s += std::string(i > 1 ? "," : "") + "[" + num(atoms[i].x) + "," + num(atoms[i].y) + "," + num(atoms[i].z) + "]";
        s += "]}";
        first = false;
    }
    return s + "]}";
}

// "scan": a relaxed driver run over one or two torsions (the driver's own minimizer,
// "Last Structure") or a rigid rotational scan from the record; the map's
// angles and energies and the run's time.
std::string scan_json(const Options& o)
{
    snprintf(outname, sizeof outname, "vxscan.vrx");
    outfmt = FMT_VRX;
    set_append_flag(0);
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    ScanResult r;
    if (!o.scan.empty()) {
        reset_restraints();
        for (int e = 0; 7 * e < static_cast<int>(o.scan.size()); ++e) {
            const int* v = o.scan.data() + 7 * e;
            fixtor.a[e] = v[0];
            fixtor.b[e] = v[1];
            fixtor.c[e] = v[2];
            fixtor.d[e] = v[3];
            fixtor.start[e] = v[4];
            fixtor.end[e] = v[5];
            fixtor.step[e] = v[6];
            fixtor.count = e + 1;
        }
        // With --outdir the structures are kept there as vxscan.vrx.
        r = drive_torsions(false, "");
    } else {
        int tors[4];
        r = scan_rot_e(o.rot_e[0], o.rot_e[1], o.rot_e[2], o.rot_e[3], "", tors);
    }
    const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::string s = ",\"scan\":{\"points\":" + std::to_string(r.points) + ",\"message\":" + json_string(r.message) +
                    ",\"seconds\":" + num(secs) + ",\"cpu_seconds\":" + num(cpu) + ",\"angles\":[";
    for (int k = 0; k < anglemap.nmap; ++k)
        s += (k > 0 ? "," : "") + std::to_string(anglemap.mapangle1[k]);
    s += "],\"energies\":[";
    for (int k = 0; k < anglemap.nmap; ++k)
        s += (k > 0 ? "," : "") + num(static_cast<double>(anglemap.mapenergy[k]));
    return s + "]}";
}

// "sasa": the solvent-accessible surface of the structure as it stands (after
// --minimize, the minimized one), exact and analytic, as Analyze > Connolly
// Surface makes it with "Accessible": the force field's van der Waals radii
// (an element's radius where its table has none) grown by the probe; its
// total area, the area of each atom and the volume it encloses.
std::string sasa_json(const Options& o)
{
    std::vector<Vec3> centre;
    std::vector<double> radius;
    double p = 0.0;
    surface_spheres(SURF_ACCESSIBLE, o.sasa_probe, centre, radius, p);
    const SurfaceMeasure m = analytic_surface(centre, radius, p);
    std::string s = ",\"sasa\":{\"probe\":" + num(o.sasa_probe) + ",\"area\":" + num(m.area) + ",\"volume\":" +
                    num(m.volume);
    if (!m.message.empty())
        s += ",\"error\":" + json_string(m.message);
    s += ",\"atoms\":[";
    s.reserve(s.size() + m.sphere_area.size() * 12 + 4);
    for (std::size_t i = 0; i < m.sphere_area.size(); ++i) {
        if (i > 0)
            s += ',';
        add_num(s, m.sphere_area[i]);
    }
    return s + "]}";
}

// One record: everything printed for it, or an error object.
// The pi system after the set-up (or the minimization): atoms, electrons,
// binding energy, convergence, total pi charge, pi densities and the bond orders of the pi
// bonds (first calculation of the last cycle).
// The pi charge of the whole structure: the atoms' cores less their pi
// densities.
double pi_charge_total()
{
    const PiSystem& p = pisys;
    double q = 0.0;
    for (int k = 0; k < p.npi; ++k)
        q += static_cast<double>(p.pinel[static_cast<std::size_t>(k)]) - p.pidens[static_cast<std::size_t>(k)];
    return q;
}

std::string pi_json()
{
    const PiSystem& p = pisys;
    std::string s = ",\"pi\":{\"npi\":" + std::to_string(p.npi) + ",\"nsys\":" + std::to_string(p.nsys) +
                    ",\"nelec\":" + std::to_string(p.nelec) + ",\"uhf\":" + std::to_string(p.uhf_last) +
                    ",\"epi\":" + num(p.epi) + ",\"converged\":" + std::to_string(p.converged) +
                    ",\"iterations\":" + std::to_string(p.lastiter) + ",\"charge\":" + num(pi_charge_total()) +
                    ",\"atoms\":[";
    for (int k = 0; k < p.npi; ++k)
        s += (k ? "," : "") + std::string("[") + std::to_string(p.piatom[static_cast<std::size_t>(k)]) + "," +
             num(p.pidens[static_cast<std::size_t>(k)]) + "]";
    s += "],\"bonds\":[";
    for (int j = 0; j < p.npib; ++j) {
        const int a = p.pib_a[static_cast<std::size_t>(j)], b = p.pib_b[static_cast<std::size_t>(j)];
        const int i = p.pib_bond[static_cast<std::size_t>(j)];
        if (i < 0)
            continue;
        s += std::string(j ? "," : "") + "[" + std::to_string(p.piatom[static_cast<std::size_t>(a)]) + "," +
             std::to_string(p.piatom[static_cast<std::size_t>(b)]) + "," + num(p.bofirst(std::min(a, b), std::max(a, b))) +
             "," + num(bond_k[static_cast<std::size_t>(i)]) + "," + num(bond_r0[static_cast<std::size_t>(i)]) + "]";
    }
    return s + "]}";
}

bool run_record(const Options& o, int fmt, int n, std::string& line)
{
    headless::clear();
    // The readers make every record through clear_atom_record.
    empty_structure_tables_in_use();
    std::string name = "record " + std::to_string(n);
    // The PDB reader reads as at start-up, with the QFX tables loaded (the
    // set-up loads the force field's file again).
    if (fmt == FMT_PDB && ffchoice.ffparm != FF_QFX)
        show_status(load_ff_params(FF_QFX));
    if (read_format_record(fmt, n, 0) != 1 || natom == 0) {
        // The reader's own message, as File > Open shows it.
        const std::string why = headless::count("error") > 0 ? ": " + headless::last("error").text : std::string();
        line = "{\"name\":" + json_string(name) + ",\"error\":" + json_string("cannot read the record" + why) + "}";
        return false;
    }
    std::string t(title);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    if (!t.empty())
        name = t;
    // Reading a structure in the program types it (every column); then the
    // program's own set-up: parameter file, types, lists, parameters and
    // the first energy, with voran.err in the work folder. MM2-Test has no
    // typing of its own and calculates with the QFX column: the structure is
    // typed as a structure read under QFX, as in the window, where a file is
    // read under the QFX tables loaded at start and MM2-Test then chosen.
    // The PDB reader types what it reads itself, under the QFX tables
    // loaded above, and File > Open types it no more: neither does the run.
    if (fmt != FMT_PDB) {
        const int loaded = ffchoice.ffparm;
        if (loaded == FF_MM2TEST)
            ffchoice.ffparm = FF_QFX;
        show_status(type_atoms());
        ffchoice.ffparm = loaded;
    }
    // --pi: the conjugated atoms carry pi marks, so the set-up runs the
    // pi-electron calculation.
    if (o.pi)
        find_pi_atoms();
    ffchoice.ffsel = o.ff;
    // With --gradient alone the reported energies are those of the gradient
    // pass (it computes every total again), so the set-up's own first energy
    // would be thrown away: skip it. Minimization, heat of formation and the
    // pi report start from the set-up's energy and keep it.
    const bool gradient_only = o.gradient && !o.minimize && !o.heat && !o.pi;
    // Types, parameters or charges alone report no energy: the set-up's
    // first energy is skipped as well (the set-up's own time is then what
    // the run measures).
    const bool no_energy = !o.energy && !o.gradient && !o.minimize && !o.heat && !o.pi && o.listing.empty() &&
                           !o.search && o.scan.empty() && o.rot_e.empty();
    // The accessible surface alone needs the types (for the table's radii)
    // and no more: an atom the field cannot type takes its element's radius.
    const bool surface_only = o.sasa && no_energy && !o.params && !o.charges;
    const Status setup = surface_only ? type_for_calculation() : setup_calculation(gradient_only || no_energy ? 0 : 1);
    const int ok = setup.ok() || surface_only ? 1 : 0;
    // voran.err holds this set-up's lines only when it reports missing
    // parameters; otherwise it is absent or the last record's.
    const std::string missing = parmiss != 0 || missing_lines > 0 ? err_file_text() : std::string();
    if (ok == 0 && parmiss == 0) {
        end_calculation();
        // The set-up's own message; else the last one of a step that still
        // tells the user itself.
        std::string why = setup.last_text();
        if (why.empty())
            why = headless::count("error") > 0 ? headless::last("error").text : "set-up failed";
        line = "{\"name\":" + json_string(name) + ",\"error\":" + json_string(why) + "}";
        return false;
    }

    std::string s = "{\"name\":" + json_string(name) + ",\"natom\":" + std::to_string(natom) + ",\"types\":[";
    for (int i = 1; i <= natom; ++i)
        s += (i > 1 ? "," : "") + std::to_string(atoms[i].type);
    s += "]";
    // What the set-up told the user on the way (the boxes the window shows),
    // e.g. that AMBER found no residue charges for the structure.
    if (!setup.messages().empty()) {
        s += ",\"warnings\":[";
        for (std::size_t k = 0; k < setup.messages().size(); ++k)
            s += (k > 0 ? "," : "") + json_string(setup.messages()[k].text);
        s += "]";
    }
    if (o.params) {
        s += ",\"params\":{\"bonds\":[";
        for (int e = 0; e < ffbonds.nffbond; ++e)
            s += std::string(e ? "," : "") + "[" + std::to_string(ffbonds.b[e][0]) + "," +
                 std::to_string(ffbonds.b[e][1]) + "," + num(bond_k[e]) + "," + num(bond_r0[e]) + "," +
                 std::to_string(bond_deloc[e]) + "]";
        s += "],\"angles\":[";
        for (int e = 0; e < angles.nangle; ++e) {
            const auto u = static_cast<std::size_t>(e);
            const bool fourier = angle_kind[u] == ANGLE_FOURIER;
            s += std::string(e ? "," : "") + "[" + std::to_string(angles.a[e][0]) + "," +
                 std::to_string(angles.a[e][1]) + "," + std::to_string(angles.a[e][2]) + "," +
                 num(fourier ? angle_fourier_k[u] : angle_k[u]) + "," + num(angle_theta0[u]) + "," +
                 std::to_string(angle_type[u]) + "," + std::to_string(angle_kind[u]) + "]";
        }
        s += "],\"strbnd\":[";
        for (int e = 0; e < nstrbnd; ++e) {
            const StrBnd& b = strbnds[static_cast<std::size_t>(e)];
            s += std::string(e ? "," : "") + "[" + std::to_string(angles.a[b.angle][0]) + "," +
                 std::to_string(angles.a[b.angle][1]) + "," + std::to_string(angles.a[b.angle][2]) + "," +
                 num(strbnd_k1[static_cast<std::size_t>(e)]) + "," + num(strbnd_k2[static_cast<std::size_t>(e)]) + "]";
        }
        s += "],\"oop\":[";
        bool first = true;
        for (int e = 0; e < angles.nangle; ++e) {
            if (angles.angle_oop[static_cast<std::size_t>(e)] == 0)
                continue;
            s += std::string(first ? "" : ",") + "[" + std::to_string(angles.a[e][0]) + "," +
                 std::to_string(angles.a[e][1]) + "," + std::to_string(angles.a[e][2]) + "," +
                 std::to_string(angles.a[e][3]) + "," + num(angle_oop_k[static_cast<std::size_t>(e)]) + "]";
            first = false;
        }
        // Improper torsions as the set-up lists them: centre, then the
        // three outer atoms in the order of the parameter row's key.
        s += "],\"imptors\":[";
        for (int e = 0; e < impropers.nimptor; ++e) {
            s += std::string(e ? "," : "") + "[" + std::to_string(impropers.t[e][0]) + "," +
                 std::to_string(impropers.t[e][1]) + "," + std::to_string(impropers.t[e][2]) + "," +
                 std::to_string(impropers.t[e][3]) + "," + num(impropers.v[e][0]) + "]";
        }
        s += "],\"torsions\":[";
        for (int e = 0; e < ntors; ++e) {
            const auto u = static_cast<std::size_t>(e);
            s += std::string(e ? "," : "") + "[" + std::to_string(torsions[e][0]) + "," +
                 std::to_string(torsions[e][1]) + "," + std::to_string(torsions[e][2]) + "," +
                 std::to_string(torsions[e][3]);
            for (int k = 0; k < 3; ++k)
                s += "," + num(torsion_v[static_cast<std::size_t>(k)][u]);
            s += "]";
        }
        // Stretch-torsion entries (torsion atoms, k, three-fold sign, the
        // central bond's r0) and the unit factors, all at full precision.
        s += "],\"strtor\":[";
        for (int e = 0; e < nstrtor; ++e) {
            const auto u = static_cast<std::size_t>(e);
            const int t = strtors[u].torsion, b = strtors[u].bond;
            s += std::string(e ? "," : "") + "[" + std::to_string(torsions[t][0]) + "," +
                 std::to_string(torsions[t][1]) + "," + std::to_string(torsions[t][2]) + "," +
                 std::to_string(torsions[t][3]) + "," + full(strtor_k[u]) + "," +
                 std::to_string(torsion_sign[2][static_cast<std::size_t>(t)]) + "," +
                 (b < 0 ? std::string("null") : full(bond_r0[static_cast<std::size_t>(b)])) + "]";
        }
        s += "],\"units\":{\"strtorunit\":" + full(ffunits.strtorunit) + ",\"angleunit\":" +
             full(ffunits.angleunit) + ",\"angle_cubic\":" + full(ffunits.angle_cubic) +
             ",\"angle_quartic\":" + full(ffunits.angle_quartic) + ",\"angle_pentic\":" +
             full(ffunits.angle_pentic) + ",\"angle_sextic\":" + full(ffunits.angle_sextic) + "}}";
        if (!missing.empty())
            s += ",\"missing\":" + json_string(missing);
    }
    if (ok != 0 && o.charges) {
        if (gasteiger != 0)   // "Use Gasteiger Charges": the set-up's Gasteiger step in place of kcharge
            gasteiger_charges();
        else {
            Status again;   // its messages were the set-up's, already had
            kcharge(again);
        }
        s += ",\"charges\":[";
        for (int i = 1; i <= natom; ++i)
            s += (i > 1 ? "," : "") + num(atoms[i].charge);
        s += "]";
    }
    if (ok != 0 && (o.energy || o.gradient))
        s += energy_json(o);
    if (ok != 0 && o.minimize)
        s += minimize_json(o);
    if (ok != 0 && o.pi)
        s += pi_json();
    if (ok != 0 && o.heat)
        s += heat_json();
    if (ok != 0 && o.sasa)
        s += sasa_json(o);
    end_calculation();
    if (ok != 0 && o.search)
        s += search_json(o);
    if (ok != 0 && (!o.scan.empty() || !o.rot_e.empty()))
        s += scan_json(o);
    if (ok == 0) {
        // The set-up's closing word, which names the missing rows.
        std::string why = setup.outcome_text();
        if (why.empty())
            why = "Parameters missing. See voran.err for information";
        line = "{\"name\":" + json_string(name) + ",\"error\":" + json_string(why) +
               ",\"missing\":" + json_string(missing) + "}";
        return false;
    }
    line = s + "}";
    return true;
}

// Runs f with the standard output sent nowhere: the parameter reader and
// the ring set-up print their counts there, and stdout carries the records.
template <typename F>
void quietly(F&& f)
{
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0)
        dup2(null, 1);
    f();
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }
    if (null >= 0)
        close(null);
}

// The run's own folders, made for it alone: the work folder (voran.err,
// voran.bak) and inside it the job folder, where searches and scans write
// their files and read them back. Two runs started at once in one folder,
// or given one --outdir, thus never read or overwrite each other's files.
// The whole tree goes when the run ends, whatever its job left there.
struct RunFolders {
    std::string work, job;
    // Under $TMPDIR when it names a folder, else /tmp.
    bool make()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        std::string pattern = base + "/vxcalcXXXXXX";
        if (pattern.size() >= sizeof workdir - 16 || mkdtemp(pattern.data()) == nullptr)
            return false;
        work = pattern;
        job = work + "/job";
        return mkdir(job.c_str(), 0700) == 0;
    }
    RunFolders() = default;
    RunFolders(const RunFolders&) = delete;
    RunFolders& operator=(const RunFolders&) = delete;
    ~RunFolders()
    {
        std::error_code ec;
        if (!work.empty())
            std::filesystem::remove_all(work, ec);
    }
};

// Moves the files the job left into dir (--outdir). Each arrives whole: a
// file there of the same name is replaced in one step, so it is the one from
// before or this run's, never part of each. False (and a line on stderr)
// when one could not be moved or copied.
bool keep_job_files(const std::string& job, const std::string& dir)
{
    namespace fs = std::filesystem;
    bool ok = true;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(job, ec)) {
        if (!e.is_regular_file(ec))
            continue;
        const fs::path target = fs::path(dir) / e.path().filename();
        std::error_code moved;
        fs::rename(e.path(), target, moved);
        if (moved) {
            // Another file system: copied beside the target first.
            const fs::path temp = fs::path(dir) / ("." + e.path().filename().string() + "." +
                                                   std::to_string(static_cast<long>(getpid())) + ".tmp");
            std::error_code copied;
            fs::copy_file(e.path(), temp, fs::copy_options::overwrite_existing, copied);
            if (!copied)
                fs::rename(temp, target, copied);
            if (copied) {
                fs::remove(temp, ec);
                std::fprintf(stderr, "vxcalc: cannot keep %s: %s\n", target.c_str(), copied.message().c_str());
                ok = false;
            }
        }
    }
    if (ec) {
        std::fprintf(stderr, "vxcalc: cannot list the job's files: %s\n", ec.message().c_str());
        ok = false;
    }
    return ok;
}

// Plain-text form of a record's JSON line: the same data, one item a line.
void print_text(FILE* out, const std::string& json) { std::fprintf(out, "%s\n", json.c_str()); }

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--ff" && i + 1 < argc) {
            o.ff = ff_code(argv[++i]);
            if (o.ff == 0)
                return usage();
        } else if (a == "--record" && i + 1 < argc) {
            o.record = std::atoi(argv[++i]);
            if (o.record < 1)
                return usage();
        } else if (a == "--all") {
            o.all = true;
        } else if (a == "--params") {
            o.params = true;
        } else if (a == "--charges") {
            o.charges = true;
        } else if (a == "--gasteiger") {
            gasteiger = 1;
        } else if (a == "--energy") {
            o.energy = true;
        } else if (a == "--gradient") {
            o.gradient = true;
        } else if (a == "--minimize") {
            o.minimize = true;
        } else if (a == "--method" && i + 1 < argc) {
            o.method = std::atoi(argv[++i]);
            if (o.method < 1 || o.method > 4)
                return usage();
        } else if (a == "--pi") {
            o.pi = true;
        } else if (a == "--heat") {
            o.heat = true;
        } else if (a == "--search") {
            o.search = true;
        } else if (a == "--search-max" && i + 1 < argc) {
            o.search_max = std::atoi(argv[++i]);
        } else if (a == "--seed" && i + 1 < argc) {
            o.seed = std::atoi(argv[++i]);
        } else if (a == "--search-method" && i + 1 < argc) {
            o.search_method = std::atoi(argv[++i]);
        } else if (a == "--search-kind" && i + 1 < argc) {
            o.search_kind = argv[++i];
            if (o.search_kind != "kqfx" && o.search_kind != "dg" && o.search_kind != "fast")
                return usage();
        } else if (a == "--pause-at" && i + 1 < argc) {
            o.pause_at = std::atoi(argv[++i]);
        } else if (a == "--outdir" && i + 1 < argc) {
            o.outdir = argv[++i];
        } else if ((a == "--scan" || a == "--rot-e") && i + 1 < argc) {
            std::vector<int>& v = a == "--scan" ? o.scan : o.rot_e;
            for (const char* p = argv[++i]; *p != '\0';) {
                char* end = nullptr;
                v.push_back(static_cast<int>(std::strtol(p, &end, 10)));
                if (end == p)
                    return usage();
                p = *end == ',' ? end + 1 : end;
            }
            if (a == "--scan" ? v.size() != 7u && v.size() != 14u : v.size() != 4u)
                return usage();
        } else if (a == "--sasa") {
            o.sasa = true;
            // An optional probe radius, Angstrom (0: the van der Waals surface).
            if (i + 1 < argc) {
                char* end = nullptr;
                const double v = std::strtod(argv[i + 1], &end);
                if (end != argv[i + 1] && *end == '\0') {
                    if (!(v >= 0.0) || v > 100.0)
                        return usage();
                    o.sasa_probe = v;
                    ++i;
                }
            }
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--threads" && i + 1 < argc) {
            // Threads for the non-bonded pair sums and the mesh (1: off).
            const int n = std::atoi(argv[++i]);
            if (n < 1)
                return usage();
            set_pair_threads(n);
        } else if (a == "--listing" && i + 1 < argc) {
            o.listing = argv[++i];
        } else if (a == "--print" && i + 1 < argc) {
            const std::string level = argv[++i];
            if (level != "min" && level != "full")
                return usage();
            o.printlevel = level == "full" ? 1 : 0;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            return usage();
        }
    }
    if (o.file.empty())
        return usage();
#ifdef __GLIBC__
    // Each record's set-up makes the work arrays and its end frees them;
    // the heap keeps its top for the next record instead of giving it back
    // to the system and faulting it in again every record.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
#endif

    // The log, when --listing names a file, else nowhere; at the print level
    // of --print, as in the program: "min" (the default) lists no terms,
    // "full" every term and every pair inside the cut-offs.
    outfile = o.listing.empty() ? std::tmpfile() : std::fopen(o.listing.c_str(), "w");
    if (outfile == nullptr) {
        std::fprintf(stderr, "vxcalc: cannot write %s\n", o.listing.c_str());
        return 2;
    }
    printlevel = o.listing.empty() ? 0 : o.printlevel;
    if (!o.outdir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(o.outdir, ec)) {
            std::fprintf(stderr, "vxcalc: %s is not a folder\n", o.outdir.c_str());
            return 2;
        }
    }
    // voran.err of the set-up goes to a folder of its own; its lines come
    // back in the records' "missing".
    RunFolders folders;
    if (!folders.make()) {
        std::fprintf(stderr, "vxcalc: cannot make a work folder\n");
        return 2;
    }
    std::snprintf(workdir, sizeof workdir, "%s", folders.work.c_str());
    PendingFile::folder_is_private = true;   // made above for this run alone
    // The search's and the scan's files go to the job folder; with --outdir
    // they are moved there when the run ends.
    std::snprintf(outdir, sizeof outdir, "%s", folders.job.c_str());
    const char* data = std::getenv("VORANEX_DATA");
    std::snprintf(progdir, sizeof progdir, "%s", data != nullptr ? data : VX_DATA_DIR);
    set_image_folder();
    reset_ffchoice();

    const std::string& path = o.file;
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) {
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", path.c_str());
    } else {
        std::snprintf(indir, sizeof indir, "%s", path.substr(0, cut).c_str());
        std::snprintf(inname, sizeof inname, "%s", path.substr(cut + 1).c_str());
    }
    // The format File > Open reads the file as: its extension, and where
    // formats share one (.mol, .xyz, .out, .log, .dat) its first lines.
    const int fmt = input_format_for_file(0);

    bool field_loaded = false;
    quietly([&] {
        // Every PDB record is read under the QFX tables and its set-up loads
        // the field's file again: for a PDB file the field's file is loaded
        // first, only to know it is there, and the QFX tables last. Other
        // files keep the field loaded as the set-up loads it, so the first
        // record's set-up does not read the file a second time.
        const bool field_first = fmt == FMT_PDB && o.ff != FF_QFX;
        if (field_first) {
            load_calc_parameters(o.ff);
            field_loaded = ffchoice.ffparm == o.ff;
        }
        show_status(load_ff_params(FF_QFX));   // the QFX type table the readers need
        copy_qfx_types();
        if (!field_first) {
            if (o.ff != FF_QFX)
                load_calc_parameters(o.ff);
            field_loaded = ffchoice.ffparm == o.ff;
        }
    });
    if (!field_loaded) {
        std::fprintf(stderr, "vxcalc: no parameter file for that force field in %s\n", progdir);
        return 2;
    }
    if (fmt == 0 || !format_readable(fmt)) {
        std::fprintf(stderr, "vxcalc: %s: unknown structure format\n", path.c_str());
        return 2;
    }
    infmt = fmt;
    // The records are counted (a pass over the whole file) only when all of
    // them are wanted; a record that is not there is the reader's to report.
    int first = o.record, last = o.record;
    if (o.all) {
        check_numfile(fmt);
        first = 1;
        last = fileio.nstruct > 0 ? fileio.nstruct : 1;
    }
    // The records go to the standard output through a stream of their own;
    // what the program prints there itself goes nowhere, one redirection for
    // the whole run.
    std::fflush(stdout);
    const int records_fd = dup(1);
    FILE* records = records_fd >= 0 ? fdopen(records_fd, "w") : nullptr;
    if (records == nullptr) {
        std::fprintf(stderr, "vxcalc: cannot write the standard output\n");
        return 2;
    }
    static char records_buffer[1 << 16];   // the records in few writes
    std::setvbuf(records, records_buffer, _IOFBF, sizeof records_buffer);
    int failures = 0;
    const SdfReadSession held_input;   // an SD file is opened once for all its records
    quietly([&] {
        for (int n = first; n <= last; ++n) {
            std::string line;
            if (!run_record(o, fmt, n, line))
                ++failures;
            if (o.json)
                std::fprintf(records, "%s\n", line.c_str());
            else
                print_text(records, line);
        }
    });
    std::fclose(records);
    if (!o.outdir.empty() && !keep_job_files(folders.job, o.outdir))
        ++failures;
    return failures == 0 ? 0 : 1;
}
