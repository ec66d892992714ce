// Stands in for MOPAC in the GUI tests of Compute > Mopac: records the
// arguments it was given and the folder it runs in (standin.log), checks
// that its one argument names an input file there, and writes the files
// MOPAC 22 leaves, under MOPAC 22's names (the whole input name with .arc
// and .out appended) and with the text MOPAC 22.0.6 wrote for methanol
// (PM3) here: the archive whole, the end of the output. When the file
// standin.linger is in the folder it then waits 90 s before it exits, as a
// MOPAC process that lingers after its job. Exit code 0 when the input was
// found, 3 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const char* const ARCHIVE = R"MOPAC(

                     SUMMARY OF  PM3 CALCULATION

                                                       MOPAC v22.0.6 Linux
                                                       Thu Dec 17 04:44:17 2026

           Empirical Formula: C H4 O  =     6 atoms

 PM3
 methanol



     GEOMETRY OPTIMISED USING EIGENVECTOR FOLLOWING (EF).     
     SCF FIELD WAS ACHIEVED                                   

          HEAT OF FORMATION       =        -51.89873 KCAL/MOL =    -217.14429 KJ/MOL
          GRADIENT NORM           =          0.28521          =       0.11644 PER ATOM
          DIPOLE                  =          1.48718 DEBYE   POINT GROUP:  Cs  
          NO. OF FILLED LEVELS    =          7
          IONIZATION POTENTIAL    =         11.138047 EV
          HOMO LUMO ENERGIES (EV) =        -11.138  3.509
          MOLECULAR WEIGHT        =         32.0420
          COSMO AREA              =         65.89 SQUARE ANGSTROMS
          COSMO VOLUME            =         47.10 CUBIC ANGSTROMS

          MOLECULAR DIMENSIONS (Angstroms)

            Atom       Atom       Distance
            H     4    H     3     2.76956
            O     2    H     5     1.85318
            H     6    O     2     1.56550
          SCF CALCULATIONS        =         12
          WALL-CLOCK TIME         =      0.133 SECONDS
          COMPUTATION TIME        =      0.032 SECONDS


          FINAL GEOMETRY OBTAINED
 PM3
 methanol

  C    -0.03621933 +1   0.65300943 +1   0.00006922 +1
  O    -0.05448515 +1  -0.74171135 +1  -0.00005124 +1
  H     0.84654152 +1  -1.03871156 +1   0.00009848 +1
  H    -1.09165530 +1   0.93963549 +1  -0.00002143 +1
  H     0.45326747 +1   1.05994736 +1   0.89343571 +1
  H     0.45321484 +1   1.05987422 +1  -0.89354754 +1

)MOPAC";

