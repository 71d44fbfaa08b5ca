/*
 * Writes traced contour lines as a shape file set, a .vdb text file or a KML file, and also writes
 * sample points as text and the level legend as a PNG. TContourExport picks a writer in Open and
 * forwards the calls to it: BeginLevel, then Line for the level's lines, then EndLevel, and Close
 * at the end. The writers collect their output in memory, apart from the shape table, which grows
 * in a side file. Existing targets are replaced in Close, so an export dropped before that leaves
 * them as they were. The current level set by BeginLevel is shared state that Line relies on for
 * colour, value and text.
 */
#include "evaluation/contour/ContourExports.h"

#include "core/base/FileWrites.h"
#include "core/base/SingleDecimal.h"
#include "core/base/TextHelpers.h"
#include "evaluation/contour/ContourLabels.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/PainterCanvas.h"
#include "platform/ReplacementMode.h"
#include "platform/dbase/DbfFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Start values of an empty box, minimum above maximum, so that the first point taken replaces all
// four.
constexpr double NoBoxMinimum = 9999999999.0;
constexpr double NoBoxMaximum = -9999999999.0;

// The text goes out as Latin-1, so characters outside that set are lost. The KML writer has its
// own Add for UTF-8.
QByteArray CrLf(const QString& line)
{
    return line.toLatin1() + "\r\n";
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    // ReplaceFileContents answers with an error text; an empty one means success.
    return ReplaceFileContents(path, bytes).isEmpty();
}

