// Solvent library reader and the solvent box filler.
#include "build/solvent.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/fileio.h"
#include "base/filestate.h"
#include "base/log.h"
#include "calc/setup.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/makeatom.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "model/renumber.h"
#include "ui/msgbox.h"

namespace {

// Grams per cubic centimetre of one g/mol in one cubic Angstrom, as the box
// edges of the periodic box dialogs use it.
constexpr double kDensityUnit = 1.6611295681063124;
constexpr double kPi = 3.14159265358979323846;
// Random orientations tried at one candidate centre before it is given up.
constexpr int kDraws = 60;

// One word or number of a record line. The number flag lets the reader tell an item letter from
// the values that follow it.
struct Token {
    std::string text;   // words upper-cased
    bool number;
};

// Words and numbers of a line; a number is a token that strtod reads whole.
std::vector<Token> tokens_of(const std::string& line)
{
    std::vector<Token> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        char* end = nullptr;
        std::strtod(w.c_str(), &end);
        const bool num = end != w.c_str() && *end == '\0';
        // Only words are upper-cased, so keywords match in either case while a number keeps the
        // text that whole_int and atof parse again.
        if (!num)
            for (char& c : w)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.push_back(Token{w, num});
    }
    return out;
}

// A line shorter than four characters compares unequal, so blank lines need no test of their own.
// The match is case-sensitive, unlike that of the keywords inside a record.
bool starts_record(const std::string& line) { return line.compare(0, 4, "{VRX") == 0; }

// Stricter than the number flag: "2.0" is a number to strtod, but strtol stops at the point and
// the token is refused. The limit of a million either way makes the cast to int exact, and *v
// stays untouched on failure.
bool whole_int(const Token& t, int* v)
{
    if (!t.number)
        return false;
    char* end = nullptr;
    const long x = std::strtol(t.text.c_str(), &end, 10);
    if (*end != '\0' || x < -1000000 || x > 1000000)
        return false;
    *v = static_cast<int>(x);
    return true;
}

// Returns 0 so that the reader can report, clear and leave in one statement. Resetting the
// template means that a refused record never leaves half its atoms with the caller.
int refuse(SolvTemplate* t, std::string* err, const std::string& why)
{
    if (err != nullptr)
        *err = why;
    *t = SolvTemplate{};
    return 0;
}

// Average mass of the element of atomic number z; 0 for none (lone pairs).
double mass_of_element(int z) { return z > 0 ? element_mass(z - 1) : 0.0; }

// Average mass of the element of a type of family f; 0 when unknown.
double type_mass(int type, int family)
{
    if (type <= 0 || type >= MAXPRMTYPE)
        return 0.0;
    int atnum = 0;
    // QFX types have a table of their own. For any other family atomprm answers only while it is
    // the force field in use; otherwise atnum stays 0, the mass comes out 0 and centre_template
    // refuses the solvent.
    if (family == FF_QFX)
        atnum = qfxtypes[static_cast<std::size_t>(type)].atnum;
    else if (family == ffchoice.ffparm)
        atnum = atomprm[static_cast<std::size_t>(type)].atnum;
    return mass_of_element(atnum);
}

// Partners are numbered from 1, so 0 marks a free slot. False means that all MAXIAT slots are
// taken.
bool add_slot(SolvAtom& a, int partner, int order)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (a.iat[s] == 0) {
            a.iat[s] = partner;
            a.bo[s] = order;
            return true;
        }
    return false;
}

// Rotation of v about x by a1, then y by a2, then z by a3 (radians).
void turn(double v[3], double a1, double a2, double a3)
{
    // Both new components are worked out from the old pair before either is stored; writing v[1]
    // first would spoil the z that follows.
    double c = std::cos(a1), s = std::sin(a1);
    double y = c * v[1] - s * v[2], z = s * v[1] + c * v[2];
    v[1] = y;
    v[2] = z;
    c = std::cos(a2);
    s = std::sin(a2);
    double x = c * v[0] + s * v[2];
    z = -s * v[0] + c * v[2];
    v[0] = x;
    v[2] = z;
    c = std::cos(a3);
    s = std::sin(a3);
    x = c * v[0] - s * v[1];
    y = s * v[0] + c * v[1];
    v[0] = x;
    v[1] = y;
}

