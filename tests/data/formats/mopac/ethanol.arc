

                     SUMMARY OF  PM7 CALCULATION

                                                       MOPAC v22.0.6 Linux
                                                       Tue Dec 15 18:35:28 2026

           Empirical Formula: C2 H6 O  =     9 atoms

 PM7 AUX
 ethanol



     GEOMETRY OPTIMISED USING EIGENVECTOR FOLLOWING (EF).     
     SCF FIELD WAS ACHIEVED                                   

          HEAT OF FORMATION       =        -57.83101 KCAL/MOL =    -241.96493 KJ/MOL
          GRADIENT NORM           =          0.96353          =       0.32118 PER ATOM
          DIPOLE                  =          2.05517 DEBYE   POINT GROUP:  C1  
          NO. OF FILLED LEVELS    =         10
          IONIZATION POTENTIAL    =         10.647177 EV
          HOMO LUMO ENERGIES (EV) =        -10.647  2.965
          MOLECULAR WEIGHT        =         46.0688
          COSMO AREA              =         86.83 SQUARE ANGSTROMS
          COSMO VOLUME            =         68.82 CUBIC ANGSTROMS

          MOLECULAR DIMENSIONS (Angstroms)

            Atom       Atom       Distance
            H     9    H     5     3.61078
            H     8    H     4     3.10454
            H     6    H     7     2.81339
          SCF CALCULATIONS        =         16
          WALL-CLOCK TIME         =      0.094 SECONDS
          COMPUTATION TIME        =      0.057 SECONDS


          FINAL GEOMETRY OBTAINED
 PM7 AUX
 ethanol

  C    -0.89846767 +1   0.18140782 +1  -0.01917320 +1
  C     0.45899371 +1  -0.51103674 +1  -0.05781865 +1
  O     1.45486431 +1   0.28540815 +1   0.55304899 +1
  H    -0.88828278 +1   1.12741433 +1  -0.57076557 +1
  H    -1.68436412 +1  -0.44498769 +1  -0.45463500 +1
  H    -1.19197051 +1   0.40875520 +1   1.01435063 +1
  H     0.77763339 +1  -0.74769583 +1  -1.08850392 +1
  H     0.48072750 +1  -1.43291391 +1   0.55538556 +1
  H     1.48692300 +1   1.17234022 +1   0.14942934 +1

