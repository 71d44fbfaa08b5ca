#pragma once

// The trace layer: passes everything through and writes each read and written run of bytes, in
// hexadecimal and as text, to a trace file readable by its owner only. The open text heads the
// file with its passwords masked, and the access key of a station select ("S" + address + "K" +
// key) is traced as "****". The parameter TRACEHIDE=ON keeps the bytes read and written after it
// out of the trace (an exchange that carries a password, either way) until TRACEHIDE=OFF.

#include "platform/port/PortChannel.h"

#include <QFile>
#include <memory>

// Masks the key of select commands in written bytes. It follows the outgoing line across
// writes, so a command sent a character at a time is masked as well.
class TSelectKeyMask {
public:
    QByteArray Masked(const char* buffer, int count);

private:
    QByteArray line;  // the start of the current outgoing line, up to the key's end
};

class TTraceChannel : public TLayerChannel {
public:
    // path: the trace file, appended to. The channel traces nothing when it cannot be opened.
    TTraceChannel(TPortChannel* lower, const QString& path, const QString& maskedOpenText);
    int Read(char* buffer, int count) override;
    int Write(const char* buffer, int count) override;
    int SetParameter(const QString& key, const QString& value) override;

private:
    void Line(const QString& text);
    void Bytes(char direction, const QByteArray& bytes);
    QFile file;
    TSelectKeyMask keyMask;
    bool hideBytes = false;
};

// The folder of trace files (the program's data folder, set at start); the file name of a TRACE
// layer is taken without any folder of its own.
void SetPortTraceFolder(const QString& folder);
QString PortTraceFolder();
