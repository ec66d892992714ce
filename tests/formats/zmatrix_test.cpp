// Z-matrix conversion: the order and references of the lines, the written
// text, and Cartesian -> Z-matrix -> Cartesian keeping every interatomic
// distance (within 1e-4 A) on the 40 molecules of the format tests and a
// protein fragment, by numbering and by a walk from three picked atoms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/format_test_util.h"
#include "formats/pdb.h"
#include "formats/sdf.h"
#include "formats/zmatrix.h"
#include "forcefield/typing/makeatom.h"
#include "model/atoms.h"
#include "model/edit.h"

using namespace fmttest;

namespace {

class Zmat : public FormatTest {};

std::string zmatrix_text(const ZmatLayers* layers = nullptr)
{
    // A temporary file rather than a memory stream, which Windows lacks.
    FILE* f = std::tmpfile();
    if (f == nullptr)
        return {};
    write_zmatrix(f, layers);
    std::rewind(f);
    std::string s;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        s.append(chunk, got);
    std::fclose(f);
    return s;
}

// Reads the written text back: element lines, then the variables; fills the
// arrays of zmat_to_cart in line order.
struct Parsed {
    int n = 0;
    std::vector<float> r, a, d;
    std::vector<int> na, nb, nc;
};

Parsed parse(const std::string& text)
{
    Parsed p;
    std::istringstream in(text);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    std::map<std::string, float> vars;
    bool in_vars = false;
    while (std::getline(in, line)) {
        if (line.find("Variables:") != std::string::npos) {
            in_vars = true;
            continue;
        }
        std::string t;
        for (char c : line)
            if (c != ' ')
                t += c;
        if (t.empty())
            continue;
        if (in_vars) {
            size_t eq = t.find('=');
            vars[t.substr(0, eq)] = std::stof(t.substr(eq + 1));
            continue;
        }
        std::vector<std::string> cells;
        std::stringstream ss(t);
        std::string cell;
        while (std::getline(ss, cell, ','))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    p.n = static_cast<int>(rows.size());
    const size_t m = std::max<size_t>(rows.size(), 2);
    p.r.assign(m, 0);
    p.a.assign(m, 0);
    p.d.assign(m, 0);
    p.na.assign(m, 0);
    p.nb.assign(m, 0);
    p.nc.assign(m, 0);
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto& c = rows[k];
        if (c.size() >= 3) {
            p.na[k] = std::stoi(c[1]);
            p.r[k] = vars.at(c[2]);
        }
        if (c.size() >= 5) {
            p.nb[k] = std::stoi(c[3]);
            p.a[k] = vars.at(c[4]);
        }
        if (c.size() >= 7) {
            p.nc[k] = std::stoi(c[5]);
            p.d[k] = vars.at(c[6]);
        }
    }
    return p;
}

// Largest change of any interatomic distance after the written Z-matrix is
// turned back into Cartesian coordinates.
double round_trip_error()
{
    std::vector<ZmatLine> lines;
    build_zmatrix(lines);
    Parsed p = parse(zmatrix_text());
    EXPECT_EQ(p.n, natom);
    const size_t m = std::max<size_t>(static_cast<size_t>(p.n), 2);
    std::vector<float> x(m), y(m), z(m);
    zmat_to_cart(p.n, p.r.data(), p.a.data(), p.d.data(), p.na.data(), p.nb.data(), p.nc.data(), x.data(), y.data(),
                 z.data());
    double worst = 0;
    for (int i = 0; i < p.n; ++i)
        for (int j = i + 1; j < p.n; ++j) {
            const Atom& A = atoms[lines[i].atom];
            const Atom& B = atoms[lines[j].atom];
            const double d0 = std::sqrt((A.x - B.x) * (A.x - B.x) + (A.y - B.y) * (A.y - B.y) + (A.z - B.z) * (A.z - B.z));
            const double d1 = std::sqrt(double(x[i] - x[j]) * (x[i] - x[j]) + double(y[i] - y[j]) * (y[i] - y[j]) +
                                        double(z[i] - z[j]) * (z[i] - z[j]));
            worst = std::max(worst, std::fabs(d1 - d0));
        }
    return worst;
}

TEST_F(Zmat, RoundTripKeepsEveryDistance)
{
    double worst_numbered = 0, worst_walked = 0;
    int molecules = 0;
    for (const auto& [stem, count] : {std::pair<const char*, int>{"mmff_subset", 37}, {"ligands", 3}})
        for (int r = 1; r <= count; ++r) {
            empty_structure_tables();
            set_input(data_path(std::string(stem) + ".sdf"));
            ASSERT_EQ(read_sdf(r, 0), 1);
            worst_numbered = std::max(worst_numbered, round_trip_error());
            // Three picked atoms: the middle of the molecule and two neighbours.
            const int c = natom / 2 + 1;
            int n1 = atoms[c].iat[0], n2 = atoms[n1].iat[0] == c ? atoms[n1].iat[1] : atoms[n1].iat[0];
            if (n1 != 0 && n2 != 0 && n2 != c) {
                selected[1] = n2;
                selected[2] = n1;
                selected[3] = c;
                worst_walked = std::max(worst_walked, round_trip_error());
                selected[1] = selected[2] = selected[3] = 0;
            }
            ++molecules;
        }
    std::printf("Z-matrix round trip over %d molecules: largest distance change %.2e A (numbering), %.2e A (walk)\n",
                molecules, worst_numbered, worst_walked);
    EXPECT_LT(worst_numbered, 1e-4);
    EXPECT_LT(worst_walked, 1e-4);
    EXPECT_EQ(headless::count("error"), 0);
}

TEST_F(Zmat, RoundTripOfAProteinFragment)
{
    empty_structure_tables();
    set_input(data_path("protein.pdb"));
    ASSERT_EQ(read_pdb(1, 0), 1);
    ASSERT_GT(natom, 500);
    const double worst = round_trip_error();
    std::printf("Z-matrix round trip of protein.pdb (%d atoms): largest distance change %.2e A\n", natom, worst);
    EXPECT_LT(worst, 1e-4);
}

// Ethane C1 C2 H3..H8 with H3 on C1: line 3 is bonded to line 1, its angle to line 2.
TEST_F(Zmat, EthaneLinesFollowTheNumbering)
{
    const double p[8][3] = {{0, 0, 0},           {1.54, 0, 0},         {-0.36, 1.03, 0},     {-0.36, -0.51, 0.89},
                            {-0.36, -0.51, -0.89}, {1.90, -1.03, 0},   {1.90, 0.51, 0.89},   {1.90, 0.51, -0.89}};
    for (int i = 0; i < 8; ++i)
        makeatom(0, p[i][0], p[i][1], p[i][2], i < 2 ? "C" : "H");
    make_bond(1, 2, 1);
    for (int h = 3; h <= 5; ++h)
        make_bond(1, h, 1);
    for (int h = 6; h <= 8; ++h)
        make_bond(2, h, 1);
    const std::string text = zmatrix_text();
    EXPECT_EQ(text.substr(0, text.find("  Variables:")),
              " C \n C,1,R2 \n H,1,R3,2,A3  \n H,1,R4,2,A4,3,D4 \n H,1,R5,2,A5,3,D5 \n H,2,R6,1,A6,3,D6 \n"
              " H,2,R7,1,A7,3,D7 \n H,2,R8,1,A8,3,D8 \n");
    EXPECT_NE(text.find("  Variables:\n R2=1.540000 \n"), std::string::npos) << text;
    EXPECT_NE(text.find(" A3="), std::string::npos);
    EXPECT_NE(text.find(" D4="), std::string::npos);
    EXPECT_EQ(text.find(" D3="), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), " \n");
    // Picked atoms 5, 2, 7 lead, and references are line numbers.
    selected[1] = 5;
    selected[2] = 2;
    selected[3] = 7;
    const std::string walked = zmatrix_text();
    EXPECT_EQ(walked.substr(0, walked.find(" C,")), " H \n");
    EXPECT_NE(walked.find(" C,1,R2 \n H,2,R3,1,A3  \n"), std::string::npos) << walked;
    selected[1] = selected[2] = selected[3] = 0;
    // ONIOM letters: walk lines " 0 H"; lines after the walk plain " L".
    std::vector<int> layer(9, 1);
    layer[6] = 3;
    ZmatLayers lay{&layer, false};
    const std::string oniom = zmatrix_text(&lay);
    EXPECT_NE(oniom.find(",D6 0 L \n"), std::string::npos) << oniom;
    EXPECT_NE(oniom.find(",D4 0 H \n"), std::string::npos) << oniom;
}