// Atoms already in the box, on a grid of cells at least `reach` wide, for
// the nearest-image clash test.
class ClashGrid {
public:
    // points: how many atoms the grid will hold at most; the cells are no
    // more than about twice that, however large the box.
    ClashGrid(double edge, double reach, long points) : edge_(edge), reach2_(reach * reach)
    {
        // Caps the cells per edge so that their number stays within 2 * points + 27. For 3000
        // points the cube root of 6027 is 18.2, hence at most 18 cells per edge and 5832 in all.
        // Below the cap, floor(edge / reach) keeps each cell at least reach wide, which is what
        // lets clashes look no further than one cell away.
        const double most = std::cbrt(2.0 * static_cast<double>(points) + 27.0);
        n_ = std::max(1, static_cast<int>(std::min(std::floor(edge / reach), most)));
        // With two cells per edge the steps -1 and +1 would reach the same cell, so the 27-cell
        // walk only makes sense from three upwards.
        if (n_ < 3)
            n_ = 1;   // too few cells for a neighbourhood: one cell, all pairs
        cells_.resize(static_cast<std::size_t>(n_) * n_ * n_);
    }
    // Stores the wrapped position, because cell_of counts cells from -edge/2. Atoms outside the
    // box therefore block space at their periodic image.
    void add(const double p[3])
    {
        Pt q;
        for (int k = 0; k < 3; ++k)
            q.x[k] = wrap_into(p[k], edge_, 0.5 * edge_);
        cells_[index(q.x)].push_back(q);
    }
    bool clashes(const double p[3]) const
    {
        double w[3];
        for (int k = 0; k < 3; ++k)
            w[k] = wrap_into(p[k], edge_, 0.5 * edge_);
        if (n_ == 1)
            return near(cells_[0], w);
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = cell_of(w[k]);
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                for (int l = -1; l <= 1; ++l) {
                    // Adding n_ before the remainder keeps the index from going negative: with n_
                    // = 5, cell 0 and step -1 give 4, the cell at the opposite face.
                    const int a = (c[0] + i + n_) % n_, b = (c[1] + j + n_) % n_, d = (c[2] + l + n_) % n_;
                    if (near(cells_[(static_cast<std::size_t>(a) * n_ + b) * n_ + d], w))
                        return true;
                }
        return false;
    }

private:
    struct Pt {
        double x[3];
    };
    // Maps -edge/2..edge/2 onto 0..n_-1. With edge 30 and 10 cells, -15 gives 0 and 0 gives 5; +15
    // would give 10 and is clamped to 9, as rounding at the upper face can also require.
    int cell_of(double v) const
    {
        const int c = static_cast<int>(std::floor((v + 0.5 * edge_) / edge_ * n_));
        return std::min(n_ - 1, std::max(0, c));
    }
    std::size_t index(const double x[3]) const
    {
        return (static_cast<std::size_t>(cell_of(x[0])) * n_ + cell_of(x[1])) * n_ + cell_of(x[2]);
    }
    bool near(const std::vector<Pt>& cell, const double w[3]) const
    {
        for (const Pt& q : cell) {
            double r2 = 0.0;
            for (int k = 0; k < 3; ++k) {
                double d = w[k] - q.x[k];
                // Nearest image along one axis: with edge 30 a difference of 28 becomes -2.
                // Without it, atoms on either side of a face would seem far apart.
                d -= edge_ * std::floor(d / edge_ + 0.5);
                r2 += d * d;
            }
            // Strictly less, so a pair exactly at the reach does not clash. Comparing squares
            // saves the square root.
            if (r2 < reach2_)
                return true;
        }
        return false;
    }
    double edge_, reach2_;
    int n_;
    std::vector<std::vector<Pt>> cells_;
};

} // namespace

// A linear congruential step that returns bits 16 to 30 of the state, 0..32767, since the low bits
// of such a generator repeat after short periods. The sequence depends on the seed alone, so the
// same input gives the same box.
int SolvRandom::next()
{
    next_ = next_ * 1103515245u + 12345u;
    return static_cast<int>((next_ / 65536u) % 32768u);
}

std::string solvent_library_path()
{
    char path[600];
    join_path(progdir, "solv.sst", path, sizeof path);
    return path;
}

