// The raw-data and import tests' workspace with its stations, shared with these tests.
#include "tests/core/WorkspaceFixture.cpp"
#include "tests/intake_import/ImportTestUtil.cpp"
#include "tests/intake_raw/RawTransferTestUtil.cpp"
