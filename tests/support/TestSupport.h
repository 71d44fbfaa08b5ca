#pragma once

#include "core/base/MessageService.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Records every message shown while it lives, instead of showing it.
class TMessageCapture {
public:
    TMessageCapture();
    ~TMessageCapture();
    QStringList Messages() const;
    void Clear();

private:
    struct TState;
    TState* state;
    TMessageSink previous;
};

// Path of a file under tests/data.
QString TestDataPath(const QString& relative);
