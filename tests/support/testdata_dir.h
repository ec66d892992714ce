// Where the tests' data folder is. The path is a run-time value, kept out of
// every test's compile line, so that a checkout in another folder can reuse
// the compiled tests from the compiler cache.
#pragma once

const char* vx_test_data_dir();

#define VX_TEST_DATA (vx_test_data_dir())
