#pragma once

// The trace layer: passes everything through and writes each read and written run of bytes, in
// hexadecimal and as text, to a trace file. The open text heads the file with its passwords
// masked.

#include "platform/port/PortChannel.h"

#include <QFile>
#include <memory>

class TTraceChannel : public TLayerChannel {
public:
    // path: the trace file, appended to. The channel traces nothing when it cannot be opened.
    TTraceChannel(TPortChannel* lower, const QString& path, const QString& maskedOpenText);
    int Read(char* buffer, int count) override;
    int Write(const char* buffer, int count) override;
    int SetParameter(const QString& key, const QString& value) override;

private:
    void Line(const QString& text);
    void Bytes(char direction, const char* buffer, int count);
    QFile file;
};

// The folder of trace files (the program's data folder, set at start); the file name of a TRACE
// layer is taken without any folder of its own.
void SetPortTraceFolder(const QString& folder);
QString PortTraceFolder();
