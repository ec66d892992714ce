// The commands refused while a computation runs (see cmdguard.h). Commands
// that only look at the structure (save, copy, print, labels, the view
// panels, hiding hydrogens, dot surface on or off) stay available.
#include "shell/cmdguard.h"

#include <algorithm>
#include <array>

#include "../resources/resource.h"

namespace {

// Sorted by id for the search below.
constexpr auto REFUSED = [] {
    std::array<int, 68> ids = {
        // A structure is read, replaced or erased.
        CMD_OPEN, CMD_READ_BAK, CMD_RECENT1, CMD_RECENT2, CMD_RECENT3, CMD_RECENT4, CMD_ERASE_ALL, CMD_MOPAC,
        CMD_MOVIE, CMD_DOT_MAP, CMD_MULTI_FILE, CMD_DIHED_MAP,
        // Atoms are added, deleted, moved or retyped.
        CMD_PASTE, CMD_DELETE_SELECTED, CMD_EPIMER, CMD_ENANTIOMER, CMD_REMOVE_LP, CMD_RETYPE, CMD_SET_ATOM_TYPE,
        CMD_SOLVATE, CMD_PERIODIC_BOX, CMD_SUBSTR_CONNECT, CMD_SUBSTR_FUSE, CMD_SUBSTR_ERASE,
        CMD_SUBSTR_SHOW_DUMMY, CMD_SUBSTR_NO_MINIMIZE, CMD_ASSIGN_SYM, CMD_COMPARE, CMD_SUBSTR_CREATE,
        CMD_LIST_ATOM_TYPES,
        // Styles that may refit the view, which re-centres the atoms.
        CMD_STICK, CMD_BALL_STICK, CMD_PLUTO, CMD_TUBES, CMD_CPK, CMD_BACKBONE, CMD_REDGREEN,
        // Another computation would share the running one's work arrays.
        CMD_MINIMIZE, CMD_SINGLE_POINT, CMD_VIB_MODES, CMD_KQFX_SEARCH, CMD_DG_SEARCH, CMD_DETERMINISTIC_SEARCH,
        CMD_DYNAM, CMD_AUTO_DOCK, CMD_DYNAMIC_DOCK, CMD_BATCH, CMD_ROT_E, CMD_DIHED_DRIVER,
        // Force field, parameters, charges and the marks and restraints the energy terms read.
        CMD_FF_QFX, CMD_FF_MM3, CMD_FF_MMFF94, CMD_FF_OPLSUA, CMD_FF_OPLSAA, CMD_STD_CONSTANTS,
        CMD_ADDED_CONSTANTS, CMD_GASTEIGER, CMD_EXT_CHARGES, CMD_HBONDS, CMD_METAL_COORD, CMD_TS_BOND_ORDERS,
        CMD_FIX_DISTANCE, CMD_FIX_ANGLE, CMD_FIX_TORSIONS, CMD_MARK_RESET, CMD_PI_ATOMS, CMD_CENTROID, CMD_GBSA,
    };
    std::sort(ids.begin(), ids.end());
    return ids;
}();

} // namespace

bool command_changes_atoms(int id)
{
    return std::binary_search(REFUSED.begin(), REFUSED.end(), id);
}
