// The order of the bonded parameter steps of a calculation set-up.
#include "forcefield/assign/assign.h"

#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/kangle.h"
#include "forcefield/assign/kbond.h"
#include "forcefield/assign/kcross.h"
#include "forcefield/assign/kopbend.h"
#include "forcefield/assign/ktorsion.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"

// Resets the bond, angle, torsion and cross-term storage, then runs each parameter step that an
// enabled term needs. Bonds come first, and their failure returns 0 before another step has run.
int assign_bonded_params(FILE* errfile, Status& st)
{
    FFTerms& t = ffterms;
    size_bond_params();
    size_angle_params();
    size_torsion_params();
    // The cross-term lists grow by appending, so records of an earlier set-up would otherwise
    // remain.
    clear_cross_params();
    if (t.use_bond || t.use_strbnd) {
        if (kbond(errfile, st) == 0)
            return 0;
    }
    if (t.use_angle || t.use_strbnd || t.use_angang)
        kangle(errfile);
    // One switch is enough: with only use_angle set, kopbend still runs, after kangle.
    if (t.use_angle || t.use_oop || t.use_wilson)
        kopbend(st);
    if (t.use_torsion || t.use_strtor || t.use_pitors)
        ktorsion(errfile);
    if (t.use_strbnd)
        kstrbnd();
    if (t.use_angang)
        kangang();
    if (t.use_strtor)
        kstrtors();
    if (t.use_urey)
        kureybrad();
    return 1;
}
