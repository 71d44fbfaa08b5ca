#pragma once

// The program's own message boxes for a test of the running program, in place of the test's sinks.

#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/ui/ProgramMessageBoxes.h"

#include <QMutex>
#include <QStringList>

// The program's boxes in place of the test's sinks, and the program log recorded, while it lives.
struct TProgramBoxes {
    TProgramBoxes()
        : messages(SetMessageSink({})), icons(SetMessageIconSink({})), timed(SetTimedMessageSink({})), questions(SetQuestionSink(TQuestionSink())),
          log(SetProgramLogSink([this](const QString& line) {
              const QMutexLocker lock(&mutex);
              lines << line;
          }))
    {
        InstallProgramMessageBoxes();
    }
    ~TProgramBoxes()
    {
        SetMessageSink(messages);
        SetMessageIconSink(icons);
        SetTimedMessageSink(timed);
        SetQuestionSink(questions);
        SetProgramLogSink(log);
    }
    QStringList Lines()
    {
        const QMutexLocker lock(&mutex);
        return lines;
    }
    TMessageSink messages;
    TMessageIconSink icons;
    TTimedMessageSink timed;
    TQuestionSink questions;
    TProgramLogSink log;
    QMutex mutex;
    QStringList lines;
};
