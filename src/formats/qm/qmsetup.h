// What the set-up dialogs of the quantum-chemistry programs do when they
// open and when OK is pressed, apart from the controls themselves: the
// window dialogs and the headless answers share these steps.
// The OK steps that write a file return 1 when it was saved and 0 when the
// save failed (already reported to the user).
#pragma once

// MOPAC keyword line from mopset's choices with the charge and multiplicity.
void build_mopac_keyword_line(int charge, int mult);
// OK of MOPDAT: the typed keyword line (kept when not empty), the additional
// keywords appended, the title (kept when not empty); writes the file.
int mopac_setup_ok(const char* keywords, const char* additional, const char* title);

// Opening GAUSDAT: layer charges 0 and multiplicities 1, the structure's
// title "Untitled" when empty, the checkpoint link-0 line, ONIOM off, the
// route composed and every atom in the low layer.
void gaussian_setup_open();
// OK of GAUSDAT with the texts of its fields; writes the file.
int gaussian_setup_ok(const char* charge, const char* mult, const char* dielectric, const char* jobtitle,
                       const char* route, const char* link0);
// OK of the ONIOM dialog: charges, multiplicities (kept unless above 0),
// the route text, the high and medium atom lists; ONIOM on, route composed.
void oniom_setup_ok(const char* const charges[3], const char* const mults[3], const char* route,
                    const char* high_atoms, const char* medium_atoms);

// Opening GAMESDAT: charge 0, multiplicity 1, dielectric 1.0, the title
// "Untitled" when empty, Optimize and Frequencies never both, groups built.
void gamess_setup_open();
// OK of GAMESDAT: texts of the Charge, Multiplicity and Dielectric boxes and
// of the Title and six group boxes (each kept when empty); writes the file.
int gamess_setup_ok(const char* charge, const char* mult, const char* dielectric, const char* const texts[7]);

// The structure's title becomes "Untitled" when it is empty.
void untitled_if_empty();

// OK of HONDODAT, ADFDAT, PQSDAT and QCHEMDAT with their typed values; each writes its file.
int hondo_setup_ok(const char* charge, const char* mult);
int adf_setup_ok(const char* charge, const char* mult);
// texts: Title, Scf, Basis, Geom, "%:" (each kept when empty).
int pqs_setup_ok(const char* charge, const char* mult, const char* const texts[5]);
// texts: Correlation, JobType, Exchange, Basis, Comment (each kept when empty).
int qchem_setup_ok(const char* charge, const char* mult, const char* const texts[5]);
