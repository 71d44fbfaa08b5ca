// The station database tests' small workspace and the import tests' station, shared with these tests.
#include "tests/core/WorkspaceFixture.cpp"
#include "tests/intake_import/ImportTestUtil.cpp"
