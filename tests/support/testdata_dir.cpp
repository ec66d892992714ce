/*
 * Expands VX_TEST_DATA_DIR in one place and returns it to callers.
 */
#include "support/testdata_dir.h"

const char* vx_test_data_dir() { return VX_TEST_DATA_DIR; }
