#pragma once

// Suites of the evaluation windows that read the shell's example workspace, built once per suite
// with its data ending on ExampleEndDay.

#include "core/base/DateHelpers.h"
#include "core/base/ProgramState.h"
#include "shell/ExampleWorkspace.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

inline const double ExampleEndDay = EncodeDate(2024, 5, 1);

class TExampleWorkspaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(CreateExampleWorkspace(dir->path(), ExampleEndDay));
        WorkspacePaths[ExampleWorkspaceNumber] = ExampleWorkspaceFolder(dir->path());
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    static inline QTemporaryDir* dir = nullptr;
};
