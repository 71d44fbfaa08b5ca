#pragma once

// What every format writer shares. A writer takes the sensor's cursor, the export description,
// the sensor's parameters and the range (values after start up to and including end, on the
// 0.1 s grid) and returns an error text, empty on success. The file is written through
// TExportTextFile, so a failed export leaves the target as it was; writers never show a box (they
// run in worker threads too).

#include "export/engine/ExportRange.h"

#include <QString>
#include <functional>
#include <string>

class TSensorData;
class TTextLineWriter;
struct TExportInfo;
struct TSsParameter;

using TExportWriter = QString (*)(TSensorData& data, const TExportInfo& info, const TSsParameter& p,
                                  double start, double end);
// A writer that says how far it wrote: end comes back lowered when the values after it were left
// out (a stored series' last valid value), so an exported-until mark never passes them.
using TRangeWriter = QString (*)(TSensorData& data, const TExportInfo& info, const TSsParameter& p,
                                 double start, double& end);

// The line output of a writer: each line in the export code page with CR LF (an empty line too);
// the first write failure is kept and ends further writing.
class TFormatLines {
public:
    explicit TFormatLines(TTextLineWriter& writer) : writer(writer) {}
    // The line being built.
    std::string& Line() { return line; }
    // Writes the line built and clears it; false once a write failed.
    bool Put();
    bool Put(const std::string& text);
    const QString& Error() const { return error; }

private:
    TTextLineWriter& writer;
    std::string line;
    QString error;
};

// Writes ExportPath/FileName (folder created when missing; appended to when it exists and append
// is set). body writes the lines and returns an error text of its own. Errors it raises (store,
// tables, templates, raw pool) become the error text. openError, when given, words a
// file that cannot be opened.
QString WriteFormatFile(const TExportInfo& info, bool append,
                        const std::function<QString(TFormatLines&)>& body,
                        const std::function<QString(const QString& path)>& openError = {});

// The description's ExportPath/FileName; empty, with the error text, when the name leads out of
// the folder.
QString DescriptionTargetPath(const TExportInfo& info, QString& error);

// WriteFormatFile for the writers called with a target path of their own (no description).
QString WriteTargetFile(const QString& targetPath, bool append,
                        const std::function<QString(TFormatLines&)>& body);
