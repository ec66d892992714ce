// The abort flag and the running-job mark.
#include "ui/abort.h"

#include <cassert>

int abortflag = 0;

namespace {
// A depth, not a yes/no mark: when a nested job ends, job_running stays true until the outer one
// ends too.
int jobdepth = 0;
}

void set_abort_flag(int value)
{
    // Other values leave the flag unchanged.
    if (value == 0 || value == 1)
        abortflag = value;
}

int get_abort_flag()
{
    return abortflag;
}

void begin_job()
{
    ++jobdepth;
}

void end_job()
{
    assert(jobdepth > 0);
    if (jobdepth > 0)
        --jobdepth;
}

bool job_running()
{
    return jobdepth > 0;
}
