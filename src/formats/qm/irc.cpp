// The reaction path of a Gaussian formatted checkpoint file.
#include "formats/ircpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "formats/coordfiles.h"
#include "formats/qm/qmcommon.h"
#include "model/elements.h"

using namespace qmread;

// The path whose point was last delivered. make_irc_point replaces it only once finish has
// accepted the record, so a refused point leaves the earlier path in place, and count_fchk_irc
// works on a local path instead.
IrcPath ircdata;

namespace {

const char* const CAPTION = "Gaussian Setup";

// The name of an IRC block: "IRC point       1 Results for each geome".
bool irc_block(const std::string& name, const char* kind)
{
    // The third word, the path number, is not compared, so the blocks of every path in the file
    // match.
    const std::vector<std::string> w = split_words(name.c_str());
    return w.size() >= 4 && w[0] == "IRC" && w[1] == "point" && w[3] == kind;
}

} // namespace

// *path is emptied first and filled only after all checks have passed, so on false it is empty and
// *fault holds the message.
bool parse_fchk_irc(FILE* file, IrcPath* path, std::string* fault)
{
    *path = IrcPath();
    LineSource src(file);
    int natoms = -1, nvar = -1;
    std::vector<double> znum, results, geoms;
    while (src.next()) {
        FchkEntry e;
        if (!fchk_entry(src.text(), &e))
            continue;
        std::vector<double> v;
        if (e.name == "Number of atoms" && !e.array) {
            if (!integer(e.value, &natoms) || natoms < 1 || natoms > 20000) {
                *fault = "The atom count could not be read";
                return false;
            }
            continue;
        }
        if (e.name == "IRC Num geometry variables" && !e.array) {
            if (!integer(e.value, &nvar) || nvar < 1) {
                *fault = "The number of geometry variables could not be read";
                return false;
            }
            continue;
        }
        if (!e.array)
            continue;
        const bool wanted = e.name == "Atomic numbers" || irc_block(e.name, "Results") || irc_block(e.name, "Geometries");
        // The values of an unwanted array still have to be passed over, so that the next line read
        // is an entry heading again.
        if (!(wanted ? fchk_values(src, e.count, &v) : fchk_skip(src, e))) {
            *fault = "An array of the file is cut short or damaged: " + e.name;
            return false;
        }
        if (e.name == "Atomic numbers")
            znum = v;
        else if (irc_block(e.name, "Results"))
            results.insert(results.end(), v.begin(), v.end());   // every path of the run
        else if (irc_block(e.name, "Geometries"))
            geoms.insert(geoms.end(), v.begin(), v.end());
    }
    // An overlong line ends the loop just as the end of the file does, so it is told apart here
    // before the partial data is used.
    if (src.overlong()) {
        *fault = "A line is longer than 1000 characters";
        return false;
    }
    if (natoms < 1 || static_cast<int>(znum.size()) != natoms) {
        *fault = "The file lacks the atom count or the atomic numbers";
        return false;
    }
    if (results.empty() || geoms.empty()) {
        *fault = "The file holds no IRC path (IRC point Results and Geometries)";
        return false;
    }
    // Without the entry a Cartesian path is assumed; the size check below still has to confirm it.
    if (nvar < 0)
        nvar = 3 * natoms;
    // Results holds pairs, energy then reaction coordinate. With 3 atoms nvar is 9, so 10 results
    // make 5 points and need 45 geometry values.
    const size_t npts = results.size() / 2;
    if (results.size() % 2 != 0 || nvar != 3 * natoms || geoms.size() != npts * static_cast<size_t>(nvar)) {
        *fault = "The IRC results and geometries do not agree in size (only Cartesian paths are read)";
        return false;
    }
    for (int z : std::vector<int>(znum.begin(), znum.end()))
        if (z < 1 || z > NELEMENTS) {
            *fault = "An atomic number names no element";
            return false;
        }
    // The points in order of the reaction coordinate.
    std::vector<size_t> order(npts);
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted rather than values, so each energy stays with its geometry. Coordinates
    // 0, 0.1, 0.2, -0.1, -0.2 give the order 4, 3, 0, 1, 2; equal coordinates keep their file
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return results[2 * a + 1] < results[2 * b + 1]; });
    path->npts = static_cast<int>(npts);
    path->natom = natoms;
    for (double z : znum)
        path->atnum.push_back(static_cast<int>(std::lround(z)));
    for (size_t k : order) {
        path->energy.push_back(results[2 * k]);
        path->rxcoord.push_back(results[2 * k + 1]);
        // Point k owns nvar consecutive values: for nvar 9 and k 2, those at 18 to 26.
        std::vector<double> g(geoms.begin() + static_cast<long>(k * nvar), geoms.begin() + static_cast<long>((k + 1) * nvar));
        for (double& x : g)
            x *= BOHR_ANGSTROM;
        path->geom.push_back(g);
    }
    return true;
}

// `first` is the number shown for the first point; earlier contents of *titles are dropped.
void list_irc_points(const IrcPath& path, int first, std::vector<std::string>* titles)
{
    titles->clear();
    for (int k = 0; k < path.npts; ++k) {
        char t[124];
        std::snprintf(t, sizeof t, "Point %d  RC %.4f  E %.6f", k + first, path.rxcoord[k], path.energy[k]);
        titles->push_back(t);
    }
}

// n counts from 1 whatever `first` is, since `first` alters only the title.
int make_irc_point(IrcPath& path, int n, int merge, int first, const char* caption)
{
    if (n < 1 || n > path.npts) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "The path holds %d points, not %d", path.npts, n);
        return refuse(caption, msg);
    }
    Record rec;
    char t[80];
    if (first == 1)
        std::snprintf(t, sizeof t, "IRC point %d of %d", n, path.npts);
    else
        std::snprintf(t, sizeof t, "IRC point %d of points %d to %d", n - 1 + first, first, path.npts - 1 + first);
    rec.title = t;
    rec.has_title = true;
    const std::vector<double>& g = path.geom[static_cast<size_t>(n - 1)];
    for (int a = 0; a < path.natom; ++a) {
        RecAtom at;
        at.symbol = element_symbol(path.atnum[static_cast<size_t>(a)] - 1);
        at.x = g[3 * static_cast<size_t>(a)];
        at.y = g[3 * static_cast<size_t>(a) + 1];
        at.z = g[3 * static_cast<size_t>(a) + 2];
        rec.atoms.push_back(at);
    }
    qmresults.has_energy = true;
    qmresults.energy = path.energy[static_cast<size_t>(n - 1)];
    if (!finish(rec, merge, caption))
        return 0;
    // Set before the copy, so that both the caller's path and ircdata carry the current point.
    path.curpt = n;
    ircdata = path;
    return 1;
}

// A file that cannot be parsed counts as 0 points; its fault text is dropped and *titles stays
// untouched.
int count_fchk_irc(FILE* file, std::vector<std::string>* titles)
{
    IrcPath path;
    std::string fault;
    if (!parse_fchk_irc(file, &path, &fault))
        return 0;
    if (titles != nullptr)
        list_irc_points(path, 1, titles);
    return path.npts;
}

// The whole path is parsed before n is checked, and the file is closed before the structure is
// built.
int read_fchk_irc(int n, int merge)
{
    clear_results();
    Input in(CAPTION);
    if (!in.ok())
        return 0;
    IrcPath path;
    std::string fault;
    if (!parse_fchk_irc(in.file.get(), &path, &fault))
        return refuse(CAPTION, fault);
    in.file.reset();
    return make_irc_point(path, n, merge, 1, CAPTION);
}
