// Out-of-plane bending parameters: which angles at trigonal centres carry an
// out-of-plane term and its constant, and the right-angle bends of
// square-planar metal centres.
#pragma once

// Fills angles.angle_oop, angle_oop_k and noop; may append angles (with
// their per-angle entries) and clear use_oop. Runs after kangle.
void kopbend();