TEST_F(Zmat, StraightAnglesAndMirrorDihedrals)
{
    // Lines: 0 origin, 1 on x, 2 bonded to 1 at 90 degrees, 3 bonded to 2.
    float r[5] = {0, 1.0f, 1.0f, 1.5f, 1.5f}, a[5] = {0, 0, 90, 180, 0}, d[5] = {0, 0, 0, 60, 0};
    int na[5] = {0, 1, 2, 3, 3}, nb[5] = {0, 0, 1, 2, 2}, nc[5] = {0, 0, 0, 1, 1};
    float x[5], y[5], z[5];
    zmat_to_cart(5, r, a, d, na, nb, nc, x, y, z);
    // 180 degrees: beyond line 3 (position 2), away from position 1, on their line.
    EXPECT_NEAR(x[3], x[2] + (x[2] - x[1]) * 1.5f, 1e-6);
    EXPECT_NEAR(y[3], y[2] + (y[2] - y[1]) * 1.5f, 1e-6);
    // 0 degrees: toward position 1.
    EXPECT_NEAR(x[4], x[2] + (x[1] - x[2]) * 1.5f, 1e-6);
    EXPECT_NEAR(y[4], y[2] + (y[1] - y[2]) * 1.5f, 1e-6);
    // +60 and -60 are mirror images through the plane of the first three.
    float r2[4] = {0, 1.0f, 1.2f, 1.1f}, a2[4] = {0, 0, 110, 109}, dp[4] = {0, 0, 0, 60}, dm[4] = {0, 0, 0, -60};
    int na2[4] = {0, 1, 2, 3}, nb2[4] = {0, 0, 1, 2}, nc2[4] = {0, 0, 0, 1};
    float xp[4], yp[4], zp[4], xm[4], ym[4], zm[4];
    zmat_to_cart(4, r2, a2, dp, na2, nb2, nc2, xp, yp, zp);
    zmat_to_cart(4, r2, a2, dm, na2, nb2, nc2, xm, ym, zm);
    EXPECT_NEAR(xp[3], xm[3], 1e-6);
    EXPECT_NEAR(yp[3], ym[3], 1e-6);
    EXPECT_NEAR(zp[3], -zm[3], 1e-6);
    EXPECT_GT(std::fabs(zp[3]), 0.5f);
    // The torsion comes back with the sign of dihedral_angle's convention.
    empty_structure_tables();
    for (int i = 0; i < 4; ++i)
        makeatom(0, xp[i], yp[i], zp[i], "C");
    make_bond(1, 2, 1);
    make_bond(2, 3, 1);
    make_bond(3, 4, 1);
    std::vector<ZmatLine> lines;
    build_zmatrix(lines);
    EXPECT_NEAR(lines[3].d, 60.0, 1e-4);
    // One line: position 0 only; the slot after it is not the converter's.
    float one_x[2] = {9, 9}, one_y[2] = {9, 9}, one_z[2] = {9, 9};
    zmat_to_cart(1, r, a, d, na, nb, nc, one_x, one_y, one_z);
    EXPECT_EQ(one_x[0], 0.0f);
    EXPECT_EQ(one_x[1], 9.0f);
}

} // namespace
