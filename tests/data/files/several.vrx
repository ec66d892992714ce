{VRX Water molecule
NA 3
FL EINT4 UV1 PIPL1 
ATOMTYPES 1
SSNAME Water molecule
AT 1 6   0.0000   0.0000   0.0000 B 2 1 3 1 S 0 
AT 2 21   0.9572   0.0000   0.0000 B 1 1 S 0 
AT 3 21  -0.2400   0.9266   0.0000 B 1 1 S 0 
mmenergy QFX -0.500000
dipole_moment 1.850000
heat_formation -57.800000
moment_inertia 0.600000 1.200000 1.800000
}
{VRX Ammonia
NA 4
FL EINT4 UV1 PIPL1 
ATOMTYPES 1
SSNAME Ammonia
AT 1 8   0.0000   0.0000   0.0000 B 2 1 3 1 4 1 S 0 
AT 2 23   1.0120   0.0000   0.0000 B 1 1 S 0 
AT 3 23  -0.3370   0.9540   0.0000 B 1 1 S 0 
AT 4 23  -0.3370  -0.4770   0.8260 B 1 1 S 0 
mmenergy QFX 0.250000
dipole_moment 1.470000
heat_formation -11.000000
moment_inertia 1.700000 1.700000 2.700000
}
{VRX Formaldehyde
NA 4
FL EINT4 UV1 PIPL1 
ATOMTYPES 1
SSNAME Formaldehyde
AT 1 3   0.0000   0.0000   0.0000 B 2 2 3 1 4 1 S 0  P 
AT 2 7   1.2080   0.0000   0.0000 B 1 2 S 0  P 
AT 3 5  -0.5500   0.9400   0.0000 B 1 1 S 0 
AT 4 5  -0.5500  -0.9400   0.0000 B 1 1 S 0 
mmenergy QFX 2.500000
dipole_moment 2.330000
heat_formation -26.000000
moment_inertia 1.800000 13.000000 14.800000
}
