#pragma once

#include "core/DateHelpers.h"
#include "core/MessageService.h"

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

// German formats (dd.MM.yyyy, ".", ":", ",") while it lives, so texts of dates, times and numbers
// do not depend on the machine's locale.
class TGermanFormats {
public:
    TGermanFormats();
    ~TGermanFormats();

private:
    TFormatSettings previous;
};
