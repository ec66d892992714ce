// The process-wide pi-system record.
#include "calc/pi/pistate.h"

PiSystem pisys;
int vescf_maxiter = 180;
