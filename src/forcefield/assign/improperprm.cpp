/*
 * Defines the two improper constant lists, which both start empty.
 */
#include "forcefield/assign/improperprm.h"

std::vector<float> improper_k;
std::vector<float> improper_phi0;
