// The pi results listing of the log: start Fock matrix, orbital energies,
// molecular orbitals and the density / bond-order matrices of the last pi
// cycle.
#include <cstdio>

#include "base/log.h"
#include "calc/pi/pioptions.h"
#include "calc/pi/pistate.h"

void print_pi_results()
{
    PiSystem& s = pisys;
    if (s.npi <= 0)
        return;
    s.pmat = s.bofirst;
    const bool write = !quietflag && outfile != nullptr;
    if (write)
        std::fputs("\nEIGENVALUES-Most to least stable \n", outfile);
    s.fock = s.startlast;
    print_pi_matrix(s.fock, " F Matrix ");
    if (write) {
        for (int i = 0; i < s.npi; ++i) {
            std::fprintf(outfile, " %8.4f", static_cast<double>(s.orbe[static_cast<std::size_t>(i)]));
            if ((i + 1) % 10 == 0)
                std::fputs("\n", outfile);
        }
        std::fputs("\n", outfile);
    }
    s.cmo = s.cmoprint;
    print_pi_matrix(s.cmo, " Molecular Orbitals ");
    s.penet = s.densprint;
    for (int i = 0; i < s.npi; ++i)
        s.pmat(i, i) = s.densprint(i, i);
    if (s.uhf_last == 0) {
        print_pi_matrix(s.ptot, " Electron Densit- Bond Order Matrix");
    } else {
        print_pi_matrix(s.palpha, "Alpha spin ELECTRON DENSITY-BOND ORDER MATRIX");
        print_pi_matrix(s.pbeta, "Beta spin ELECTRON DENSITY-BOND ORDER MATRIX");
    }
}
