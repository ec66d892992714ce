// Prints the Ewald figures of a water-box reference file: real space,
// self + reciprocal and total against OpenMM, the gradient difference, PME
// against the plain reciprocal sum, and timings. Not part of the test build:
//   W=$PWD; g++ -std=c++17 -O2 -I$W/src -I$W/.deps/kissfft -Dkiss_fft_scalar=double \
//     tests/data/ewald/ewald_figures.cpp src/forcefield/nonbonded/*.cpp src/forcefield/terms/ewaldsum.cpp \
//     src/forcefield/terms/pme.cpp src/forcefield/assign/ewald.cpp src/forcefield/assign/erfn.cpp \
//     STUBS.o -x c .deps/kissfft/kiss_fft.c -x none -o ewald_figures
// (STUBS: atoms, natom, ffterms, show_error, log_line), then
//   ./ewald_figures tests/data/ewald/water216.txt
#include <cstdio>
#include <cmath>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>
#include <chrono>
#include "forcefield/terms/ewaldsum.h"
#include "forcefield/terms/pme.h"
#include "forcefield/assign/ewald.h"
// Parses the reference file into 1-based arrays, then runs three timed stages on the same
// EwaldSystem. The first takes the full Ewald sum and compares its energies and gradient with the
// file's values. The second sets up a PME grid and compares its reciprocal part with the plain
// sum. The last times the neighbour list and the real-space gradient built on it.
int main(int argc, char** argv) {
  std::ifstream in(argv[1]); std::string line; std::map<std::string,double> key; double box[3];
  // Each array starts with a dummy atom 0, so atom i has its coordinates at 3*i and its charge at
  // i.
  std::vector<double> x{0,0,0}, q{0}, gr{0,0,0}; int n=0;
  while (std::getline(in,line)) { if (line.empty()||line[0]=='#') continue; std::istringstream ls(line);
    if (isalpha(line[0])) { std::string k; ls>>k; if (k=="box") ls>>box[0]>>box[1]>>box[2]; else ls>>key[k]; continue; }
    // An atom line holds x, y, z, charge and the three reference gradient components, in that
    // order.
    double v[7]; for (double&t:v) ls>>t; x.insert(x.end(),v,v+3); q.push_back(v[3]); gr.insert(gr.end(),v+4,v+7); ++n; }
  // The system points into x and q, so neither vector may grow from here on.
  EwaldSystem s; s.n=n; s.xyz=x.data(); s.q=q.data(); for(int k=0;k<3;++k) s.box[k]=box[k]; s.alpha=key["alpha"];
  // Assumes three consecutive atoms per water and lists its three pairs; with n = 6, o takes 1 and
  // 4.
  for (int o=1;o+2<=n;o+=3) s.scaled.insert(s.scaled.end(),{{o,o+1,1.0},{o,o+2,1.0},{o+1,o+2,1.0}});
  std::vector<double> g(x.size(),0.0); double vir[3]={0,0,0};
  auto t0=std::chrono::steady_clock::now();
  EwaldParts p = ewald_sum(s, 1e-14, g.data(), vir);
  auto t1=std::chrono::steady_clock::now();
  // Starts at 3 to skip the dummy atom. Dividing by the largest reference component keeps
  // near-zero components from inflating the ratio.
  double gm=0,dm=0; for (size_t k=3;k<g.size();++k){gm=std::max(gm,fabs(gr[k])); dm=std::max(dm,fabs(g[k]-gr[k]));}
  printf("n %d real %.9f (openmm %.9f rel %.2e)\nrecip+self %.9f (openmm %.9f rel %.2e)\ntotal %.9f (openmm %.9f rel %.2e)\ngrad maxdiff/max %.2e  plain-ewald time %.3f s\n",
    n, p.real, key["direct_group"], (p.real-key["direct_group"])/fabs(key["direct_group"]),
    p.recip+p.self, key["recip_group"], (p.recip+p.self-key["recip_group"])/fabs(key["recip_group"]),
    p.total(), key["total"], (p.total()-key["total"])/fabs(key["total"]), dm/gm, std::chrono::duration<double>(t1-t0).count());
  // Rounds 1.5 points per unit length up to a whole number, then takes the first listed size that
  // reaches it. The 1e-8 keeps exact products from going one too high: a box of 20 needs 30, not
  // 31.
  int nf[3]; for(int k=0;k<3;++k){int need=int(1.5*box[k]-1e-8)+1; nf[k]=0; for(int sz:fft_grid_sizes) if(sz>=need&&!nf[k]) nf[k]=sz;}
  // bspline_moduli takes no arguments, so the sizes and order go into the global first; pg.order
  // below must equal bsorder.
  ewald.nfft1=nf[0]; ewald.nfft2=nf[1]; ewald.nfft3=nf[2]; ewald.bsorder=8; bspline_moduli();
  PmePlan plan; plan.setup(nf[0],nf[1],nf[2]); PmeGrid pg; pg.order=8; pg.bsmod[0]=ewald.bsmod1.data(); pg.bsmod[1]=ewald.bsmod2.data(); pg.bsmod[2]=ewald.bsmod3.data();
  std::vector<double> gp(x.size(),0.0), ge(x.size(),0.0); double vp[3]={0,0,0}, ve[3]={0,0,0};
  t0=std::chrono::steady_clock::now();
  double ep = pme_recip(s,pg,plan,gp.data(),vp);
  t1=std::chrono::steady_clock::now();
  // Runs after t1 is taken, so the printed time is PME's alone.
  double ee = ewald_recip(s,1e-14,ge.data(),ve);
  gm=0;dm=0; for (size_t k=3;k<g.size();++k){gm=std::max(gm,fabs(ge[k])); dm=std::max(dm,fabs(gp[k]-ge[k]));}
  printf("grid %d %d %d  pme recip %.9f plain %.9f diff %.2e (rel to total %.2e)  grad maxdiff/max %.2e vir %.6f/%.6f  pme time %.3f s\n",
    nf[0],nf[1],nf[2], ep, ee, ep-ee, (ep-ee)/fabs(p.total()), dm/gm, vp[0], ve[0], std::chrono::duration<double>(t1-t0).count());
  NeighbourList nl; t0=std::chrono::steady_clock::now(); nl.build(n,x.data(),9.0,0.0,box,nullptr); t1=std::chrono::steady_clock::now();
  std::vector<double> gg(x.size(),0.0); double v2[3]={0,0,0};
  auto t2=std::chrono::steady_clock::now(); double er=ewald_real(s,nl,gg.data(),v2); auto t3=std::chrono::steady_clock::now();
  printf("list %d pairs %.4f s, real space grad %.4f s (%.3f)\n", nl.npairs(), std::chrono::duration<double>(t1-t0).count(), std::chrono::duration<double>(t3-t2).count(), er);
}
