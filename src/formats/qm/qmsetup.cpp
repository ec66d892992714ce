// The open and OK steps of the quantum-chemistry set-up dialogs.
#include "formats/qm/qmsetup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/filestate.h"
#include "formats/qm/gaussian.h"
#include "formats/qm/mopac.h"
#include "formats/qm/qmdialogs.h"
#include "formats/qm/qmset.h"
#include "formats/qm/qmwriters.h"
#include "model/atoms.h"
#include "ui/dlgitems.h"

namespace {

// Copies a typed text into a field unless it is empty.
void keep_unless_empty(char* field, size_t size, const char* text)
{
    // An empty text keeps what the field held, so clearing a box does not clear the field. The
    // pointer test is needed because snprintf must not copy a buffer onto itself.
    if (text != nullptr && text != field && text[0] != '\0')
        std::snprintf(field, size, "%s", text);
}

int positive_or(int v, int fallback) { return v > 0 ? v : fallback; }

} // namespace

void untitled_if_empty()
{
    if (title[0] == '\0')
        std::snprintf(title, sizeof title, "%s", "Untitled");
}

void build_mopac_keyword_line(int charge, int mult)
{
    // The order is that of mopset.hamiltonian. Index 6 adds no name, and neither does a value
    // outside the table.
    static const char* const ham[] = {"MNDO ", "AM1 ", "PM3 ", "RM1 ", "MNDOD ", "PM6 ", ""};
    std::string k = mopset.hamiltonian >= 0 && mopset.hamiltonian <= 6 ? ham[mopset.hamiltonian] : "";
    // With the start values, charge -1 and multiplicity 2 the line becomes "AM1 Charge=-1 DOUBLET
    // VECTORS ". Multiplicities other than 2, 3 and 4 add no word.
    if (charge != 0)
        k += "Charge=" + std::to_string(charge) + " ";
    if (mult == 2)
        k += "DOUBLET ";
    else if (mult == 3)
        k += "TRIPLET ";
    else if (mult == 4)
        k += "QUARTET ";
    if (mopset.aux)
        k += "AUX ";
    if (mopset.ef)
        k += "EF ";
    if (mopset.force)
        k += "FORCE ";
    if (mopset.vectors)
        k += "VECTORS ";
    if (mopset.precise)
        k += "PRECISE ";
    if (mopset.mozyme)
        k += "MOZYME ";
    // Text beyond 89 characters is cut off. The words end in a space, so mopac_setup_ok can append
    // to the line directly.
    std::snprintf(mopset.keywords, sizeof mopset.keywords, "%s", k.c_str());
}

int mopac_setup_ok(const char* keywords, const char* additional, const char* ttl)
{
    // The typed line has to be stored before the additional words are added, since they go at the
    // end of whatever mopset.keywords then holds. The room left is the field size less the used
    // length, so a long addition is cut, not written past the end.
    keep_unless_empty(mopset.keywords, sizeof mopset.keywords, keywords);
    if (additional != nullptr && additional[0] != '\0') {
        const size_t used = std::strlen(mopset.keywords);
        std::snprintf(mopset.keywords + used, sizeof mopset.keywords - used, "%s", additional);
    }
    keep_unless_empty(mopset.title, sizeof mopset.title, ttl);
    return write_mopac_input();
}

void gaussian_setup_open()
{
    // The three layers start neutral with multiplicity 1, which oniom_setup_ok later uses as the
    // fallback for an unusable entry.
    for (int k = 0; k < 3; ++k) {
        oniomset.charge[k] = 0;
        oniomset.mult[k] = 1;
    }
    untitled_if_empty();
    if (gauset.choice[GAU_CHECKPOINT] == 1)
        checkpoint_link0(outname);
    else
        gauset.link0[0] = '\0';
    // The switch goes off before the route is composed, so the route is made with the new state;
    // oniom_setup_ok likewise sets it before composing.
    oniomset.on = 0;
    compose_gaussian_route();
    reset_oniom_layers();
}

int gaussian_setup_ok(const char* charge, const char* mult, const char* dielectric, const char* jobtitle,
                       const char* route, const char* link0)
{
    // write_gaussian takes no arguments, so the dialog's values must be in gauset before it is
    // called. A multiplicity of 0 or less becomes 1.
    gauset.charge = dlg_text_to_int(charge);
    gauset.mult = positive_or(dlg_text_to_int(mult), 1);
    const double d = dlg_text_to_double(dielectric);
    // A dielectric constant that is not positive falls back to 1, the value of a vacuum.
    gauset.dielectric = d > 0 ? static_cast<float>(d) : 1.0f;
    keep_unless_empty(gauset.jobtitle, sizeof gauset.jobtitle, jobtitle);
    keep_unless_empty(gauset.route, sizeof gauset.route, route);
    keep_unless_empty(gauset.link0, sizeof gauset.link0, link0);
    // Follows the text passed in, not the stored field: an empty link0 leaves the old line in
    // gauset.link0 but sets this choice to 0.
    gauset.choice[GAU_CHECK] = (link0 != nullptr && link0[0] != '\0') ? 1 : 0;
    return write_gaussian();
}

