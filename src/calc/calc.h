// Records of the calculations that the shell, the view and the files read
// and write: energy totals, molecular properties and the settings blocks
// touched from outside. (Restraints and centroids: model/restraints.h.)
#pragma once

// Energy component totals, kcal/mol, and the virial diagonal (x, y, z).
struct Energies {
    double total, str, bnd, strbnd, vdw14, vdw, tor, qq, oop, aa, strtor, hb, imptor, solv;
    double improp, urey;   // harmonic impropers, Urey-Bradley
    double vir[3];
};
extern Energies energies;

// Molecular properties; all 0 until computed.
struct MolProps {
    double dipole, molweight, exactmass, heatform, strain, ix, iy, iz;
};
extern MolProps molprops;

// Pi-electron options touched outside the pi calculation.
struct PiOptions {
    int scf;        // 1 RHF, 2 UHF
    int huckel;     // Hueckel start
    int planar;     // planar switch
    int pipr;       // PIPR option
};
extern PiOptions pistuf;

struct DynSettings {
    int running;    // 1 while a dynamics run prints progress
};
extern DynSettings dynset;

extern int minmethod;    // minimizer method, 3 at start-up
