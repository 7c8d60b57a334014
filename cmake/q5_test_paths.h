// Forced into every source of a test program (see q5_tests in cmake/Q5.cmake).
// The two folders a test reads from are defined in a source generated per
// program, so that no absolute path is part of any other compile: a clone in
// another folder then reuses the compiler cache's objects.
#pragma once

extern const char q5_test_data_dir[];  // the program's tests/data folder
extern const char q5_bin_dir[];        // where the built programs are

#define Q5_TEST_DATA_DIR q5_test_data_dir
#define Q5_BIN_DIR q5_bin_dir
