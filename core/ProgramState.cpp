#include "core/ProgramState.h"

std::array<QString, MaxWorkspaces + 1> WorkspacePaths;
int CurrentWorkspace = 0;
