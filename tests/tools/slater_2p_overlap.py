#!/usr/bin/python3
# Reference overlaps of two normalised Slater 2p orbitals by numerical
# quadrature, for tests/calc/pi/piintegrals_test.cpp.
#
#   phi_a = sqrt(za^5/pi) * r_a * exp(-za r_a) * cos(theta_a)   (p along a unit vector)
#
# The overlap is integrated in prolate spheroidal coordinates
# (mu in [1, inf), nu in [-1, 1], phi), in which both exponentials are smooth:
#   r_a = R/2 (mu + nu), r_b = R/2 (mu - nu), dV = (R/2)^3 (mu^2 - nu^2) dmu dnu dphi.
# Sigma: both orbitals along the bond axis z, pointing the same way
#   z_a = R/2 (1 + mu nu), z_b = R/2 (mu nu - 1).
# Pi: both along x; x^2 = (R/2)^2 (mu^2 - 1)(1 - nu^2) cos^2 phi, the phi
# integral gives pi.
# Run: /usr/bin/python3 tests/tools/slater_2p_overlap.py  (needs python3-scipy)
import math
from scipy import integrate

def overlap(R, za, zb):
    h = R / 2.0
    norm = math.sqrt(za**5 / math.pi) * math.sqrt(zb**5 / math.pi)
    def base(mu, nu):
        return math.exp(-za * h * (mu + nu) - zb * h * (mu - nu)) * h**3 * (mu * mu - nu * nu)
    def fsig(mu, nu):
        return base(mu, nu) * h * (1 + mu * nu) * h * (mu * nu - 1) * 2 * math.pi
    def fpi(mu, nu):
        return base(mu, nu) * h * h * (mu * mu - 1) * (1 - nu * nu) * math.pi
    opts = dict(epsabs=1e-14, epsrel=1e-13)
    sig = integrate.dblquad(fsig, -1, 1, 1, math.inf, **opts)[0]
    pi_ = integrate.dblquad(fpi, -1, 1, 1, math.inf, **opts)[0]
    return norm * pi_, norm * sig

cases = [
    (2.6456, 1.625, 1.625),   # C-C 1.40 A, carbon exponents
    (2.5000, 1.566, 1.566),
    (4.5000, 1.625, 1.625),
    (8.0000, 1.625, 1.625),
    (2.5700, 1.625, 1.950),   # C-N
    (2.3150, 1.625, 2.275),   # C-O
    (5.0000, 1.625, 2.275),
    (2.6456, 1.950, 1.625),   # exponents swapped
    (2.7000, 1.566, 1.816),   # tau = 0.074
]
for R, za, zb in cases:
    s_pi, s_sig = overlap(R, za, zb)
    print("    {%.4f, %.4f, %.4f, %.12f, %.12f}," % (R, za, zb, s_pi, s_sig))
