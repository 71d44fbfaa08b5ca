#pragma once

// Runs small scripts against the engine's libraries with fixed regional settings and clock, so
// the results do not depend on the machine's locale or time.

#include "core/base/DateHelpers.h"
#include "script/engine/compiler/Configuration.h"
#include "tests/support/ScriptRunner.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct TCallCase {
    const char* Call;
    const char* Expected; // the value printed, or the text of the error the call raises
};

class LibraryScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Each script's output without optimisation only (errors a folding compiler reports earlier).
    static void RunPlainTable(const std::vector<TScriptCase>& cases);

    // Prints each call's value, or the message of the error it raises, caught by the script.
    static void RunCaughtTable(const std::vector<TCallCase>& calls);

    // 12.345,5 style: a decimal comma and a point between thousands.
    static void UseDecimalComma();
    // Print writes floats in their shortest general form (a context whose value format is empty),
    // for the tests that compare every digit of a computed value.
    static void PrintPlainFloats();

private:
    TFormatSettings PreviousSettings;
    TNowSource PreviousClock;
};
