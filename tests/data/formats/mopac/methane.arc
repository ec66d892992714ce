

                     SUMMARY OF  PM7 CALCULATION

                                                       MOPAC v22.0.6 Linux
                                                       Tue Dec 15 18:35:27 2026

           Empirical Formula: C H4  =     5 atoms

 PM7 AUX
 methane



     GEOMETRY OPTIMISED USING EIGENVECTOR FOLLOWING (EF).     
     SCF FIELD WAS ACHIEVED                                   

          HEAT OF FORMATION       =        -14.40441 KCAL/MOL =     -60.26806 KJ/MOL
          GRADIENT NORM           =          0.03077          =       0.01376 PER ATOM
          DIPOLE                  =          0.00013 DEBYE   POINT GROUP:  Td  
          NO. OF FILLED LEVELS    =          4
          IONIZATION POTENTIAL    =         13.727714 EV
          HOMO LUMO ENERGIES (EV) =        -13.728  5.914
          MOLECULAR WEIGHT        =         16.0426
          COSMO AREA              =         54.81 SQUARE ANGSTROMS
          COSMO VOLUME            =         37.06 CUBIC ANGSTROMS

          MOLECULAR DIMENSIONS (Angstroms)

            Atom       Atom       Distance
            H     4    H     3     1.77209
            H     2    H     5     1.77203
            H     5    H     3     1.25301
          SCF CALCULATIONS        =          4
          WALL-CLOCK TIME         =      0.109 SECONDS
          COMPUTATION TIME        =      0.034 SECONDS


          FINAL GEOMETRY OBTAINED
 PM7 AUX
 methane

  C     0.00000000 +0    0.0000000 +0    0.0000000 +0     0     0     0
  H     1.08516649 +1    0.0000000 +0    0.0000000 +0     1     0     0
  H     1.08515826 +1  109.4739963 +1    0.0000000 +0     1     2     0
  H     1.08515123 +1  109.4729471 +1 -120.0075557 +1     1     2     3
  H     1.08513188 +1  109.4699467 +1  119.9968591 +1     1     2     3

