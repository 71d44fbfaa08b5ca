#pragma once

// Runs scripts with the system's functions over the small fixture workspace, whose sensor
// 0000000001/0001 holds the hourly values 1..24 of 10 January 2024 (01:00..24:00, value = hour;
// the value of 24:00 is flagged not for statistics). Dates show as dd.MM.yyyy.

#include "script/env/ScriptContext.h"
#include "tests/core/WorkspaceFixture.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

struct TFunctionCase {
    const char* Script;
    const char* Expected; // printed output, then the messages after a "|"
};

// The bytes of a file, empty when it cannot be read.
QByteArray ReadAll(const QString& path);

// The bytes a script text stands for, one per character in the scripts' 8-bit code page.
QByteArray ScriptTextBytes(const QString& text);

// The dark pixels of image inside box (device pixels, edges included).
int InkIn(const QImage& image, const QRect& box);

class FunctionScriptTest : public ::testing::Test {
protected:
    FunctionScriptTest();
    ~FunctionScriptTest() override;

    // Runs the script in the test's context: its output, then its messages after "|".
    std::string Run(const QString& script);
    // Every case in a fresh context.
    void RunTable(const std::vector<TFunctionCase>& cases);

    TWorkspaceFixture workspace;
    TGermanFormats formats;
    std::shared_ptr<TScriptContext> context;
};