// Lists the names in file order, so names[i] belongs to record i + 1. solvation_choose relies on
// that when it passes index + 1 to read_solvent_entry; both functions find records with
// starts_record and must go on doing so.
int solvent_library_names(const std::string& path, std::vector<std::string>* names, std::string* err)
{
    names->clear();
    std::ifstream in(path);
    if (!in) {
        if (err != nullptr)
            *err = "The solvent library " + path + " cannot be read.";
        return 0;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!starts_record(line))
            continue;
        std::istringstream w(line.substr(4));
        std::string name;
        w >> name;
        // A record without a name still takes its place in the list, under its own number such as
        // "Solvent 3"; skipping it would shift every later index.
        names->push_back(name.empty() ? "Solvent " + std::to_string(names->size() + 1) : name);
    }
    if (names->empty()) {
        if (err != nullptr)
            *err = "The solvent library " + path + " holds no solvent.";
        return 0;
    }
    return 1;
}

// Finds the n-th header, reads the lines below it into the template, and adds the bonds only after
// the atom count has been confirmed. Each failure goes through refuse, so the caller gets either a
// complete record or an empty template with 0.
int read_solvent_entry(const std::string& path, int n, SolvTemplate* t, std::string* err)
{
    *t = SolvTemplate{};
    std::ifstream in(path);
    if (!in)
        return refuse(t, err, "The solvent library " + path + " cannot be read.");
    std::string line;
    int seen = 0;
    bool found = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The counter moves only on header lines, because && skips the increment on the others.
        // Any n below 1 reads the first record.
        if (starts_record(line) && ++seen == std::max(1, n)) {
            found = true;
            break;
        }
    }
    if (!found)
        return refuse(t, err, "The solvent library has no record " + std::to_string(n) + ".");
    {
        std::istringstream w(line.substr(4));
        w >> t->name;
    }
    const std::string where = "Solvent record " + std::to_string(n) + " (" + t->name + "): ";

    // -1 means that no NA line has been read yet. Atom lines test it, and so does the check after
    // the loop.
    int count = -1;
    // Bonds as read, checked once the atom count and atoms are known.
    struct Bond {
        int a, b, order;
    };
    std::vector<Bond> bonds;
    bool done = false;
    while (!done && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<Token> tok = tokens_of(line);
        if (tok.empty())
            continue;
        // A record ends at a line of one character, at a closing brace or at the next header.
        // Lines that open with an unknown word or a number match no branch below and are passed
        // over.
        if (line.size() == 1 || tok[0].text == "}" || starts_record(line))
            break;
        const std::string& key = tok[0].text;
        if (key == "NA") {
            if (tok.size() < 2 || !whole_int(tok[1], &count))
                return refuse(t, err, where + "the atom count is not a number.");
            if (count < 1 || count > MAXSOLVATOM)
                return refuse(t, err, where + "the atom count " + std::to_string(count) + " is outside 1.." +
                                          std::to_string(MAXSOLVATOM) + ".");
        } else if (key == "DENSITY") {
            if (tok.size() < 2 || !tok[1].number || std::atof(tok[1].text.c_str()) <= 0.0)
                return refuse(t, err, where + "the density is not a positive number.");
            // Catches "nan" as well: strtod accepts it as a number and it is not <= 0, but it
            // fails both comparisons in density_allowed.
            if (!density_allowed(std::atof(tok[1].text.c_str())))
                return refuse(t, err, where + "the density " + tok[1].text + " lies outside 0.01..25 g/cm3.");
            t->density = std::atof(tok[1].text.c_str());
        } else if (key == "ATOMTYPES") {
            int f = 0;
            if (tok.size() < 2 || !whole_int(tok[1], &f) || f < FF_QFX || f > FF_OPLSAA)
                return refuse(t, err, where + "unknown type family.");
            t->family = f;
        } else if (key == "AT") {
            // An atom's number is its position among the AT lines. The second token of the line is
            // not looked at, so bond partners must count atoms in file order.
            const int k = static_cast<int>(t->atom.size()) + 1;
            if (count < 0)
                return refuse(t, err, where + "an atom line comes before the atom count.");
            if (k > count)
                return refuse(t, err, where + "more atom lines than the count " + std::to_string(count) + ".");
            SolvAtom a;
            if (tok.size() < 6)
                return refuse(t, err, where + "atom " + std::to_string(k) + " lacks its coordinates.");
            if (!whole_int(tok[2], &a.type) || a.type <= 0 || a.type >= MAXPRMTYPE)
                return refuse(t, err, where + "atom " + std::to_string(k) + " has no numeric type.");
            if (!tok[3].number || !tok[4].number || !tok[5].number)
                return refuse(t, err, where + "atom " + std::to_string(k) + " lacks its coordinates.");
            a.x = std::atof(tok[3].text.c_str());
            a.y = std::atof(tok[4].text.c_str());
            a.z = std::atof(tok[5].text.c_str());
            // strtod takes "inf" and "nan" for numbers, so the number flags tested above do not
            // rule them out.
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z) || std::fabs(a.x) > 1e4 ||
                std::fabs(a.y) > 1e4 || std::fabs(a.z) > 1e4)
                return refuse(t, err, where + "atom " + std::to_string(k) + " has coordinates out of range.");
            t->atom.push_back(a);
            // Items after the coordinates.
            std::size_t i = 6;
            while (i < tok.size()) {
                const std::string& item = tok[i].text;
                // Each item below consumes the numbers that belong to it, so a number met here has
                // no owner and the line is refused.
                if (tok[i].number)
                    return refuse(t, err, where + "atom " + std::to_string(k) + " has a stray number.");
                ++i;
                if (item == "B") {
                    // Reads pairs of partner and order: on atom 1, "B 2 1 3 2" gives a single bond
                    // to 2 and a double bond to 3. In "B 2 1 3" the last partner has nothing after
                    // it and is dropped.
                    while (i < tok.size() && tok[i].number) {
                        int p = 0, o = 1;
                        if (!whole_int(tok[i], &p))
                            return refuse(t, err, where + "atom " + std::to_string(k) + " has a bad bond partner.");
                        if (i + 1 >= tok.size()) {
                            ++i;   // a partner at the end of the line: dropped
                            break;
                        }
                        if (!tok[i + 1].number) {
                            std::printf("missing a bondorder, assuming 1\n");
                            // Steps over the partner only. The word after it is the next item and
                            // must be left for the outer loop.
                            i += 1;
                        } else {
                            if (!whole_int(tok[i + 1], &o))
                                return refuse(t, err, where + "atom " + std::to_string(k) + " has a bad bond order.");
                            i += 2;
                        }
                        if (p < 1 || p == k)
                            return refuse(t, err, where + "atom " + std::to_string(k) + " names bond partner " +
                                                      std::to_string(p) + ".");
                        if (o < 1 || o > 4)
                            return refuse(t, err, where + "atom " + std::to_string(k) + " has bond order " +
                                                      std::to_string(o) + ".");
                        // A bond is taken from its lower-numbered atom. A mention from the higher
                        // one is checked like the other but adds nothing, so a bond listed at both
                        // ends is stored once.
                        if (p > k)
                            bonds.push_back(Bond{k, p, o});
                    }
                } else if (item == "D" || item == "N" || item == "C" || item == "R" || item == "ML") {
                    if (i < tok.size() && tok[i].number)
                        ++i;
                } else if (item == "M") {
                    // This item may carry up to two numbers, the ones above at most one.
                    if (i < tok.size() && tok[i].number)
                        ++i;
                    if (i < tok.size() && tok[i].number)
                        ++i;
                } else if (item == "S") {
                    if (i < tok.size() && tok[i].number)
                        ++i;
                } else if (item == "H" || item == "P") {
                } else {
                    // Also stops the reading of further lines. The atom on this line is already
                    // stored and counts towards the total checked below.
                    done = true;   // any other word ends the record
                    break;
                }
            }
        }
    }
    if (count < 0)
        return refuse(t, err, where + "no atom count.");
    if (static_cast<int>(t->atom.size()) != count)
        return refuse(t, err, where + std::to_string(t->atom.size()) + " atom lines for a count of " +
                                  std::to_string(count) + ".");
    for (const Bond& b : bonds) {
        if (b.b > count)
            return refuse(t, err, where + "atom " + std::to_string(b.a) + " names bond partner " +
                                      std::to_string(b.b) + " beyond the " + std::to_string(count) + " atoms.");
        SolvAtom& a = t->atom[static_cast<std::size_t>(b.a - 1)];
        SolvAtom& c = t->atom[static_cast<std::size_t>(b.b - 1)];
        bool twice = false;
        // Looking at one end is enough, since both ends are filled together. When a pair is
        // repeated, the order read first stands.
        for (int s = 0; s < MAXIAT; ++s)
            twice = twice || a.iat[s] == b.b;
        if (twice)
            continue;
        if (!add_slot(a, b.b, b.order) || !add_slot(c, b.a, b.order))
            return refuse(t, err, where + "more than " + std::to_string(MAXIAT) + " bonds on an atom.");
    }
    return 1;
}

