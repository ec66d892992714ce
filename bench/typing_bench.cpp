// Time to type a 19,000-atom protein with hydrogens for every column: the
// typing rules (QFX, MM3, MMFF94, OPLS-UA, OPLS-AA) and the structure typer.
// The protein is built here from residue connection tables (peptide chains
// of eight residue kinds, Kekule rings, charged side chains).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/qfxtyping.h"
#include "forcefield/typing/typerules.h"
#include "model/atoms.h"
#include "forcefield/typing/makeatom.h"
#include "model/edit.h"
#include "platform/headless.h"

namespace {

// Residues as "name:element[:qfx]" atoms and "a-b" / "a=b" bonds; N, C and
// the peptide bond come from the backbone.
struct Residue {
    const char* atoms;
    const char* bonds;
};

const Residue residues[] = {
    {"N:7 H:1 CA:6 HA2:1 HA3:1 C:6 O:8", "N-H N-CA CA-HA2 CA-HA3 CA-C C=O"},
    {"N:7 H:1 CA:6 HA:1 C:6 O:8 CB:6 HB1:1 HB2:1 HB3:1", "N-H N-CA CA-HA CA-C C=O CA-CB CB-HB1 CB-HB2 CB-HB3"},
    {"N:7 H:1 CA:6 HA:1 C:6 O:8 CB:6 HB2:1 HB3:1 OG:8 HG:1", "N-H N-CA CA-HA CA-C C=O CA-CB CB-HB2 CB-HB3 CB-OG OG-HG"},
    {"N:7 H:1 CA:6 HA:1 C:6 O:8 CB:6 HB2:1 HB3:1 CG:6 CD1:6 CD2:6 CE1:6 CE2:6 CZ:6 HD1:1 HD2:1 HE1:1 HE2:1 HZ:1",
     "N-H N-CA CA-HA CA-C C=O CA-CB CB-HB2 CB-HB3 CB-CG CG=CD1 CD1-CE1 CE1=CZ CZ-CE2 CE2=CD2 CD2-CG CD1-HD1 "
     "CD2-HD2 CE1-HE1 CE2-HE2 CZ-HZ"},
    {"N:7 H:1 CA:6 HA:1 C:6 O:8 CB:6 HB2:1 HB3:1 CG:6 HG2:1 HG3:1 CD:6 HD2:1 HD3:1 CE:6 HE2:1 HE3:1 NZ:7:41 HZ1:1 "
     "HZ2:1 HZ3:1",
     "N-H N-CA CA-HA CA-C C=O CA-CB CB-HB2 CB-HB3 CB-CG CG-HG2 CG-HG3 CG-CD CD-HD2 CD-HD3 CD-CE CE-HE2 CE-HE3 "
     "CE-NZ NZ-HZ1 NZ-HZ2 NZ-HZ3"},
    {"N:7 H:1 CA:6 HA:1 C:6 O:8 CB:6 HB2:1 HB3:1 CG:6 OD1:8 OD2:8:42",
     "N-H N-CA CA-HA CA-C C=O CA-CB CB-HB2 CB-HB3 CB-CG CG=OD1 CG-OD2"},
    {"N:7 H:1 CA:6 HA:1 C:6 O:8 CB:6 HB2:1 HB3:1 CG:6 ND1:7 HD1:1 CE1:6 HE1:1 NE2:7 CD2:6 HD2:1",
     "N-H N-CA CA-HA CA-C C=O CA-CB CB-HB2 CB-HB3 CB-CG CG-ND1 ND1-HD1 ND1-CE1 CE1-HE1 CE1=NE2 NE2-CD2 CD2=CG "
     "CD2-HD2"},
    {"N:7 H:1 CA:6 HA:1 C:6 O:8 CB:6 HB2:1 HB3:1 CG:6 CD1:6 HD1:1 NE1:7 HE1:1 CE2:6 CD2:6 CE3:6 HE3:1 CZ3:6 HZ3:1 "
     "CH2:6 HH2:1 CZ2:6 HZ2:1",
     "N-H N-CA CA-HA CA-C C=O CA-CB CB-HB2 CB-HB3 CB-CG CG=CD1 CD1-HD1 CD1-NE1 NE1-HE1 NE1-CE2 CE2-CD2 CD2-CG "
     "CD2=CE3 CE3-HE3 CE3-CZ3 CZ3-HZ3 CZ3=CH2 CH2-HH2 CH2-CZ2 CZ2-HZ2 CZ2=CE2"},
};

int element_qfx(int atnum)
{
    switch (atnum) {
    case 1: return 5;
    case 6: return 1;
    case 7: return 8;
    case 8: return 6;
    default: return 0;
    }
}

int add_atom(int atnum, int qfx)
{
    int i = ++natom;
    clear_atom_record(i);
    atoms[i].atnum = atnum;
    fill_types_from_qfx(i, qfx != 0 ? qfx : element_qfx(atnum));
    return i;
}

void add_bond(int a, int b, int order)
{
    auto slot = [](int x, int y, int o) {
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[x].iat[k] == 0) {
                atoms[x].iat[k] = y, atoms[x].bo[k] = o;
                return;
            }
    };
    slot(a, b, order);
    slot(b, a, order);
}

