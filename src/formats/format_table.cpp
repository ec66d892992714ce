// The format table: which reader and writer each format code calls.
#include "formats/format_table.h"

#include "base/fmtcodes.h"
#include "formats/cml.h"
#include "formats/coordfiles.h"
#include "formats/csd.h"
#include "formats/lammps.h"
#include "formats/macromodel.h"
#include "formats/mmcards.h"
#include "formats/mol2.h"
#include "formats/pdb.h"
#include "formats/ircpath.h"
#include "formats/qmreaders.h"
#include "formats/qfxcard.h"
#include "formats/sdf.h"
#include "formats/smiles.h"
#include "formats/tinker.h"
#include "formats/vrx.h"

namespace {

// Formats whose files hold one structure read the first whatever n says.
constexpr FormatEntry FORMATS[] = {
    {FMT_VRX, VRXFIN, [] { return VRXFOUT(1); }, true},
    {FMT_MDLMOL, [](int, int merge) { return read_sdf(1, merge); }, write_sdf, false},
    {FMT_SDF, read_sdf, write_sdf, true},
    {FMT_SMILES, read_smiles, write_smiles, true},
    {FMT_PDB, read_pdb, write_pdb, true},
    {FMT_QFX, MMP22MOD, [] { return MOD2MMP2(1); }, true},
    {FMT_MM2, nullptr, write_mm2, false},
    {FMT_MM3, [](int, int merge) { return mm3_read(merge); }, MOD2MM3, false},
    {FMT_MACROMODEL, read_macromodel, write_macromodel, true},
    {FMT_ALCHEMY,
     [](int, int merge) {
         int status = 0;
         return read_alchemy(merge, &status);
     },
     write_alchemy, false},
    {FMT_SYBYL,
     [](int, int merge) {
         int status = 0;
         return read_sybyl(merge, &status);
     },
     write_sybyl, false},
    {FMT_XYZ, [](int, int merge) { return read_xyz(merge); }, nullptr, false},
    {FMT_CHEM3D, [](int, int merge) { return read_chem3d(1, merge); }, write_chem3d, false},
    {FMT_CSD, read_csd, nullptr, true},
    {FMT_TINKER, [](int, int merge) { return read_tinker(1, merge); }, write_tinker, false},
    {FMT_MOL2, read_mol2, write_mol2, true},
    {FMT_TURBOMOLE, read_turbomole, write_turbomole, true},
    {FMT_CML, read_cml, write_cml, true},
    {FMT_SCHAKAL, read_schakal, write_schakal, false},
    {FMT_C3XML, read_c3xml, nullptr, true},
    {FMT_LAMMPS, read_lammp, write_lammps, true, true},
    // Quantum-chemistry files read back (their input writers go through the set-up dialogs).
    {FMT_MOPAC_INP, read_mopac_input, nullptr, true},
    {FMT_MOPAC_ARC, read_mopac_arc, nullptr, true},
    {FMT_MOPAC_AUX, read_mopac_aux, nullptr, false},
    {FMT_MOPAC_OUT, read_mopac_out, nullptr, false},
    {FMT_GAUSS_INP, read_gjf, nullptr, false},
    {FMT_GAUSS_OUT, read_gaussian, nullptr, true},
    {FMT_GAUSS_IRC, read_gaussian_irc, nullptr, true},
    {FMT_GAUSS_FCHK, read_fchk, nullptr, false},
    {FMT_GAUSS_FCHK_IRC, read_fchk_irc, nullptr, true},
    {FMT_GAMESS_OUT, read_gamess, nullptr, true},
    {FMT_HONDO, read_hondo, nullptr, true},
    {FMT_ADF, read_adf, nullptr, true},
    {FMT_PQS, read_pqs, nullptr, true},
    {FMT_QCHEM, read_qchem, nullptr, true},
    {FMT_JAGUAR_INP, read_jaguar_input, nullptr, false},
    {FMT_JAGUAR_LOG, read_jaguar_log, nullptr, false},
    {FMT_JAGUAR6, read_jaguar6, nullptr, true},
};

} // namespace

const FormatEntry* format_entry(int fmt)
{
    for (const FormatEntry& e : FORMATS)
        if (e.fmt == fmt)
            return &e;
    return nullptr;
}

bool format_readable(int fmt)
{
    const FormatEntry* e = format_entry(fmt);
    return e != nullptr && e->read != nullptr;
}

bool format_writable(int fmt)
{
    const FormatEntry* e = format_entry(fmt);
    return e != nullptr && e->write != nullptr;
}

int read_format_record(int fmt, int n, int merge)
{
    const FormatEntry* e = format_entry(fmt);
    return e != nullptr && e->read != nullptr ? e->read(n, merge) : 0;
}
