// Definitions of the shell switches with their start-up values.
#include "shell/state.h"

#include "forcefield/setup/ffield.h"

int ffsel = FF_QFX;
int elecmode = ELEC_QQ;
int printlevel = 0;
int addconst = 0;
int hbondopt = 1;
int hideh = 0;
int extcharges = 0;
int gasteiger = 0;
ToolState toolstate{0, 1, 0, 0, 0, 0, 1.0f};
int toolmode = 0;
