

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

