#pragma once

// Scripts run in one context of the fixture workspace, in the user-interface thread, as the
// windows they open see them.

#include "script/env/ScriptRuns.h"
#include "script/env/functions/SystemScriptFunctions.h"
#include "tests/core/WorkspaceFixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <string>

class ScriptWindowFixture : public ::testing::Test {
protected:
    ScriptWindowFixture() { AddSystemScriptFunctions(); }

    TWorkspaceFixture ws;
    std::shared_ptr<TScriptContext> context =
        std::make_shared<TScriptContext>(TWorkspaceFixture::Workspace, ws.WorkspaceFolder(), nullptr, QString());

    // The script's printed output, then its messages after "|".
    std::string Run(const QString& script)
    {
        QStringList messages;
        TScriptRunResult result;
        TScriptRunOptions options;
        options.Context = context;
        RunScriptText({TWorkspaceFixture::Workspace, ws.WorkspaceFolder(), nullptr}, script, messages, result, options);
        return (messages.isEmpty() ? result.Text : result.Text + "|" + messages.join("|")).toStdString();
    }
    static void Flush()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Closes what the scripts left open and frees the context with its program.
    void CloseContext()
    {
        context->Windows.CloseAll();
        context.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Flush();
    }
};
