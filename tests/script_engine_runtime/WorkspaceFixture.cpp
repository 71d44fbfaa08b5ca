// The core suite's workspace fixture, built into this suite as well for the station loops.
#include "tests/core/WorkspaceFixture.cpp"
