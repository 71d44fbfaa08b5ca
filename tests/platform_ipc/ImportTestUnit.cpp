// The import tests' station, shared with these tests.
#include "tests/intake_import/ImportTestUtil.cpp"
