

                     SUMMARY OF  PM7 CALCULATION

                                                       MOPAC v22.0.6 Linux
                                                       Tue Dec 15 18:35:28 2026

           Empirical Formula: C3 H6 O

 PM7 AUX
 acetone



     GEOMETRY OPTIMISED USING EIGENVECTOR FOLLOWING (EF).     
     SCF FIELD WAS ACHIEVED                                   

          HEAT OF FORMATION       =        -55.47046 KCAL/MOL =    -232.08840 KJ/MOL
          GRADIENT NORM           =          0.40364          =       0.12764 PER ATOM
          DIPOLE                  =          3.36184 DEBYE   POINT GROUP:  C2v 
          NO. OF FILLED LEVELS    =         12
          IONIZATION POTENTIAL    =         10.242593 EV
          HOMO LUMO ENERGIES (EV) =        -10.243  0.913
          MOLECULAR WEIGHT        =         58.0798
          COSMO AREA              =        100.84 SQUARE ANGSTROMS
          COSMO VOLUME            =         84.59 CUBIC ANGSTROMS

          MOLECULAR DIMENSIONS (Angstroms)

            Atom       Atom       Distance
            H     9    H     7     4.31115
            H     6    O     4     2.78842
            H     5    H    10     1.67615
          SCF CALCULATIONS        =          9
          WALL-CLOCK TIME         =      0.094 SECONDS
          COMPUTATION TIME        =      0.034 SECONDS


          FINAL GEOMETRY OBTAINED
 PM7 AUX
 acetone

  C     0.00000000 +0    0.0000000 +0    0.0000000 +0     0     0     0
  C     1.50166321 +1    0.0000000 +0    0.0000000 +0     1     0     0
  C     1.50141698 +1  116.5934506 +1    0.0000000 +0     2     1     0
  O     1.20469460 +1  121.7628042 +1  179.9798004 +1     2     3     1
  H     1.09725918 +1  111.5021449 +1 -119.1716838 +1     1     2     4
  H     1.09688225 +1  107.5721133 +1  122.6870302 +1     1     5     2
  H     1.10073817 +1  107.3401868 +1 -115.2844684 +1     1     6     5
 
           Empirical Formula: C3 H6 O  =    10 atoms
