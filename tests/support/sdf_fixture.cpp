/*
 * Parses two kinds of text fixture line by line into containers returned by value. A file that
 * cannot be opened gives an empty result, not an error.
 */
#include "support/sdf_fixture.h"

#include <fstream>
#include <sstream>

namespace vxtest {

std::map<std::string, Mmff94EnergyRef> read_mmff94_energy_refs(const std::string& path)
{
    std::map<std::string, Mmff94EnergyRef> refs;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string name, source;
        in >> name >> source;
        // A molecule's rows may come in any order; the first one creates a zeroed entry and later
        // ones fill in their part.
        Mmff94EnergyRef& r = refs[name];
        if (source == "listing")
            for (double& v : r.listing)
                in >> v;
        else if (source == "rdkit")
            for (double& v : r.rdkit)
                in >> v;
        else if (source == "halgren-angle")
            in >> r.halgren_angle;
        else if (source == "rdkit-gradient")
            for (double g; in >> g;)
                r.gradient.push_back(g);
    }
    return refs;
}

std::vector<std::vector<double>> read_sdf_coords(const std::string& path)
{
    std::vector<std::vector<double>> out;
    std::ifstream f(path);
    std::string line;
    std::vector<std::string> rec;
    while (std::getline(f, line)) {
        if (line.rfind("$$$$", 0) == 0) {
            // The fourth line of a record is the counts line, with the atom count in its first
            // three columns.
            const int n = std::stoi(rec[3].substr(0, 3));
            std::vector<double> x(3 * (n + 1), 0.0);
            for (int i = 1; i <= n; ++i)
                for (int c = 0; c < 3; ++c)
                    x[3 * i + c] = std::stod(rec[3 + i].substr(10 * c, 10));
            out.push_back(x);
            rec.clear();
            continue;
        }
        rec.push_back(line);
    }
    return out;
}

} // namespace vxtest
