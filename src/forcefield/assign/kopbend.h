// Out-of-plane bending parameters: which angles at trigonal centres carry an
// out-of-plane term and its constant, and the right-angle bends of
// square-planar metal centres.
#pragma once

#include "base/status.h"

// Fills angles.angle_oop, angle_oop_k and noop; may append angles (with
// their per-angle entries) and clear use_oop. Runs after kangle. Metal bends
// past the angle list's room are left out, with a warning in st.
void kopbend(Status& st);
