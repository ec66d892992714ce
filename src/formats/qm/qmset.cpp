// Start values of the quantum-chemistry set-up choices.
#include "formats/qm/qmset.h"

namespace {
// Holds the set-up records the dialogs share. They start as zeros and empty texts, except MOPAC
// (hamiltonian 1, vectors 1) and HONDO (basis 8), whose constants serve start-up and
// reset_qm_settings alike.
constexpr MopSet kMopStart = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, "", ""};
constexpr HondoSet kHondoStart = {0, 0, 8, 0, 0, 0, 0};
} // namespace

GauSet gauset = {};
OniomSet oniomset = {};
GamSet gamset = {};
MopSet mopset = kMopStart;
QChemSet qchemset = {};
PqsSet pqsset = {};
HondoSet hondoset = kHondoStart;
AdfSet adfset = {};

void reset_qm_settings()
{
    gauset = GauSet{};
    oniomset = OniomSet{};
    gamset = GamSet{};
    mopset = kMopStart;
    qchemset = QChemSet{};
    pqsset = PqsSet{};
    hondoset = kHondoStart;
    adfset = AdfSet{};
}
