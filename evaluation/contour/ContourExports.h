#pragma once

// The files a contour map is exported to: the sample points (.dat), and the traced lines as a
// shape file (.shp, .shx and a dBase table .dbf with ISOLEVEL and TEXT), a VISOR text file
// (.vdb) or a KML document (.kml, with a PNG legend). Everything is written beside its target
// and moved into place only when the export closes complete, so a failed run leaves the files
// that were there before; the shape, index and table records correspond one to one.

#include "evaluation/contour/ContourDrawing.h"

#include <QByteArray>
#include <QString>
#include <memory>

// 4 or 8 bytes, little-endian unless bigEndian.
void AppendInt32(QByteArray& bytes, std::int32_t value, bool bigEndian);
void AppendDouble(QByteArray& bytes, double value, bool bigEndian);
// A single widened to double in the general format of 15 significant digits, "." as separator
// (0.1 gives 0.100000001490116).
QString GeneralNumber(float value);
// folder + "/" (unless it ends with one) + name.
QString ExportBasePath(const QString& folder, const QString& name);

enum TContourExportFormat : int { cfShape = 0, cfVisor = 1, cfKml = 2 };

struct TContourExportOptions {
    int Format = cfShape;
    QString Folder;
    QString FileName;
    bool Label = false;       // "Label contour lines"
    bool Multicolour = false; // "Coloured contours": the level colours instead of the sheet's
    float XRange = 0;         // of the coordinate range, for scaled VISOR texts
    int VisorLayer = 0;
    int VisorLineWidth = 1;
    std::uint32_t VisorColour = 0xFFFFFF;
    bool VisorScaledText = true;
    float VisorScaledSize = 1;
    QString VisorFixedSize = QStringLiteral("12");
    int KmlLineWidth = 1;
    std::uint32_t KmlColour = 0xFFFFFF;
    bool KmlLegend = false;
};

class TContourExportWriter;

// The export of one contour run; lines arrive through IContourLineSink.
class TContourExport : public IContourLineSink {
public:
    TContourExport(const TContourExportOptions& options, const TContourLevels& levels);
    ~TContourExport() override;

    // Prepares the files; false with Error() when the attribute table cannot be made.
    bool Open();
    // Moves the complete files into place; false with Error() when that fails (the old files
    // stay).
    bool Close();
    QString Error() const { return error; }

    void BeginLevel(int index, const TContourLevel& level, float value) override;
    bool Line(const std::vector<float>& x, const std::vector<float>& y) override;
    void EndLevel() override;

private:
    TContourExportOptions options;
    const TContourLevels& levels;
    std::unique_ptr<TContourExportWriter> writer;
    QString error;
};

// The sample point file: a header line, then one line per point.
class TPointFileWriter {
public:
    explicit TPointFileWriter(const QString& path);
    void Add(const TSamplePoint& point);
    // Writes the file; false when it cannot be written.
    bool Close();

private:
    QString path;
    QByteArray text;
};

// The level legend as a PNG picture: each level's text in its colour, right-aligned.
bool WriteKmlLegend(const QString& path, const TContourLevels& levels);
