

                     SUMMARY OF  PM7 CALCULATION

                                                       MOPAC v22.0.6 Linux
                                                       Tue Dec 15 18:35:27 2026

           Empirical Formula: H2 O  =     3 atoms

 PM7 AUX
 water



     GEOMETRY OPTIMISED USING EIGENVECTOR FOLLOWING (EF).     
     SCF FIELD WAS ACHIEVED                                   

          HEAT OF FORMATION       =        -57.79970 KCAL/MOL =    -241.83393 KJ/MOL
          GRADIENT NORM           =          0.32668          =       0.18861 PER ATOM
          DIPOLE                  =          2.13006 DEBYE   POINT GROUP:  C2v 
          NO. OF FILLED LEVELS    =          4
          IONIZATION POTENTIAL    =         12.115227 EV
          HOMO LUMO ENERGIES (EV) =        -12.115  4.051
          MOLECULAR WEIGHT        =         18.0152
          COSMO AREA              =         42.43 SQUARE ANGSTROMS
          COSMO VOLUME            =         25.19 CUBIC ANGSTROMS

          MOLECULAR DIMENSIONS (Angstroms)

            Atom       Atom       Distance
            H     3    H     2     1.51844
            O     1    H     3     0.57966
            H     2    O     1     0.00000
          SCF CALCULATIONS        =          4
          WALL-CLOCK TIME         =      0.055 SECONDS
          COMPUTATION TIME        =      0.019 SECONDS


          FINAL GEOMETRY OBTAINED
 PM7 AUX
 water

  O     0.00742005 +1   0.39204294 +1   0.00000000 +1
  H    -0.76260752 +1  -0.17309669 +1  -0.00000000 +1
  H     0.75555734 +1  -0.20193602 +1   0.00000000 +1

