// The station database tests' small workspace, shared with these tests.
#include "tests/core/WorkspaceFixture.cpp"