// Moves the centre of mass to the origin. The filler depends on this: turn rotates about the
// origin, and the result is then added to the candidate centre. Returns 0, with the coordinates
// unmoved, when an atom has no known mass, so a type for a lone pair (atomic number 0) also
// refuses the solvent.
int centre_template(SolvTemplate* t)
{
    double m = 0.0, c[3] = {0, 0, 0};
    for (SolvAtom& a : t->atom) {
        if (a.mass <= 0.0)
            a.mass = type_mass(a.type, t->family);
        if (a.mass <= 0.0)
            return 0;
        m += a.mass;
        c[0] += a.mass * a.x;
        c[1] += a.mass * a.y;
        c[2] += a.mass * a.z;
    }
    if (m <= 0.0)
        return 0;
    for (SolvAtom& a : t->atom) {
        a.x -= c[0] / m;
        a.y -= c[1] / m;
        a.z -= c[2] / m;
    }
    t->mass = m;
    return 1;
}

bool density_allowed(double density) { return density >= MIN_DENSITY && density <= MAX_DENSITY; }

// Edge of the cube holding nmol molecules at the density, plus the solute's volume. For 1000
// molecules of 18.015 g/mol at 1 g/cm3 the volume is about 29925 A^3 and the edge about 31.05 A.
// Returns 0 for unusable input, which solvation_apply tests for.
double solvent_box_edge(int nmol, double molmass, double density, double solutevol)
{
    if (nmol <= 0 || molmass <= 0.0 || !density_allowed(density))
        return 0.0;
    const double v = nmol * molmass * kDensityUnit / density + solutevol;
    return std::pow(v, 1.0 / 3.0);
}