// Appends one residue; returns its N and C through the arguments.
void add_residue(const Residue& r, int* n_atom, int* c_atom)
{
    std::map<std::string, int> index;
    std::istringstream as(r.atoms);
    std::string tok;
    while (as >> tok) {
        size_t c1 = tok.find(':'), c2 = tok.find(':', c1 + 1);
        int atnum = std::stoi(tok.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
        int qfx = c2 == std::string::npos ? 0 : std::stoi(tok.substr(c2 + 1));
        index[tok.substr(0, c1)] = add_atom(atnum, qfx);
    }
    std::istringstream bs(r.bonds);
    while (bs >> tok) {
        size_t p = tok.find_first_of("-=");
        add_bond(index.at(tok.substr(0, p)), index.at(tok.substr(p + 1)), tok[p] == '=' ? 2 : 1);
    }
    *n_atom = index.at("N");
    *c_atom = index.at("C");
}

// Peptide chains of up to 150 residues until the table holds about n atoms.
void build_protein(int n)
{
    empty_structure_tables();
    int k = 0;
    while (natom < n - 30) {
        int prev_c = 0;
        for (int r = 0; r < 150 && natom < n - 30; ++r, ++k) {
            int na = 0, ca = 0;
            add_residue(residues[(k * 5 + k / 8) % 8], &na, &ca);
            if (prev_c != 0)
                add_bond(prev_c, na, 1);
            prev_c = ca;
        }
    }
}

void prepare(int n, int ff)
{
    headless::clear();
    clear_parameters();
    ffchoice.ffparm = ff;
    build_protein(n);
}

// The built protein as text for tests/tools/rdkit_speed.py: "A atnum charge"
// per atom and "B i j order" per bond (N+ and O- of the side chains charged).
void dump_protein(const char* path)
{
    FILE* f = std::fopen(path, "w");
    if (f == nullptr)
        return;
    for (int i = 1; i <= natom; ++i)
        std::fprintf(f, "A %d %d\n", atoms[i].atnum,
                     atoms[i].type_qfx == 41 ? 1 : atoms[i].type_qfx == 42 ? -1 : 0);
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] > i)
                std::fprintf(f, "B %d %d %d\n", i, atoms[i].iat[k], atoms[i].bo[k]);
    std::fclose(f);
}

void BM_TypingRulesProtein(benchmark::State& state)
{
    prepare(static_cast<int>(state.range(0)), FF_MMFF94);
    if (const char* dump = std::getenv("VX_BENCH_DUMP"))
        dump_protein(dump);
    for (auto _ : state) {
        apply_typing_rules();
        benchmark::DoNotOptimize(atoms[1].type_mmff);
    }
    state.counters["atoms"] = natom;
    empty_structure_tables();
}
BENCHMARK(BM_TypingRulesProtein)->Arg(19000)->Unit(benchmark::kMillisecond);

void BM_StructureTyperProtein(benchmark::State& state)
{
    prepare(static_cast<int>(state.range(0)), FF_OPLSUA);
    for (auto _ : state) {
        type_qfx_atoms();
        benchmark::DoNotOptimize(atoms[1].type_oplsua);
    }
    state.counters["atoms"] = natom;
    empty_structure_tables();
}
BENCHMARK(BM_StructureTyperProtein)->Arg(19000)->Unit(benchmark::kMillisecond);

} // namespace