// The tables here depend on one another, so a changed number has to be carried through. With 7
// filled levels, the seventh eigenvalue, -11.13805, and the eighth, 3.50891, are the HOMO and LUMO
// printed above as -11.138 and 3.509. The six net charges add up to zero, and the dipole's SUM
// row, 1.234, 0.830 and 0.000, has the length 1.487. The coordinates appear twice, with 8 decimals
// and then with 9: x of atom 1 is -0.03621933 and -0.036219331.
const char* const OUTPUT_END = R"MOPAC(
                              PM3 CALCULATION
                                                       MOPAC v22.0.6 Linux
                                                       Thu Dec 17 04:44:17 2026




          FINAL HEAT OF FORMATION =        -51.89873 KCAL/MOL =    -217.14429 KJ/MOL


          COSMO AREA              =         65.89 SQUARE ANGSTROMS
          COSMO VOLUME            =         47.10 CUBIC ANGSTROMS

          GRADIENT NORM           =          0.28521          =       0.11644 PER ATOM
          IONIZATION POTENTIAL    =         11.138047 EV
          HOMO LUMO ENERGIES (EV) =        -11.138  3.509
          NO. OF FILLED LEVELS    =          7
          MOLECULAR WEIGHT        =         32.0420         POINT GROUP:  Cs  

          MOLECULAR DIMENSIONS (Angstroms)

            Atom       Atom       Distance
            H     4    H     3     2.76956
            O     2    H     5     1.85318
            H     6    O     2     1.56550


          SCF CALCULATIONS        =         12

          WALL-CLOCK TIME         =      0.133 SECONDS
          COMPUTATION TIME        =      0.031 SECONDS




   ATOM   CHEMICAL          X               Y               Z
  NUMBER   SYMBOL      (ANGSTROMS)     (ANGSTROMS)     (ANGSTROMS)

     1       C         -0.03621933  *   0.65300943  *   0.00006922  *
     2       O         -0.05448515  *  -0.74171135  *  -0.00005124  *
     3       H          0.84654152  *  -1.03871156  *   0.00009848  *
     4       H         -1.09165530  *   0.93963549  *  -0.00002143  *
     5       H          0.45326747  *   1.05994736  *   0.89343571  *
     6       H          0.45321484  *   1.05987422  *  -0.89354754  *

                             CARTESIAN COORDINATES

   1    C       -0.036219331     0.653009433     0.000069215
   2    O       -0.054485154    -0.741711354    -0.000051243
   3    H        0.846541524    -1.038711561     0.000098482
   4    H       -1.091655300     0.939635489    -0.000021433
   5    H        0.453267470     1.059947355     0.893435712
   6    H        0.453214838     1.059874224    -0.893547536


           Empirical Formula: C H4 O  =     6 atoms



      MOLECULAR POINT GROUP   :   Cs  


                  EIGENVALUES  
 -38.18364 -26.49402 -18.00494 -15.52269 -15.51800 -12.46181 -11.13805   3.50891
   3.89458   4.22672   4.38878   5.64823


              NET ATOMIC CHARGES AND DIPOLE CONTRIBUTIONS

  ATOM NO.   TYPE          CHARGE      No. of ELECS.   s-Pop       p-Pop       
    1          C           0.069965        3.9300     1.12405     2.80598
    2          O          -0.308944        6.3089     1.80687     4.50208
    3          H           0.180935        0.8191     0.81906
    4          H           0.041010        0.9590     0.95899
    5          H           0.008536        0.9915     0.99146
    6          H           0.008498        0.9915     0.99150
 DIPOLE           X         Y         Z       TOTAL
 POINT-CHG.     0.626     0.689     0.000     0.931
 HYBRID         0.608     0.141     0.000     0.624
 SUM            1.234     0.830     0.000     1.487


          ATOMIC ORBITAL ELECTRON POPULATIONS

     Atom    s        px        py        pz   
    1  C   1.12405   0.99819   0.83966   0.96813
    2  O   1.80687   1.33171   1.19159   1.97877
    3  H   0.81906
    4  H   0.95899
    5  H   0.99146
    6  H   0.99150

 **********************
 *                    *
 * JOB ENDED NORMALLY *
 *                    *
 **********************



 TOTAL JOB TIME:             0.15 SECONDS

 == MOPAC DONE ==
)MOPAC";

// Creates the file or replaces an existing one, and returns false when it can't be opened or
// closed properly.
bool write_text(const std::string& path, const char* text)
{
    // Binary mode keeps the line ends as bare \n; text mode on Windows would write \r\n.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    std::fputs(text, f);
    // Buffered text may reach the disk only at the close, so a failure there counts as a failed
    // write.
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    char cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof cwd, cwd);
    // The log comes before any check, so a run that ends with code 3 still leaves its arguments on
    // record. The relative name puts it in the current folder.
    FILE* log = std::fopen("standin.log", "w");
    // A log that can't be created doesn't stop the run.
    if (log != nullptr) {
        std::fprintf(log, "argc=%d\ncwd=%s\n", argc, cwd);
        // Starts at 1 because argv[0] is the program itself.
        for (int k = 1; k < argc; ++k)
            std::fprintf(log, "arg%d=%s\n", k, argv[k]);
        std::fclose(log);
    }
    // argc counts the program name, so 2 means exactly one argument. A name with a space passed
    // without quotes, such as my job.mop, arrives as two and gives argc 3.
    if (argc != 2)
        return 3;
    // Opening the input only proves that it exists and can be read; its content has no effect on
    // the results. A relative name is looked up in the folder logged as cwd.
    FILE* in = std::fopen(argv[1], "r");
    if (in == nullptr)
        return 3;
    std::fclose(in);
    const std::string input = argv[1];
    // The suffix follows the full name: job.mop gives job.mop.arc and job.mop.out. The archive is
    // closed before the output is begun, and if it fails the output isn't tried. A failed write
    // also ends with code 3.
    if (!write_text(input + ".arc", ARCHIVE) || !write_text(input + ".out", OUTPUT_END))
        return 3;
    // Tested only after both results are closed, so they are complete while the process is still
    // running. Only the presence of the name matters, not what the file holds.
    if (GetFileAttributesA("standin.linger") != INVALID_FILE_ATTRIBUTES)
        Sleep(90000);
    return 0;
}
