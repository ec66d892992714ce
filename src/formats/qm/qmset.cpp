// Start values of the quantum-chemistry set-up choices.
#include "formats/qm/qmset.h"

GauSet gauset = {};
GamSet gamset = {};
MopSet mopset = {1, 0, 0, 0, 0, 0, 1, 0};
QChemSet qchemset = {};
PqsSet pqsset = {};
HondoSet hondoset = {{8, 0, 0, 0, 0}};

void reset_qm_settings()
{
    gauset = GauSet{};
    gamset = GamSet{};
    mopset = MopSet{1, 0, 0, 0, 0, 0, 1, 0};
    qchemset = QChemSet{};
    pqsset = PqsSet{};
    hondoset = HondoSet{{8, 0, 0, 0, 0}};
}
