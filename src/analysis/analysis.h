// Records of the structure analysis that the shell and the view read.
#pragma once

struct SurfaceResults {
    float total, saturated, unsaturated, polar;   // square Angstrom
    float molvolume, molarvolume;
};
extern SurfaceResults surfres;

struct FitAtoms {
    int count;
    int atom[51];     // 1-based entries
    int flag;
};
extern FitAtoms fitatoms;

struct MultiQuery {
    float tol_dist[50], tol_angle[50], tol_dihed[50], tol_coupling[50];
    int ndist, nangle, ndihed, ncoupling;
    int nresults;
};
extern MultiQuery mquery;

// Every record above back to its start-up (empty) state.
void reset_analysis_records();