void oniom_setup_ok(const char* const charges[3], const char* const mults[3], const char* route,
                    const char* high_atoms, const char* medium_atoms)
{
    for (int k = 0; k < 3; ++k) {
        oniomset.charge[k] = dlg_text_to_int(charges[k]);
        // The fallback is the layer's own earlier multiplicity, so a bad entry does not undo a
        // value accepted before.
        oniomset.mult[k] = positive_or(dlg_text_to_int(mults[k]), oniomset.mult[k]);
    }
    keep_unless_empty(gauset.route, sizeof gauset.route, route);
    // The layers cover the atoms present now, also those added since the
    // set-up dialog opened.
    reset_oniom_layers();
    // Layer 1 is high and 2 is medium. Both lists are applied after the reset, which would
    // otherwise wipe them, and a null list is treated as empty.
    assign_oniom_atoms(high_atoms != nullptr ? high_atoms : "", 1);
    assign_oniom_atoms(medium_atoms != nullptr ? medium_atoms : "", 2);
    oniomset.on = 1;
    compose_gaussian_route();
}

void gamess_setup_open()
{
    gamset.mult = 1;
    gamset.charge = 0;
    untitled_if_empty();
    gamset.dielectric = 1.0f;
    // A frequency run and an optimisation are not kept together: frequency wins. This has to be
    // settled before build_gamess_groups makes the texts.
    if (gamset.choice[GAU_FREQ] == 1)
        gamset.choice[GAU_OPT] = 0;
    build_gamess_groups();
}

int gamess_setup_ok(const char* charge, const char* mult, const char* dielectric, const char* const texts[7])
{
    gamset.charge = dlg_text_to_int(charge);
    const int m = dlg_text_to_int(mult);
    gamset.mult = m > 1 ? m : 1;
    const double d = dlg_text_to_double(dielectric);
    gamset.dielectric = d > 0 ? static_cast<float>(d) : 1.0f;
    // The order must match that of the caller's texts array, as the two are paired by index. The
    // loop's size of 80 holds because these seven fields are declared with 80 characters; a field
    // of another size would need its own.
    char* fields[7] = {gamset.title,      gamset.contrl_text,    gamset.system_text, gamset.basis_text,
                       gamset.guess_text, gamset.solvation_text, gamset.other_text};
    for (int k = 0; k < 7; ++k)
        keep_unless_empty(fields[k], 80, texts[k]);
    return write_gamess();
}

int hondo_setup_ok(const char* charge, const char* mult)
{
    hondoset.charge = dlg_text_to_int(charge);
    const double m = dlg_text_to_double(mult);
    hondoset.mult = m > 0 ? static_cast<int>(m) : 1;
    return write_hondo();
}

int adf_setup_ok(const char* charge, const char* mult)
{
    // As in the other set-ups, the values are stored first because the writer is called without
    // arguments.
    adfset.charge = dlg_text_to_int(charge);
    const int m = dlg_text_to_int(mult);
    adfset.mult = m > 1 ? m : 1;
    return write_adf();
}

int pqs_setup_ok(const char* charge, const char* mult, const char* const texts[5])
{
    pqsset.charge = dlg_text_to_int(charge);
    pqsset.mult = dlg_text_to_int(mult);
    // The sizes differ here, 60 for the title and percent_text and 80 for the rest, so each call
    // takes sizeof its own field.
    keep_unless_empty(pqsset.title, sizeof pqsset.title, texts[0]);
    keep_unless_empty(pqsset.scf_text, sizeof pqsset.scf_text, texts[1]);
    keep_unless_empty(pqsset.basis_text, sizeof pqsset.basis_text, texts[2]);
    keep_unless_empty(pqsset.geom_text, sizeof pqsset.geom_text, texts[3]);
    keep_unless_empty(pqsset.percent_text, sizeof pqsset.percent_text, texts[4]);
    return write_pqs();
}

int qchem_setup_ok(const char* charge, const char* mult, const char* const texts[5])
{
    qchemset.charge = dlg_text_to_int(charge);
    const int m = dlg_text_to_int(mult);
    qchemset.mult = m > 1 ? m : 1;
    // The caller's texts come in this order, which is not the order of the fields in QChemSet:
    // correlation is first, job type second.
    char* fields[5] = {qchemset.correlation_text, qchemset.jobtype_text, qchemset.exchange_text,
                       qchemset.basis_text, qchemset.comment_text};
    for (int k = 0; k < 5; ++k)
        keep_unless_empty(fields[k], 80, texts[k]);
    return write_qchem();
}

QmWriter qm_input_writer(int fmt)
{
    // The function is handed back, not called. Most codes give a dialog that writes on OK; Jaguar
    // and EHT have none here and write at once when the caller invokes the result.
    switch (fmt) {
    case FMT_MOPAC_INP: return open_mopdat_dialog;
    case FMT_GAUSS_INP: return open_gausdat_dialog;
    case FMT_GAMESS_INP: return open_gamesdat_dialog;
    case FMT_HONDO: return open_hondodat_dialog;
    case FMT_ADF: return open_adfdat_dialog;
    case FMT_PQS: return open_pqsdat_dialog;
    case FMT_QCHEM: return open_qchemdat_dialog;
    case FMT_JAGUAR_INP:
        return [] {
            return write_jaguar();
        };
    case FMT_EHT:
        return [] {
            return write_eht();
        };
    // Callers must test for nullptr before calling, since other format codes end up here.
    default: return nullptr;
    }
}
