// Included in every test program's sources by the build. The folders and
// files the tests read (TEST_FIXTURES_DIR, SUPPORT_FILES_DIR, ...) are
// defined as test_path("NAME"): their values are written when the build is
// configured into one generated source of the build folder, so the tests'
// own compiles do not name the clone's folders and the compiler cache
// shares them between clones.
#pragma once

// The path the build named NAME; the program ends when it named none.
const char* test_path(const char* name);
