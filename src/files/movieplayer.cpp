// Frames of the movie player: one structure of a multi-structure file read
// as the current structure; the frame counters and picture names.
#include "files/movieplayer.h"

#include <cstdio>
#include <cstring>

#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "files/keepstructure.h"
#include "forcefield/typing/typing.h"
#include "formats/format_table.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "model/atomclear.h"
#include "model/atoms.h"
#include "model/edit.h"

MovieSet movieset = {0, 0, 0, 1, 0, 0, 0};

void reset_movie(int n)
{
    movieset.stop = 0;
    movieset.orient = 0;
    movieset.merge = 0;
    movieset.playpos = 1;
    movieset.steppos = 0;
    movieset.playing = 0;
    movieset.nframes = n;
}

int movie_format_supported(int fmt)
{
    switch (fmt) {
    case FMT_VRX:
    case FMT_QFX:
    case FMT_SDF:
    case FMT_PDB:
    case FMT_MOL2:
    case FMT_CSD:
    case FMT_TURBOMOLE:
    case FMT_SMILES:
    case FMT_LAMMPS:
    case FMT_MOPAC_ARC:
    case FMT_GAUSS_OUT:
    case FMT_GAUSS_IRC:
    case FMT_GAUSS_FCHK_IRC:
    case FMT_GAMESS_OUT:
    case FMT_HONDO:
    case FMT_ADF:
    case FMT_PQS:
    case FMT_QCHEM:
    case FMT_JAGUAR6:
        return 1;
    default:
        return 0;
    }
}

int read_structure_record(int n)
{
    // Each structure replaces the last, with the steps after a read: bonds,
    // types (native and PDB files carry theirs), colours and the view.
    // A structure that cannot be read leaves the one shown before it.
    KeptStructure kept;
    empty_structure_tables_in_use();
    if (!read_format_record(infmt, n, 0)) {
        kept.restore();
        return 0;
    }
    rebuild_bond_list();
    if (infmt != FMT_VRX && infmt != FMT_PDB)
        type_atoms();
    color_atoms();
    fit_view();
    return 1;
}

int load_movie_frame(int f)
{
    if (f < 1 || (movieset.nframes > 0 && f > movieset.nframes) || !movie_format_supported(infmt))
        return 0;
    return read_structure_record(f);
}

int next_step_frame(int steppos, int playpos, int n)
{
    if (playpos != 1)
        steppos = playpos;
    if (steppos >= n || steppos < 0)
        steppos = 0;
    return steppos + 1;
}

std::string movie_frame_name(const char* name, int f, const char* ext)
{
    const char* dot = std::strchr(name, '.');
    const size_t base = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
    char num[16];
    std::snprintf(num, sizeof num, f < 10 ? "00%d" : f < 100 ? "0%d" : "%d", f);
    std::string out(name, base);
    out += num;
    out += ext;
    if (out.size() > 255)
        return {};
    return out;
}
