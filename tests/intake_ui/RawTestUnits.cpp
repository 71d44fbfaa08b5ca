// The raw-data tests' workspace with its transfer station, shared with these tests.
#include "tests/core/WorkspaceFixture.cpp"
#include "tests/intake_raw/RawTransferTestUtil.cpp"
