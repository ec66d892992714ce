// Headless set-up dialogs of the quantum-chemistry inputs: each is recorded
// as shown, and an answer of 1 presses OK on the fields as the dialog fills
// them when it opens (charge 0, multiplicity 1, the structure's title).
#include "formats/qm/qmdialogs.h"

#include "formats/qm/qmset.h"
#include "formats/qm/qmsetup.h"
#include "formats/qm/qmwriters.h"
#include "model/atoms.h"
#include "platform/headless.h"

namespace {
// Runs each set-up dialog in three steps: prepare the fields as on opening, record the dialog and
// take an answer, then pass the fields to that program's OK routine as text. Only an answer of 1
// goes on to the OK routine, whose result is returned; any other answer returns 0. The preparation
// comes before the question, so what it changed in the shared settings stays changed after a
// cancel.
bool accepted(const char* name, const char* caption)
{
    headless::shown().push_back({"dialog", name, caption});
    return headless::next_answer() == 1;
}
} // namespace

int open_mopdat_dialog()
{
    // All three flags are set before the keyword line is built and remain set if the dialog is
    // cancelled.
    mopset.opt_bond = mopset.opt_angle = mopset.opt_dihedral = 1;
    build_mopac_keyword_line(0, 1);
    if (!accepted("MOPDAT", "Ampac and Mopac Setup"))
        return 0;
    return mopac_setup_ok(mopset.keywords, "", title);
}

int open_gausdat_dialog()
{
    gaussian_setup_open();
    if (!accepted("GAUSDAT", "Gaussian Setup"))
        return 0;
    // Route and link0 are read after gaussian_setup_open has run, so they are passed as it left
    // them.
    return gaussian_setup_ok("0", "1", "1.0", title, gauset.route, gauset.link0);
}

int open_gamesdat_dialog()
{
    gamess_setup_open();
    if (!accepted("GAMESDAT", "Games Setup"))
        return 0;
    // The texts are matched by position, so their order must agree with what gamess_setup_ok
    // expects; the title comes first.
    const char* texts[7] = {title, gamset.contrl_text, gamset.system_text, gamset.basis_text, gamset.guess_text,
                            gamset.solvation_text, gamset.other_text};
    return gamess_setup_ok("0", "1", "1.0", texts);
}

int open_hondodat_dialog()
{
    // This runs before the question, so it takes effect on cancel too.
    untitled_if_empty();
    if (!accepted("HONDODAT", "Hondo Setup"))
        return 0;
    return hondo_setup_ok("0", "1");
}

int open_adfdat_dialog()
{
    untitled_if_empty();
    if (!accepted("ADFDAT", "Adf Setup"))
        return 0;
    return adf_setup_ok("0", "1");
}

int open_pqsdat_dialog()
{
    build_pqs_keywords_text();
    if (!accepted("PQSDAT", "PQS Setup"))
        return 0;
    // The empty first and last entries hold their places, keeping the three keyword texts at
    // indexes 1 to 3.
    const char* texts[5] = {"", pqsset.scf_text, pqsset.basis_text, pqsset.geom_text, ""};
    return pqs_setup_ok("0", "1", texts);
}

int open_qchemdat_dialog()
{
    // Charge and multiplicity are reset before the texts are built, and they match the "0" and "1"
    // passed on OK.
    qchemset.mult = 1;
    qchemset.charge = 0;
    build_qchem_keywords_text();
    if (!accepted("QCHEMDAT", "Q-Chem Setup"))
        return 0;
    const char* texts[5] = {qchemset.correlation_text, qchemset.jobtype_text, qchemset.exchange_text,
                            qchemset.basis_text, ""};
    return qchem_setup_ok("0", "1", texts);
}
