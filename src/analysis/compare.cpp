// Comparison of two substructures: pairing, centring, superposition and the
// pair distances; moments of inertia and dipoles in principal frames.
// Reads and writes atoms (x, y, z), selected; reads substr.
#include "analysis/compare.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/moments.h"
#include "analysis/superimpose.h"
#include "base/numarray.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

// Pairs the atoms of two structures, moves the coordinates in atoms so the two can be compared,
// and turns the outcome into text. A calculation rebuilds cmppairs, fills one column per
// structure, then centres both sets and either superimposes them or leaves them in principal
// frames. The text and print functions both go through compare_result_lines, which measures from
// the current coordinates, so they describe the last calculation only while cmpmode, the pair
// table and atoms stay as it left them.
int cmpmode = CMP_MODE_HEAVY;
int cmpsub1 = 0;
int cmpsub2 = 0;
// Rows count from 1; column 0 holds an atom number of the first structure, column 1 one of the
// second, and 0 marks an empty cell.
int** cmppairs = nullptr;
int cmppairs_rows = 0;
int ncmppairs = 0;
CompareState cmpstate{};

namespace {

// Membership is one bit per structure, so slot 2 tests mask 4 and an atom may belong to several
// structures at once. The range test comes first to keep the shift valid.
bool in_sub(int i, int s) { return s >= 0 && s < MAXSUBSTR && (atoms[i].substr & (1u << s)) != 0; }

// Hydrogens and lone pairs are not heavy atoms.
bool heavy(int i)
{
    switch (atoms[i].type_qfx) {
    case 5: case 20: case 21: case 23: case 24: case 28: return false;
    default: return true;
    }
}

void fresh_pairs()
{
    // The old table has to go before cmppairs_rows changes, because that value is the bound it is
    // freed with.
    compare_discard_pairs();
    // One row more than there are atoms, so row 1 exists even when natom is 0 and
    // compare_calculate can test it.
    cmppairs_rows = natom + 1;
    cmppairs = alloc_imat(0, cmppairs_rows, 0, 2);
    for (int k = 0; k <= cmppairs_rows; ++k)
        cmppairs[k][0] = cmppairs[k][1] = cmppairs[k][2] = 0;
}

// Atom numbers separated by blanks or commas, each within lo..hi, at most
// 30; false with the message for a number out of range.
bool parse_list(const char* text, int lo, int hi, std::vector<int>& out, std::string& why)
{
    out.clear();
    char buf[255];
    // Works on a copy because strtok writes into its input; text beyond 254 characters is cut off.
    std::snprintf(buf, sizeof buf, "%s", text ? text : "");
    for (char* tok = std::strtok(buf, " ,\t"); tok != nullptr; tok = std::strtok(nullptr, " ,\t")) {
        // A token that is not a number becomes 0, which a lower bound of 1 rejects.
        const int a = std::atoi(tok);
        if (a < lo || a > hi) {
            char m[80];
            std::snprintf(m, sizeof m, "Compare Atom %d out of range", a);
            why = m;
            return false;
        }
        // Numbers past the limit are still range-checked but then dropped without a message.
        if (static_cast<int>(out.size()) < CMP_LIST_MAX)
            out.push_back(a);
    }
    return true;
}

// Moments (inertia) or dipole components of the atoms of one column,
// turning them into the set's principal frame.
void principal_of(int col, int count, bool dipole, double out[3][2])
{
    if (count <= 0)
        return;
    // The coordinates go through a scratch matrix whose row k matches row k of cmppairs, so the
    // results can be written back to the same atoms.
    double** xyz = alloc_dmat(1, count + 1, 0, 3);
    for (int k = 1; k <= count; ++k) {
        const Atom& a = atoms[cmppairs[k][col]];
        xyz[k][0] = a.x;
        xyz[k][1] = a.y;
        xyz[k][2] = a.z;
    }
    double v[3];
    if (dipole)
        principal_frame(count, col, cmppairs, xyz, &v[0], &v[1], &v[2]);
    else
        inertia_tensor(count, col, cmppairs, xyz, &v[0], &v[1], &v[2]);
    for (int k = 1; k <= count; ++k) {
        Atom& a = atoms[cmppairs[k][col]];
        a.x = xyz[k][0];
        a.y = xyz[k][1];
        a.z = xyz[k][2];
    }
    // Each call fills only its own column, so the two calls together give the values of both
    // structures side by side.
    for (int c = 0; c < 3; ++c)
        out[c][col] = v[c];
    free_dmat(xyz, 1, count + 1, 0, 3);
}

// Valid only for rows 1 to ncmppairs, where both cells hold an atom number.
float pair_distance(int k)
{
    const Atom& a = atoms[cmppairs[k][0]];
    const Atom& b = atoms[cmppairs[k][1]];
    const float dx = static_cast<float>(a.x) - static_cast<float>(b.x);
    const float dy = static_cast<float>(a.y) - static_cast<float>(b.y);
    const float dz = static_cast<float>(a.z) - static_cast<float>(b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

void compare_discard_pairs()
{
    // The bounds must equal those used in fresh_pairs. Clearing the pointer and both counts makes
    // a second call harmless.
    if (cmppairs != nullptr)
        free_imat(cmppairs, 0, cmppairs_rows, 0, 2);
    cmppairs = nullptr;
    cmppairs_rows = 0;
    ncmppairs = 0;
}

void reset_compare_state()
{
    compare_discard_pairs();
    cmpmode = CMP_MODE_HEAVY;
    cmpsub1 = cmpsub2 = 0;
    cmpstate = CompareState{};
}

// Finds the atom numbers that may be typed for each structure. With atoms 1-10 in cmpsub1 and
// 11-18 in cmpsub2 it gives range1_hi 10, range2_lo 11 and range2_hi 18. With fewer than two
// structures in use, the first range covers all atoms and the second stays 0.
void compare_set_ranges()
{
    cmpstate.range1_hi = 0;
    cmpstate.range2_lo = cmpstate.range2_hi = 0;
    int used = 0;
    for (int s = 0; s < MAXSUBSTR; ++s)
        used += substr.used[s] != 0;
    if (used < 2) {
        cmpstate.range1_hi = natom;
        return;
    }
    for (int i = 1; i <= natom; ++i) {
        if (in_sub(i, cmpsub1))
            cmpstate.range1_hi = i;
        if (in_sub(i, cmpsub2)) {
            if (cmpstate.range2_lo == 0)
                cmpstate.range2_lo = i;
            cmpstate.range2_hi = i;
        }
    }
}

// Takes the two lowest slots in use; a missing one falls back to 0, so with a single structure in
// slot 0 both point to it.
void compare_choose_structures()
{
    int first = -1, second = -1;
    for (int s = 0; s < MAXSUBSTR; ++s) {
        if (!substr.used[s])
            continue;
        if (first < 0)
            first = s;
        else if (second < 0)
            second = s;
    }
    cmpsub1 = first < 0 ? 0 : first;
    cmpsub2 = second < 0 ? 0 : second;
    compare_set_ranges();
}

// Returns an empty string on success, otherwise the message. The failing returns all come before
// any coordinate is changed and leave ncmppairs at 0.
std::string compare_calculate(const char* text1, const char* text2)
{
    ncmppairs = 0;
    if (cmpmode < CMP_MODE_ALL || cmpmode > CMP_MODE_DIPOLE)
        cmpmode = CMP_MODE_HEAVY;
    fresh_pairs();
    cmpsub2 = 0;
    // Picks the highest used slot other than cmpsub1: with slots 0, 2 and 3 in use and cmpsub1 at
    // 0, this gives 3. If none is found, cmpsub2 stays 0.
    for (int s = MAXSUBSTR - 1; s >= 1; --s)
        if (substr.used[s] && s != cmpsub1) {
            cmpsub2 = s;
            break;
        }
    const int rows = natom;
    int n1 = 0, n2 = 0;
    switch (cmpmode) {
    case CMP_MODE_ALL:
    case CMP_MODE_HEAVY:
    case CMP_MODE_INERTIA:
    case CMP_MODE_DIPOLE:
        // The columns fill independently in atom order, so the nth qualifying atom of one
        // structure is paired with the nth of the other.
        for (int i = 1; i <= natom; ++i) {
            if (cmpmode == CMP_MODE_HEAVY && !heavy(i))
                continue;
            if (in_sub(i, cmpsub1) && n1 < rows)
                cmppairs[++n1][0] = i;
            if (in_sub(i, cmpsub2) && n2 < rows)
                cmppairs[++n2][1] = i;
        }
        break;
    case CMP_MODE_SELECTED: {
        for (int i = 0; i < MAXATOM; ++i)
            selected[i] = 0;
        std::vector<int> l1, l2;
        std::string why;
        if (!parse_list(text1, 1, cmpstate.range1_hi, l1, why) ||
            !parse_list(text2, cmpstate.range2_lo, cmpstate.range2_hi, l2, why))
            return why;
        if (l1.empty() || l2.empty())
            return "No atoms selected for comparison";
        const int a = static_cast<int>(l1.size()), b = static_cast<int>(l2.size());
        for (int k = 0; k < a && k + 1 <= rows; ++k) {
            cmppairs[k + 1][0] = l1[k];
            selected[k + 1] = l1[k];
        }
        for (int k = 0; k < b && k + 1 <= rows; ++k) {
            cmppairs[k + 1][1] = l2[k];
            // Leaves one zero between the lists: three atoms in the first fill selected[1] to
            // selected[3], selected[4] stays 0 and the second starts at selected[5].
            if (a + 2 + k < MAXATOM)
                selected[a + 2 + k] = l2[k];
        }
        break;
    }
    default: break;
    }
    // Both columns fill from row 1 without gaps, so this test ensures at least one complete pair
    // and keeps the divisions by ncmppairs below from dividing by zero.
    if (cmppairs[1][0] == 0 || cmppairs[1][1] == 0)
        return "No atoms selected for comparison";
    if (cmpmode == CMP_MODE_INERTIA || cmpmode == CMP_MODE_DIPOLE) {
        principal_of(0, n1, cmpmode == CMP_MODE_DIPOLE, cmpmode == CMP_MODE_DIPOLE ? cmpstate.dipoles : cmpstate.moments);
        principal_of(1, n2, cmpmode == CMP_MODE_DIPOLE, cmpmode == CMP_MODE_DIPOLE ? cmpstate.dipoles : cmpstate.moments);
    }
    // Surplus atoms of the longer column are not counted: 5 against 3 atoms gives 3 pairs, in rows
    // 1 to 3.
    for (int k = 1; k <= rows; ++k)
        if (cmppairs[k][0] != 0 && cmppairs[k][1] != 0)
            ++ncmppairs;
    // Both sets to the centre of their paired atoms (single-precision sums).
    float c1[3] = {0, 0, 0}, c2[3] = {0, 0, 0};
    for (int k = 1; k <= ncmppairs; ++k) {
        const Atom& a = atoms[cmppairs[k][0]];
        const Atom& b = atoms[cmppairs[k][1]];
        c1[0] += static_cast<float>(a.x), c1[1] += static_cast<float>(a.y), c1[2] += static_cast<float>(a.z);
        c2[0] += static_cast<float>(b.x), c2[1] += static_cast<float>(b.y), c2[2] += static_cast<float>(b.z);
    }
    for (int c = 0; c < 3; ++c) {
        c1[c] /= static_cast<float>(ncmppairs);
        c2[c] /= static_cast<float>(ncmppairs);
    }
    // Every atom moves, paired or not. Those only in cmpsub2 shift by the second centre; all
    // others, including atoms in both structures or in neither, shift by the first.
    for (int i = 1; i <= natom; ++i) {
        Atom& a = atoms[i];
        if (in_sub(i, cmpsub2) && !in_sub(i, cmpsub1)) {
            a.x -= c2[0], a.y -= c2[1], a.z -= c2[2];
        } else {
            a.x -= c1[0], a.y -= c1[1], a.z -= c1[2];
        }
    }
    if (cmpmode <= CMP_MODE_SELECTED)
        superimpose_structures(cmpsub2, ncmppairs, cmppairs);
    return "";
}

// The averages are written only in the pair modes, and either pointer may be null. Distances 3 and
// 4 give an average of 3.5 and an RMS of sqrt(12.5), about 3.536.
std::vector<std::string> compare_result_lines(double* ave, double* rms)
{
    std::vector<std::string> out;
    char line[120];
    if (cmpmode == CMP_MODE_INERTIA || cmpmode == CMP_MODE_DIPOLE) {
        const bool dip = cmpmode == CMP_MODE_DIPOLE;
        const double(*v)[2] = dip ? cmpstate.dipoles : cmpstate.moments;
        static const char* const names[2][3] = {{"Ix", "Iy", "Iz"}, {"Dx", "Dy", "Dz"}};
        for (int c = 0; c < 3; ++c) {
            std::snprintf(line, sizeof line, "%s %f  %f", names[dip][c], v[c][0], v[c][1]);
            out.push_back(line);
        }
        return out;
    }
    double sum = 0.0, sum2 = 0.0;
    for (int k = 1; k <= ncmppairs && cmppairs != nullptr; ++k) {
        const float d = pair_distance(k);
        std::snprintf(line, sizeof line, "%-ld - %-ld   %-8.3f", static_cast<long>(cmppairs[k][0]),
                      static_cast<long>(cmppairs[k][1]), d);
        out.push_back(line);
        sum += d;
        sum2 += static_cast<double>(d) * d;
    }
    if (ave)
        *ave = ncmppairs > 0 ? sum / ncmppairs : 0.0;
    if (rms)
        *rms = ncmppairs > 0 ? std::sqrt(sum2 / ncmppairs) : 0.0;
    return out;
}

std::vector<CompareTextLine> compare_text()
{
    std::vector<CompareTextLine> out;
    double ave = 0.0, rms = 0.0;
    const std::vector<std::string> lines = compare_result_lines(&ave, &rms);
    out.push_back({1, "Results from Compare"});
    if (cmpmode == CMP_MODE_INERTIA || cmpmode == CMP_MODE_DIPOLE) {
        out.push_back({2, "Str 1    Str  2"});
        for (int k = 0; k < static_cast<int>(lines.size()); ++k)
            out.push_back({3 + k, lines[k]});
        return out;
    }
    out.push_back({3, "At1 At2  Dist"});
    int number = 4;
    for (const std::string& l : lines)
        out.push_back({number++, l});
    char text[64];
    std::snprintf(text, sizeof text, "Ave dev = %-8.3f", ave);
    out.push_back({number - 1 + 5, text});
    std::snprintf(text, sizeof text, "RMS dev = %-8.3f", rms);
    out.push_back({number - 1 + 6, text});
    return out;
}

// Positions run downwards in y. From y 700 with step 10, two pairs land at 700 and 690, the
// average at 650 and the RMS at 640.
std::vector<ComparePrintLine> compare_print_lines(int y, int step)
{
    std::vector<ComparePrintLine> out;
    double ave = 0.0, rms = 0.0;
    for (const std::string& l : compare_result_lines(&ave, &rms)) {
        out.push_back({y, l});
        y -= step;
    }
    if (cmpmode == CMP_MODE_INERTIA || cmpmode == CMP_MODE_DIPOLE)
        return out;
    // y is now one step below the last pair line.
    char text[64];
    std::snprintf(text, sizeof text, "Ave dev = %-8.3f", ave);
    out.push_back({y - 3 * step, text});
    std::snprintf(text, sizeof text, "RMS dev = %-8.3f", rms);
    out.push_back({y - 4 * step, text});
    return out;
}

std::string compare_update_list(int which)
{
    int* list = which == 1 ? cmpstate.list1 : cmpstate.list2;
    int& n = which == 1 ? cmpstate.nlist1 : cmpstate.nlist2;
    const int sub = which == 1 ? cmpsub1 : cmpsub2;
    n = 0;
    std::string text;
    // Scans on past zeros instead of stopping, since selected can hold a gap between two lists;
    // entries outside the chosen structure are skipped.
    for (int k = 1; k <= natom && n < CMP_LIST_MAX; ++k) {
        const int a = selected[k];
        if (a < 1 || a > natom || !in_sub(a, sub))
            continue;
        list[n++] = a;
        text += std::to_string(a) + " ";
    }
    return text;
}

// Only the count is reset; the old entries remain in the array, so readers must go by nlist1 and
// nlist2.
void compare_clear_list(int which)
{
    if (which == 1)
        cmpstate.nlist1 = 0;
    else
        cmpstate.nlist2 = 0;
}
