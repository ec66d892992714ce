// Neighbour-list build time against atom count at water density; not part of
// the test build:  g++ -std=c++17 -O2 -Isrc tests/data/ewald/nblist_scaling.cpp src/forcefield/nonbonded/*.cpp STUBS.o
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>
#include "forcefield/nonbonded/nblist.h"
int main(){
  for (int n : {3000, 6000, 12000, 24000, 48000}) {
    double L = std::cbrt(n / 0.1); double box[3]={L,L,L};
    std::mt19937 r(1); std::uniform_real_distribution<double> u(-0.5*L,0.5*L);
    std::vector<double> x(3*(n+1)); for (int i=3;i<3*(n+1);++i) x[i]=u(r);
    NeighbourList nl; auto t0=std::chrono::steady_clock::now(); nl.build(n,x.data(),9.0,0.5,box,nullptr);
    double dt=std::chrono::duration<double>(std::chrono::steady_clock::now()-t0).count();
    printf("N %6d box %.1f pairs %9d build %.3f s  per atom %.2f us\n", n, L, nl.npairs(), dt, dt/n*1e6);
  }
}