// Walks a lattice of candidate centres and, at each free one, tries random orientations until no
// atom clashes, then makes the atoms and bonds. Afterwards it types the structure, restores the
// solute, sets up the periodic box and, if needed, the charges. A 0 can also come from the later
// steps, with molecules already added, so callers must look at solvent_added too.
int fill_solvent_box(const SolvTemplate& t, const SolvRequest& req, SolvResult* res)
{
    *res = SolvResult{};
    res->requested = req.nmol;
    const int nt = static_cast<int>(t.atom.size());
    if (req.nmol <= 0 || !(req.edge > 0.0) || nt == 0 || nt > MAXSOLVATOM)
        return 0;
    const double edge = req.edge, h = 0.5 * edge;
    const int n = req.nmol;
    const double r = std::pow(static_cast<double>(n), 1.0 / 3.0);
    const int k1 = static_cast<int>(r + 0.5);
    const int k2 = static_cast<int>((r + 0.5) * (r + 0.5));
    // Steps per trial as fractions of the edge. For n = 1000, k1 is 10 and k2 is 110 (10.5
    // squared, cut), giving 0.11, 0.01 and 0.001: x runs fast, y slower, z once through the box in
    // n trials, so the wrapped points spread evenly.
    const double f[3] = {static_cast<double>(k2) / n, static_cast<double>(k1) / n, 1.0 / n};

    // The solute: what it is now is what it stays.
    const int n0 = natom;
    struct Kept {
        double x, y, z, charge;
        int type, tclass, q, m3, am, mf, ua, oa;
    };
    // Indexed from 1 like the atom table, hence the extra element.
    std::vector<Kept> kept(static_cast<std::size_t>(n0) + 1);
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    double solute_mass = 0.0;
    // Sized for the solute plus all n molecules, the most the grid can receive.
    ClashGrid grid(edge, req.clash, static_cast<long>(n0) + static_cast<long>(n) * nt);
    for (int i = 1; i <= n0; ++i) {
        const Atom& a = atoms[i];
        kept[i] = Kept{a.x, a.y, a.z, a.charge, a.type, a.tclass, a.type_qfx, a.type_mm3, a.type_amber,
                       a.type_mmff, a.type_oplsua, a.type_oplsaa};
        const double p[3] = {a.x, a.y, a.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = (i == 1) ? p[k] : std::min(lo[k], p[k]);
            hi[k] = (i == 1) ? p[k] : std::max(hi[k], p[k]);
        }
        solute_mass += mass_of_element(a.atnum);
        grid.add(p);
        // Molecule numbers start at 0, which the solute takes when there is one. Solvent molecules
        // get the value of count before it is raised.
        atoms[i].molnum = 0;
    }
    for (int k = 0; k < 3; ++k) {
        lo[k] -= 0.5;
        hi[k] += 0.5;
    }

    // The fixed seed makes a fill repeatable for the same structure and request.
    SolvRandom rnd(1234);
    std::vector<std::array<double, 3>> centre;
    // The solute counts as one of the n molecules: a request for 100 beside a solute adds at most
    // 99 of solvent.
    int count = n0 > 0 ? 1 : 0;
    std::vector<double> tx(static_cast<std::size_t>(nt) * 3);
    // n times each fraction is a whole number of edges, so trials beyond n return to the same
    // points. A point whose draws all failed gets a second set of orientations there.
    for (int trial = count; trial <= 2 * n && count < n; ++trial) {
        double p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = wrap_into(trial * f[k] * edge - h, edge, h);
        }
        // Skips centres within the solute's bounding box, widened by 0.5 A on each side. Molecules
        // centred outside it can still reach in, which the clash test decides atom by atom.
        if (n0 > 0 && p[0] > lo[0] && p[0] < hi[0] && p[1] > lo[1] && p[1] < hi[1] && p[2] > lo[2] && p[2] < hi[2])
            continue;
        bool near = false;
        // A centre is too near only when it lies within sep along all three axes, a cube rather
        // than a sphere. The differences are plain ones; contacts across a face are left to the
        // grid.
        for (const auto& c : centre)
            if (std::fabs(c[0] - p[0]) < req.sep && std::fabs(c[1] - p[1]) < req.sep &&
                std::fabs(c[2] - p[2]) < req.sep) {
                near = true;
                break;
            }
        if (near)
            continue;
        // A random orientation whose atoms keep clear of everything placed;
        // a few draws before the candidate is given up.
        bool fits = false;
        for (int draw = 0; draw < kDraws && !fits; ++draw) {
            double ang[3];
            // Scales 0..32767 to 0..360 degrees and then to radians. Each draw uses up three
            // numbers, even when its first atom clashes.
            for (double& a : ang)
                a = static_cast<float>(rnd.next() * (1.0f / 32767.0f)) * 360.0f * kPi / 180.0;
            fits = true;
            for (int k = 0; k < nt && fits; ++k) {
                const SolvAtom& s = t.atom[static_cast<std::size_t>(k)];
                double v[3] = {s.x, s.y, s.z};
                turn(v, ang[0], ang[1], ang[2]);
                for (int d = 0; d < 3; ++d)
                    tx[static_cast<std::size_t>(k) * 3 + d] = p[d] + v[d];
                // The first clash ends the draw. When the draw fits, tx holds exactly the
                // positions tested, and these are used again for the new atoms and for the grid.
                fits = !grid.clashes(&tx[static_cast<std::size_t>(k) * 3]);
            }
        }
        if (!fits)
            continue;
        // Room for the whole molecule is checked before its first atom is made, so a full table
        // does not leave part of one.
        if (natom + nt >= MAXATOM_USABLE) {
            if (!res->table_full)
                show_error("The atom table is full: the solvent box holds fewer molecules than asked for.", "Error");
            res->table_full = 1;
            break;
        }
        const int base = natom;
        bool made = true;
        for (int k = 0; k < nt && made; ++k) {
            const SolvAtom& s = t.atom[static_cast<std::size_t>(k)];
            const double* x = &tx[static_cast<std::size_t>(k) * 3];
            Status why;
            const int a = makeatom_fftype(s.type, t.family, x[0], x[1], x[2], "", why);
            if (a < 0) {
                show_status(why);
                made = false;
                break;
            }
            atoms[a].molnum = count;
        }
        for (int k = 0; k < nt && made; ++k) {
            const SolvAtom& s = t.atom[static_cast<std::size_t>(k)];
            // Bonds wait until all atoms of the molecule exist. Each is made once, from its lower
            // atom; k + 1 is the template number, and adding base gives the table number, which
            // needs the atoms to be appended in template order.
            for (int sl = 0; sl < MAXIAT; ++sl)
                if (s.iat[sl] > k + 1 && make_bond(base + k + 1, base + s.iat[sl], s.bo[sl]) != BOND_MADE)
                    made = false;
        }
        if (!made) {
            // The refusal has been shown; the partial molecule goes.
            for (int a = base + 1; a <= natom; ++a)
                delete_atom(a);
            compact_atoms();
            // The flag therefore also stands for a refused atom or bond, not only for a full
            // table.
            res->table_full = 1;
            break;
        }
        // Added only once the molecule is complete. Its own atoms would otherwise clash with one
        // another during the draws, and an abandoned molecule would block its space.
        for (int k = 0; k < nt; ++k)
            grid.add(&tx[static_cast<std::size_t>(k) * 3]);
        centre.push_back({p[0], p[1], p[2]});
        ++count;
    }
    // Solvent only, whereas placed includes the solute: 100 placed beside a solute means 99 here.
    res->solvent_added = static_cast<int>(centre.size());
    res->atoms_added = natom - n0;
    res->placed = count;
    if (res->solvent_added == 0)
        return 0;

    // Types for the new molecules; the solute keeps its own.
    show_status(type_atoms());
    // type_atoms works on the whole table, so the solute's saved types, charges and coordinates
    // are written back after it, not before.
    for (int i = 1; i <= n0; ++i) {
        Atom& a = atoms[i];
        const Kept& k = kept[i];
        a.x = k.x;
        a.y = k.y;
        a.z = k.z;
        a.charge = k.charge;
        a.type = k.type;
        a.tclass = k.tclass;
        a.type_qfx = k.q;
        a.type_mm3 = k.m3;
        a.type_amber = k.am;
        a.type_mmff = k.mf;
        a.type_oplsua = k.ua;
        a.type_oplsaa = k.oa;
    }
    rebuild_bond_list();

    pbcbox.nmol = count;
    pbcbox.a = pbcbox.b = pbcbox.c = edge;
    const double total_mass = solute_mass + res->solvent_added * t.mass;
    // The density reached, not the one asked for: with no solute, 900 molecules in a box sized for
    // 1000 give nine tenths of the request.
    res->density = total_mass * kDensityUnit / (edge * edge * edge);
    pbcbox.density = res->density;
    Status lattice;
    const int boxed = setup_lattice(lattice);
    show_status(lattice);
    if (boxed == 0)
        return 0;
    wrap_molecules();

    // Charges for the new molecules when the structure's charges come from
    // its file: one set-up with the force field's own charges, then the
    // solute's charges back on the solute's atoms.
    if (extcharges != 0) {
        extcharges = 0;
        const Status setup = setup_calculation();
        show_status(setup);
        // The result is taken before end_calculation, and extcharges goes back to 1 whether or not
        // the set-up worked.
        const int ok = setup.ok() ? 1 : 0;
        end_calculation();
        extcharges = 1;
        for (int i = 1; i <= n0; ++i)
            atoms[i].charge = kept[i].charge;
        if (ok == 0) {
            show_error("Error setting up Dock Job", "Error");
            return 0;
        }
    }
    return 1;
}

