// The dot map run: each record read once, fitted by its comparison atoms,
// the dot atom's place kept; the structure in view then comes back and the
// markers are made.
#include "search/dotmap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/filestate.h"
#include "base/superpose.h"
#include "files/dispatch.h"
#include "files/keepstructure.h"
#include "files/newstructure.h"
#include "forcefield/typing/makeatom.h"
#include "formats/format_table.h"
#include "formats/sdf.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "ui/runprogress.h"

// Superimposes records 2 up to the record count on the structure in view and leaves one marker
// atom per fitted record where its dot atom lands. The typed atom list becomes numbers first, and
// the format and atom numbers are checked before any record is loaded. Reading a record overwrites
// the shared atom table, so the reference points and the dot atom are copied beforehand, and the
// places found are held in a plain vector. Markers are made after the kept structure is restored,
// so they join that structure and not the last record read.
std::vector<int> parse_dot_atoms(const std::string& text)
{
    std::vector<int> out;
    std::string token;
    auto take = [&] {
        if (!token.empty())
            out.push_back(std::atoi(token.c_str()));
        token.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t')
            take();
        else
            token += c;
    }
    // The last number has no separator after it, so "3, 5,9" would lose its 9 without this call.
    // The blank after a comma adds nothing, because take skips an empty token.
    take();
    return out;
}

bool dot_map_reads(int fmt)
{
    switch (fmt) {
    case FMT_QFX: case FMT_VRX: case FMT_CSD: case FMT_SDF: case FMT_MOPAC_ARC: case FMT_GAUSS_OUT:
    case FMT_GAMESS_OUT:
        return true;
    default:
        return false;
    }
}

DotMapResult run_dot_map(const std::vector<int>& dotlist, int dotatom)
{
    DotMapResult res;
    res.caption = "Dots Setup Error";
    if (!dot_map_reads(infmt)) {
        res.message = "This file type is not supported";
        return res;
    }
    const int base = natom;
    if (dotlist.size() < 3) {
        res.message = "At least three comparison atoms are needed";
        return res;
    }
    for (int a : dotlist)
        if (a < 1 || a > base) {
            res.message = "Comparison atom " + std::to_string(a) + " is not an atom of the structure";
            return res;
        }
    if (dotatom < 1 || dotatom > base) {
        res.message = "The dot atom is not an atom of the structure";
        return res;
    }
    // Highest atom number that a record must contain; with comparison atoms 2, 5, 9 and dot atom
    // 12, a record of 11 atoms is passed over.
    const int need = std::max(dotatom, *std::max_element(dotlist.begin(), dotlist.end()));
    const size_t np = dotlist.size();
    std::vector<Vec3> fixed(np);
    for (size_t i = 0; i < np; ++i)
        fixed[i] = {atoms[dotlist[i]].x, atoms[dotlist[i]].y, atoms[dotlist[i]].z};
    const Vec3 centre = centroid(static_cast<int>(np), fixed.data());
    centre_points(fixed.data(), static_cast<int>(np));
    const Atom kind = atoms[dotatom];
    // The symbol lookup counts from zero, so atomic number 6 asks for index 5; an atom without an
    // atomic number is made as "Lp".
    const std::string marker_symbol = kind.atnum > 0 ? element_symbol(kind.atnum - 1) : "Lp";

    // The records, read over the structure in view, which comes back after.
    std::vector<Vec3> places;
    const int count = get_nstruct();
    {
        const KeptStructure kept;
        std::unique_ptr<SdfReadSession> session;
        if (infmt == FMT_SDF)
            session = std::make_unique<SdfReadSession>();
        open_run_progress(count);
        for (int k = 2; k <= count; ++k) {
            new_structure();
            if (read_format_record(infmt, k, 0) && natom >= need) {
                std::vector<Vec3> moving(np);
                for (size_t i = 0; i < np; ++i)
                    moving[i] = {atoms[dotlist[i]].x, atoms[dotlist[i]].y, atoms[dotlist[i]].z};
                const Vec3 c = centroid(static_cast<int>(np), moving.data());
                centre_points(moving.data(), static_cast<int>(np));
                double r[3][3];
                best_rotation(fixed.data(), moving.data(), nullptr, static_cast<int>(np), r);
                // The dot atom is taken relative to the record's own centroid, turned, then moved
                // to the reference centroid. With c = (5,0,0), dot atom (6,0,0), no turn and
                // centre (1,1,1), the marker goes to (2,1,1).
                const Vec3 d{atoms[dotatom].x - c.x, atoms[dotatom].y - c.y, atoms[dotatom].z - c.z};
                const Vec3 t = rotate(r, d);
                places.push_back({t.x + centre.x, t.y + centre.y, t.z + centre.z});
            }
            char text[64];
            std::snprintf(text, sizeof text, "Structure %d of %d\n", k, count);
            // Progress also advances for skipped records. A cancel on the last record is not
            // reported as stopped, since nothing was left to read.
            if (step_run_progress(text, k) && k < count) {
                res.stopped = 1;
                break;
            }
        }
        close_run_progress();
        kept.restore();
    }
    const uint32_t mask = atoms[1].substr;
    for (const Vec3& p : places) {
        const int m = makeatom(0, p.x, p.y, p.z, marker_symbol.c_str(), res.refusal);
        // A failure leaves the loop but not the function: markers already made stay counted, and
        // the bond list, colours and view below are still brought up to date.
        if (m < 0) {
            res.message = "Error making new atom";
            res.caption = "Error";
            break;
        }
        Atom& a = atoms[m];
        a.type = kind.type;
        a.tclass = kind.tclass;
        a.type_qfx = kind.type_qfx;
        a.type_mm3 = kind.type_mm3;
        a.type_amber = kind.type_amber;
        a.type_mmff = kind.type_mmff;
        a.type_oplsua = kind.type_oplsua;
        a.type_oplsaa = kind.type_oplsaa;
        a.atnum = kind.atnum;
        a.mass = kind.mass;
        a.vdwrad = kind.vdwrad;
        a.name[0] = '\0';
        a.substr = mask;
        ++res.markers;
    }
    rebuild_bond_list();
    color_atoms();
    fit_view();
    return res;
}