bool WritePart(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The flush is part of the test because QFile buffers its writes: a full disk may show up
    // there and not in write().
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

bool RenameFile(const QString& from, const QString& to)
{
    std::error_code ec;
    // std::filesystem::rename replaces an existing file at the new name, where QFile::rename would
    // refuse. ReplaceTogether needs this, as its set-aside names already exist as empty files.
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    return !ec;
}

// A new, empty file beside path under a name no other file has (made only where none is), with
// the rights a file replacing path gets; empty when none could be made.
QString NewSideFile(const QString& path)
{
    // The name extends the target's own path, so both lie in one folder and the later rename does
    // not cross file systems.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    // Without this the file would vanish when the local object goes out of scope, and the caller
    // would hold a name without a file.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    ::fchmod(file.handle(), ReplacementFileMode(path));
    return file.fileName();
}

// A file written beside its target, to be moved into place with others.
struct TFilePart {
    QString Part;
    QString Target;
};

// Moves every part over its target, or none: the old targets are set aside first and put back
// when a move fails. A target that is there but no plain file (a folder) is never set aside.
// Returns the target that could not be replaced, empty on success; parts not moved stay.
QString ReplaceTogether(const std::vector<TFilePart>& files)
{
    // All targets are checked before the first one is touched, so this failure needs no undo.
    for (const TFilePart& f : files) {
        const QFileInfo target(f.Target);
        if (target.exists() && !target.isFile())
            return f.Target;
    }
    // Both lists point into files, which must not change while they are in use.
    std::vector<std::pair<const TFilePart*, QString>> setAside; // with the name it was set aside as
    std::vector<const TFilePart*> placed;
    auto undo = [&] {
        // Removing the placed files matters for targets that did not exist before: no old file
        // comes back over them, so the new one would remain.
        for (const TFilePart* f : placed)
            QFile::remove(f->Target);
        for (const auto& [f, aside] : setAside)
            RenameFile(aside, f->Target);
    };
    for (const TFilePart& f : files) {
        if (!QFileInfo::exists(f.Target))
            continue;
        const QString aside = NewSideFile(f.Target);
        if (aside.isEmpty() || !RenameFile(f.Target, aside)) {
            // The rename failed, so the side file is still the empty placeholder and not the old
            // target.
            if (!aside.isEmpty())
                QFile::remove(aside);
            undo();
            return f.Target;
        }
        setAside.emplace_back(&f, aside);
    }
    for (const TFilePart& f : files) {
        // If the second of three moves fails, undo deletes the first new file and returns the old
        // ones that were set aside, the third included.
        if (!RenameFile(f.Part, f.Target)) {
            undo();
            return f.Target;
        }
        placed.push_back(&f);
    }
    // The old files go last, once all parts are in place and nothing can call for them again.
    for (const auto& [f, aside] : setAside)
        QFile::remove(aside);
    return {};
}

QString HexByte(std::uint32_t value)
{
    // Higher bits are masked off, so callers pass a shifted colour as it is: 0x1A0F gives "0F".
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString TwoDecimals(float value)
{
    return QString::number(SingleAsDecimal(value), 'f', 2);
}

QString XmlEscaped(const QString& text)
{
    // Quotes are put back because the results are used as element text, where they need no
    // escaping. A literal "&quot;" in the text is not hit: its ampersand has already become
    // "&amp;".
    return text.toHtmlEscaped().replace(QLatin1String("&quot;"), QLatin1String("\""));
}

struct TBox {
    double XMin = NoBoxMinimum;
    double YMin = NoBoxMinimum;
    double XMax = NoBoxMaximum;
    double YMax = NoBoxMaximum;

    void Take(double x, double y)
    {
        XMin = std::min(XMin, x);
        YMin = std::min(YMin, y);
        XMax = std::max(XMax, x);
        YMax = std::max(YMax, y);
    }
    void AppendTo(QByteArray& bytes) const
    {
        // The order is that of the shape format, minima before maxima, 32 bytes in little-endian.
        for (double v : {XMin, YMin, XMax, YMax})
            AppendDouble(bytes, v, false);
    }
};

} // namespace

void AppendInt32(QByteArray& bytes, std::int32_t value, bool bigEndian)
{
    const auto u = std::uint32_t(value);
    for (int i = 0; i < 4; ++i) {
        // Shifting the value makes the bytes independent of the machine: 1000 is 00 00 03 E8 in
        // big-endian and E8 03 00 00 in little-endian.
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        bytes.append(char((u >> shift) & 0xFF));
    }
}

void AppendDouble(QByteArray& bytes, double value, bool bigEndian)
{
    std::uint64_t u = 0;
    // Copies the bit pattern of the double; a cast would convert the number instead.
    std::memcpy(&u, &value, sizeof u);
    for (int i = 0; i < 8; ++i) {
        const int shift = bigEndian ? 56 - 8 * i : 8 * i;
        bytes.append(char((u >> shift) & 0xFF));
    }
}

QString GeneralNumber(float value)
{
    // The format of the exchange files: the single's value with 15 digits, as stored files hold it.
    QString text = QString::number(double(value), 'g', 15);
    // Exponents as "E-6" rather than "e-06".
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    // With the 15 digits 0.1 becomes 0.100000001490116. In exponent form the plus sign and leading
    // zeros go: "e+20" turns into "E20" and "e-07" into "E-7", with at least one digit kept.
    if (e >= 0) {
        QString exponent = text.mid(e + 1);
        const QChar sign = exponent[0];
        exponent = exponent.mid(1);
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = text.left(e) + QLatin1Char('E') + (sign == QLatin1Char('-') ? QStringLiteral("-") : QString()) +
               exponent;
    }
    return text;
}

QString ExportBasePath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// ---- Writers

class TContourExportWriter {
public:
    explicit TContourExportWriter(const TContourExportOptions& options)
        : options(options), base(ExportBasePath(options.Folder, options.FileName))
    {
    }
    virtual ~TContourExportWriter() = default;
    virtual bool Open(QString& error) = 0;
    virtual bool Close(QString& error) = 0;
    virtual void BeginLevel(int /*index*/, const TContourLevel& /*level*/, float /*value*/) {}
    virtual bool Line(const std::vector<float>& x, const std::vector<float>& y) = 0;
    virtual void EndLevel() {}

protected:
    std::uint32_t LineColour(std::uint32_t sheetColour) const
    {
        return options.Multicolour ? level.Color : sheetColour;
    }

    // A reference: the options must outlive the writer. The base path, in contrast, is fixed at
    // construction and does not follow later changes of folder or name.
    const TContourExportOptions& options;
    QString base;
    // A copy of the level taken in BeginLevel. LineColour reads it, so it is meaningful only from
    // the first BeginLevel on.
    TContourLevel level;
    float levelValue = 0;
};

namespace {

// Builds records and index in memory side by side while the table rows go to the side file, one
// record, one index entry and one row per line. Their order ties them together.
class TShapeWriter : public TContourExportWriter {
public:
    using TContourExportWriter::TContourExportWriter;

    bool Open(QString& error) override
    {
        // The table is made first: when that fails there is no export at all.
        dbfPart = NewSideFile(base + QStringLiteral(".dbf"));
        if (dbfPart.isEmpty()) {
            error = QStringLiteral("Cannot write %1").arg(base + QStringLiteral(".dbf"));
            return false;
        }
        try {
            TDbfFile::Create(dbfPart, {{QStringLiteral("ISOLEVEL"), TDbfFieldType::Numeric, 20, 10},
                                       {QStringLiteral("TEXT"), TDbfFieldType::Character, 20, 0}});
            table = std::make_unique<TDbfFile>(dbfPart);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            // The side file already exists when creating or opening the table throws, so it is
            // removed here.
            QFile::remove(dbfPart);
            return false;
        }
        return true;
    }

    void BeginLevel(int, const TContourLevel& l, float value) override
    {
        level = l;
        levelValue = value;
    }

    bool Line(const std::vector<float>& x, const std::vector<float>& y) override
    {
        const auto n = std::int32_t(x.size());
        // Lengths count 16-bit words without the 8-byte record header. The fixed part is 48 bytes
        // (type 4, box 32, two counts and one part start of 4 each), hence 24 words, and a point
        // adds 16 bytes. Ten points give 104.
        const std::int32_t contentWords = 24 + 8 * n;
        // Must be taken before anything is appended: it is the record's offset in the file, past
        // the 100-byte header. The first record starts at byte 100, stored as word 50; after a
        // line of ten points the next starts at 316, stored as 158.
        const auto position = std::int32_t(100 + records.size());
        // Record numbers start at 1. The record header is big-endian while the content after it is
        // little-endian, as the shape format demands.
        AppendInt32(records, ++recordNumber, true);
        AppendInt32(records, contentWords, true);
        AppendInt32(records, 3, false);
        TBox box;
        QByteArray points;
        for (std::size_t i = 0; i < x.size(); ++i) {
            box.Take(x[i], y[i]);
            fileBox.Take(x[i], y[i]);
            AppendDouble(points, x[i], false);
            AppendDouble(points, y[i], false);
        }
        box.AppendTo(records);
        // A single part with n points, starting at point 0.
        AppendInt32(records, 1, false);
        AppendInt32(records, n, false);
        AppendInt32(records, 0, false);
        records += points;
        AppendInt32(index, position / 2, true);
        AppendInt32(index, contentWords, true);
        table->Append({double(levelValue), level.Text});
        return true;
    }

    bool Close(QString& error) override
    {
        // The table is let go before its file is moved over the target.
        table.reset();
        // The three files belong together: they are replaced as a set or not at all.
        std::vector<TFilePart> files = {{{}, base + QStringLiteral(".shp")},
                                        {{}, base + QStringLiteral(".shx")},
                                        {dbfPart, base + QStringLiteral(".dbf")}};
        // The headers need the final sizes and the box over all lines, so they are made here and
        // not in Open. The entries match the first two of files; the table is already on disk and
        // has no entry.
        const QByteArray contents[] = {Header(100 + records.size()) + records,
                                       Header(100 + index.size()) + index};
        QString failed;
        for (size_t i = 0; i < std::size(contents) && failed.isEmpty(); ++i) {
            files[i].Part = NewSideFile(files[i].Target);
            if (files[i].Part.isEmpty() || !WritePart(files[i].Part, contents[i]))
                failed = files[i].Target;
        }
        if (failed.isEmpty())
            failed = ReplaceTogether(files);
        // After a success the parts have moved and there is nothing left under these names; after
        // a failure this clears what was not moved, the table included.
        for (const TFilePart& f : files)
            if (!f.Part.isEmpty())
                QFile::remove(f.Part);
        error = failed;
        return failed.isEmpty();
    }

    // Cleans up the side file of an export that was opened but not closed. After Close that name
    // is already gone.
    ~TShapeWriter() override
    {
        table.reset();
        if (!dbfPart.isEmpty())
            QFile::remove(dbfPart);
    }

private:
    QByteArray Header(qsizetype fileBytes) const
    {
        QByteArray h;
        AppendInt32(h, 9994, true);
        for (int i = 0; i < 5; ++i)
            AppendInt32(h, 0, true);
        // The length covers the header too and is in 16-bit words: an index of two entries has 100
        // + 16 bytes and stores 58. The fields add up to exactly 100 bytes, which the record
        // offsets in Line count on.
        AppendInt32(h, std::int32_t(fileBytes / 2), true);
        AppendInt32(h, 1000, false);
        AppendInt32(h, 3, false);
        fileBox.AppendTo(h);
        for (int i = 0; i < 8; ++i)
            AppendInt32(h, 0, false);
        return h;
    }

    QString dbfPart;
    std::unique_ptr<TDbfFile> table;
    QByteArray records;
    QByteArray index;
    TBox fileBox;
    std::int32_t recordNumber = 0;
};

// Writes a line as a head with its point count, the points and a colour line, followed by a text
// object when the line gets a label. Everything stays in memory until Close.
class TVisorWriter : public TContourExportWriter {
public:
    using TContourExportWriter::TContourExportWriter;

    bool Open(QString&) override { return true; }

    void BeginLevel(int, const TContourLevel& l, float value) override
    {
        level = l;
        levelValue = value;
    }

    bool Line(const std::vector<float>& x, const std::vector<float>& y) override
    {
        const QString layer = QString::number(options.VisorLayer);
        text += CrLf(QStringLiteral("%1 %2 6 %3").arg(++objectNumber).arg(layer).arg(x.size()));
        for (std::size_t i = 0; i < x.size(); ++i)
            text += CrLf(TwoDecimals(x[i]) + QLatin1Char(' ') + TwoDecimals(y[i]));
        const std::uint32_t colour = LineColour(options.VisorColour);
        text += CrLf(QStringLiteral("CONTEXT %1 ").arg(options.VisorLineWidth) + ColourTriple(colour) +
                     QStringLiteral("00 00 00 00 00 0"));
        // A line for which no label place is found is still written, just without a text object.
        if (options.Label && level.Label)
            if (const auto place = FindLabelPosition(x, y))
                WriteText(*place, colour);
        return true;
    }

    bool Close(QString& error) override
    {
        if (!WriteWholeFile(base + QStringLiteral(".vdb"), text))
            error = base + QStringLiteral(".vdb");
        return error.isEmpty();
    }

private:
    static QString ColourTriple(std::uint32_t c)
    {
        // Red comes first, as it is the low byte: 0x0000FF gives "FF 00 00 ". The trailing space
        // lets callers append the next field directly.
        return HexByte(c) + QLatin1Char(' ') + HexByte(c >> 8) + QLatin1Char(' ') + HexByte(c >> 16) + QLatin1Char(' ');
    }

    void WriteText(const TLabelPlace& place, std::uint32_t colour)
    {
        const QString quoted = QLatin1Char('"') + level.Text + QLatin1Char('"');
        // Texts draw from the same counter as lines, so a label takes the number after its line
        // and no number occurs twice.
        const QString head = QStringLiteral("%1 %2").arg(++objectNumber).arg(options.VisorLayer);
        QString line;
        if (!options.VisorScaledText) {
            line = head + QStringLiteral(" 5 ") + TwoDecimals(place.X) + QLatin1Char(' ') + TwoDecimals(place.Y) +
                   QStringLiteral(" 0 ") + QString::number(place.Angle) + QLatin1Char(' ') + quoted +
                   QStringLiteral(" Arial ") + options.VisorFixedSize;
        } else {
            // The size is a percentage of the map's width: 2 with a range of 1000 gives a height
            // of 20, and a text of four characters gets a box 80 long. At 90 or 270 degrees the
            // box is 20 wide and 80 high.
            const float s = options.VisorScaledSize * options.XRange / 100;
            const float w = s * float(level.Text.size());
            const bool upright = place.Angle == 90 || place.Angle == 270;
            const float x2 = place.X + (upright ? s : w);
            const float y2 = place.Y + (upright ? w : s);
            line = head + QStringLiteral(" 10 ") + TwoDecimals(place.X) + QLatin1Char(' ') + TwoDecimals(place.Y) +
                   QLatin1Char(' ') + TwoDecimals(x2) + QLatin1Char(' ') + TwoDecimals(y2) + QStringLiteral(" 0 ") +
                   QString::number(place.Angle) + QLatin1Char(' ') + quoted + QStringLiteral(" Arial 1");
        }
        // Works on the whole line, so a decimal comma in the label text changes too: "12,5" is
        // written as "12.5".
        text += CrLf(line.replace(QLatin1Char(','), QLatin1Char('.')));
        text += CrLf(QStringLiteral("CONTEXT 1 ") + ColourTriple(colour) + QStringLiteral("00 00 00 00 00 0"));
    }

    QByteArray text;
    int objectNumber = 0;
};

// Puts the lines of a level into one Placemark that BeginLevel opens and EndLevel closes; leaving
// out either call would break the XML nesting.
class TKmlWriter : public TContourExportWriter {
public:
    TKmlWriter(const TContourExportOptions& options, const TContourLevels& levels)
        : TContourExportWriter(options), levels(levels)
    {
    }

    bool Open(QString&) override
    {
        Add(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        Add(QStringLiteral("<kml xmlns=\"http://earth.google.com/kml/2.0\">"));
        Add(QStringLiteral("<Document>"));
        if (options.Multicolour && options.KmlLegend) {
            // Setting the name also marks that a legend is wanted; Close writes the image when it
            // is not empty. The document refers to the image by bare name, so both belong in the
            // same folder.
            legendName = options.FileName.trimmed() + QStringLiteral(".png");
            Add(QStringLiteral(" <ScreenOverlay>"));
            Add(QStringLiteral("  <description>Iso Legend</description>"));
            Add(QStringLiteral("  <name>Iso Legend</name>"));
            Add(QStringLiteral("  <Icon>"));
            Add(QStringLiteral("   <href>") + XmlEscaped(legendName) + QStringLiteral("</href>"));
            Add(QStringLiteral("  </Icon>"));
            Add(QStringLiteral("  <overlayXY x=\"0\" y=\"1\" xunits=\"fraction\" yunits=\"fraction\"/>"));
            Add(QStringLiteral("  <screenXY x=\"0\" y=\"1\" xunits=\"fraction\" yunits=\"fraction\"/>"));
            Add(QStringLiteral("  <size x=\"0\" y=\"0\" xunits=\"pixels\" yunits=\"pixels\"/>"));
            Add(QStringLiteral(" </ScreenOverlay>"));
        }
        return true;
    }

    void BeginLevel(int index, const TContourLevel& l, float value) override
    {
        level = l;
        levelValue = value;
        const std::uint32_t c = LineColour(options.KmlColour);
        Add(QStringLiteral(" <Placemark>"));
        Add(QStringLiteral("  <description>Isoline ") + XmlEscaped(level.Text) + QStringLiteral("</description>"));
        Add(QStringLiteral("  <name>Isoline%1</name>").arg(index));
        Add(QStringLiteral("  <Style>"));
        Add(QStringLiteral("    <geomScale>%1</geomScale>").arg(options.KmlLineWidth));
        // The colour order is alpha, blue, green, red, the reverse of the other writers: 0x102030
        // becomes FF102030.
        Add(QStringLiteral("    <geomColor>FF") + HexByte(c >> 16) + HexByte(c >> 8) + HexByte(c) +
            QStringLiteral("</geomColor>"));
        Add(QStringLiteral("  </Style>"));
        Add(QStringLiteral("  <GeometryCollection>"));
    }

    bool Line(const std::vector<float>& x, const std::vector<float>& y) override
    {
        Add(QStringLiteral("   <LineString>"));
        Add(QStringLiteral("    <extrude>1</extrude>"));
        Add(QStringLiteral("    <tesselate>1</tesselate>"));
        Add(QStringLiteral("    <altitudeMode>clampedToGround</altitudeMode>"));
        Add(QStringLiteral("    <coordinates>"));
        for (std::size_t i = 0; i < x.size(); ++i)
            Add(QStringLiteral("    ") + GeneralNumber(x[i]) + QLatin1Char(',') + GeneralNumber(y[i]) +
                QStringLiteral(",0"));
        Add(QStringLiteral("    </coordinates>"));
        Add(QStringLiteral("   </LineString>"));
        // Declines the label, so a run with this writer as its sink draws none on its targets
        // either.
        return false;
    }

    void EndLevel() override
    {
        Add(QStringLiteral("  </GeometryCollection>"));
        Add(QStringLiteral(" </Placemark>"));
    }

    bool Close(QString& error) override
    {
        Add(QStringLiteral("</Document>"));
        Add(QStringLiteral("</kml>"));
        // The legend comes first, and when it fails the KML file is not written, so no new
        // document refers to an image that could not be saved.
        if (!legendName.isEmpty() && !WriteKmlLegend(ExportBasePath(options.Folder, legendName), levels))
            error = legendName;
        else if (!WriteWholeFile(base + QStringLiteral(".kml"), text))
            error = base + QStringLiteral(".kml");
        return error.isEmpty();
    }

private:
    // UTF-8 to match the encoding declared in the first line of the document.
    void Add(const QString& line) { text += line.toUtf8() + "\r\n"; }

    // Held by reference until Close draws the legend from it, so the levels must live that long.
    const TContourLevels& levels;
    QByteArray text;
    QString legendName;
};

} // namespace

// ---- The export

TContourExport::TContourExport(const TContourExportOptions& options, const TContourLevels& levels)
    : options(options), levels(levels)
{
}

TContourExport::~TContourExport() = default;

bool TContourExport::Open()
{
    if (options.Format == cfVisor)
        writer = std::make_unique<TVisorWriter>(options);
    else if (options.Format == cfKml)
        writer = std::make_unique<TKmlWriter>(options, levels);
    else
        writer = std::make_unique<TShapeWriter>(options);
    // Formats other than the two named above end up as shape files. A writer that fails to open is
    // dropped: later calls then do nothing and Close returns false, while error keeps the reason.
    if (writer->Open(error))
        return true;
    writer.reset();
    return false;
}

bool TContourExport::Close()
{
    if (!writer)
        return false;
    const bool done = writer->Close(error);
    // The writer goes whether or not it succeeded, so a second Close returns false and Open can
    // start afresh.
    writer.reset();
    return done;
}

void TContourExport::BeginLevel(int index, const TContourLevel& level, float value)
{
    if (writer)
        writer->BeginLevel(index, level, value);
}

bool TContourExport::Line(const std::vector<float>& x, const std::vector<float>& y)
{
    // Without a writer the answer is false, which also keeps RunContours from drawing the label.
    return writer && writer->Line(x, y);
}

void TContourExport::EndLevel()
{
    if (writer)
        writer->EndLevel();
}

// ---- Point file and legend

TPointFileWriter::TPointFileWriter(const QString& path) : path(path), text(CrLf(QStringLiteral("\"x\",\"y\",\"z\"")))
{
}

void TPointFileWriter::Add(const TSamplePoint& p)
{
    text += CrLf(GeneralNumber(p.X) + QStringLiteral(" , ") + GeneralNumber(p.Y) + QStringLiteral(" , ") +
                 GeneralNumber(p.Value));
}

bool TPointFileWriter::Close()
{
    // Nothing reaches the disk before this call; points added to a writer that is not closed are
    // lost.
    return WriteWholeFile(path, text);
}

bool WriteKmlLegend(const QString& path, const TContourLevels& levels)
{
    // At least one row, since an image of height 0 would be null and could not be saved. Three
    // levels give 40 x 48 pixels.
    const int count = std::max<int>(1, int(levels.Items().size()));
    QImage image(40, 16 * count, QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved; a painter still active on
        // the image could hold back drawing.
        QPainter painter(&image);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
        ResetMapping(image.width(), image.height(), canvas);
        for (std::size_t i = 0; i < levels.Items().size(); ++i) {
            const TContourLevel& level = levels.Items()[i];
            canvas.SetFontColor(LevelColour(level.Color));
            // Right-aligned at x = 38, which leaves 2 of the 40 pixels as a margin; the rows are
            // 16 apart, equal to the text height.
            DrawTextForDevice(canvas, 38, 16 * int(i), 0, 16, 16, level.Text, taEnd);
        }
    }
    return SaveImageFileSaying(image, path, "PNG").isEmpty();
}