// Opens the library, measures the solute and chooses the first solvent. The centre, extents and
// atom count kept here are used later by solvation_apply, so it must run first and again after the
// structure changes.
int solvation_begin(SolvationSession* s, const std::string& path, std::string* err)
{
    *s = SolvationSession{};
    s->path = path;
    if (solvent_library_names(path, &s->names, err) == 0)
        return 0;
    s->solute_atoms = natom;
    if (natom > 0) {
        double m = 0.0, c[3] = {0, 0, 0};
        for (int i = 1; i <= natom; ++i) {
            const double w = mass_of_element(atoms[i].atnum);
            m += w;
            c[0] += w * atoms[i].x;
            c[1] += w * atoms[i].y;
            c[2] += w * atoms[i].z;
        }
        for (int k = 0; k < 3; ++k)
            s->centre[k] = m > 0.0 ? c[k] / m : 0.0;
        for (int i = 1; i <= natom; ++i) {
            const double p[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
            // Largest distance from the centre of mass along each axis, not the full width.
            for (int k = 0; k < 3; ++k)
                s->extent[k] = std::max(s->extent[k], std::fabs(p[k] - s->centre[k]));
        }
        s->solutevol = 1.0;
        for (int k = 0; k < 3; ++k) {
            // Keeps a flat or single-atom solute from having no thickness. Extents of 3, 2 and 0
            // become 3, 2 and 1, and the volume is 3.6 * 2.6 * 1.6, about 15 A^3.
            if (s->extent[k] <= 0.9)
                s->extent[k] = 1.0;
            s->solutevol *= s->extent[k] + 0.6;
        }
        s->solute_mass = m;
    }
    s->density = 1.0;
    return solvation_choose(s, 0, err);
}

int solvation_choose(SolvationSession* s, int index, std::string* err)
{
    // Cleared before anything can fail, so a failed choice leaves no solvent selected and
    // solvation_apply refuses to run.
    s->solvent = -1;
    s->tmpl = SolvTemplate{};
    if (index < 0 || index >= static_cast<int>(s->names.size())) {
        if (err != nullptr)
            *err = "No such solvent.";
        return 0;
    }
    SolvTemplate t;
    if (read_solvent_entry(s->path, index + 1, &t, err) == 0)
        return 0;
    if (centre_template(&t) == 0) {
        if (err != nullptr)
            *err = "Solvent " + s->names[static_cast<std::size_t>(index)] + " has an atom type without a mass.";
        return 0;
    }
    s->tmpl = t;
    s->solvent = index;
    // A record without a density leaves the session's value as it was, 1.0 straight after
    // solvation_begin.
    if (t.density > 0.0)
        s->density = t.density;
    s->edge = solvation_edge(*s);
    return 1;
}

double solvation_edge(const SolvationSession& s)
{
    return solvent_box_edge(s.nmol, s.tmpl.mass, s.density, s.solutevol);
}

// Checks the session, moves the solute to the middle of the box and fills it. err must point to a
// string. When the fill adds molecules but a later step fails, 0 comes back with *err unset; that
// failure has been shown already.
int solvation_apply(SolvationSession* s, SolvResult* res, std::string* err)
{
    *res = SolvResult{};
    if (s->solvent < 0) {
        *err = "No Solvent Chosen";
        return 0;
    }
    if (s->nmol <= 0) {
        *err = "Number of Molecules Not Set";
        return 0;
    }
    if (!density_allowed(s->density)) {
        *err = DENSITY_RANGE_MESSAGE;
        return 0;
    }
    // Worked out again because the molecule count and density may have changed since the solvent
    // was chosen.
    s->edge = solvation_edge(*s);
    if (!(s->edge > 0.0)) {
        *err = "The density must be above 0.";
        return 0;
    }
    // The stored centre and volume describe the structure seen by solvation_begin. Only the number
    // of atoms is compared.
    if (natom != s->solute_atoms) {
        *err = "The structure changed while the dialog was open.";
        return 0;
    }
    // The box runs from -edge/2 to edge/2, so the solute's centre of mass has to sit at the
    // origin.
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x -= s->centre[0];
        atoms[i].y -= s->centre[1];
        atoms[i].z -= s->centre[2];
    }
    SolvRequest req;
    req.nmol = s->nmol;
    req.edge = s->edge;
    const int ok = fill_solvent_box(s->tmpl, req, res);
    log_line("Solvent box of %s, edge %.4f A: %s\n", s->tmpl.name.c_str(), s->edge, solvation_report(*res).c_str());
    // Moving back is right only while the solute is alone. Once solvent has been placed around it,
    // shifting would no longer restore the old structure.
    if (ok == 0 && res->solvent_added == 0) {
        // Nothing was added: the solute goes back where it was.
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x += s->centre[0];
            atoms[i].y += s->centre[1];
            atoms[i].z += s->centre[2];
        }
        *err = "No solvent molecule could be placed in the box.";
    }
    return ok;
}

std::string solvation_report(const SolvResult& res)
{
    char text[300];
    std::snprintf(text, sizeof text,
                  "%d of %d molecules placed (%d solvent molecules, %d atoms added); density %.4f g/cm^3.",
                  res.placed, res.requested, res.solvent_added, res.atoms_added, res.density);
    std::string s = text;
    // Both numbers include the solute, so a complete fill compares equal with or without one.
    if (res.placed < res.requested)
        s += " The box holds fewer molecules than asked for.";
    return s;
}
