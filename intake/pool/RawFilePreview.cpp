/*
 * Reads a raw logger file item by item, either into a text listing or into a temporary series for
 * drawing. Both ways load the file into a reader and step through its items until none is left.
 * Date items drive the progress display, while value items become lines or series entries.
 */
#include "intake/pool/RawFilePreview.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "core/series/TmpSensorData.h"
#include "intake/raw/RohDatReader.h"

#include <QFileInfo>
#include <cmath>

namespace {

constexpr int DateItem = 30;
constexpr int ChunkItems = 101;
constexpr std::uint16_t NoValueFlag = 0x1000;
const QString LineEnd = QStringLiteral("\r\n");

// Turns a day into a percentage of the row's range: with days 100 to 104, day 101 gives 25. A
// range of a single day counts as span 1 to avoid dividing by zero. Days outside the range give
// less than 0 or more than 100. The callback is held by reference, so it must outlive this object.
class TDayProgress {
public:
    TDayProgress(double firstDay, double lastDay, const TRawPreviewProgress& progress)
        : firstDay(firstDay), span(lastDay - firstDay == 0 ? 1.0 : lastDay - firstDay), progress(progress)
    {
    }
    void Tell(double day) const
    {
        if (progress)
            progress(day, int(std::lround((day - firstDay) / span * 100)));
    }

private:
    double firstDay;
    double span;
    const TRawPreviewProgress& progress;
};

QString KItemLine(const TRohDatReader& reader)
{
    QString line = QString::fromLatin1(reader.ItemText);
    if (!reader.Description.isEmpty())
        line += QStringLiteral("   ") + reader.Description;
    if (reader.KCode == DateItem)
        line += QStringLiteral("  ") + DisplayDateText(reader.Date);
    return line;
}

QString ValueLine(const TRohDatReader& reader)
{
    QString line = reader.ValueText.rightJustified(8, QLatin1Char(' '));
    // Brackets mark a time that the file's format does not carry with each value.
    line += reader.Format.Time ? QStringLiteral("  ") + reader.TimeText
                               : QStringLiteral("  (") + reader.TimeText + QLatin1Char(')');
    if (reader.Format.Status)
        line += RawStatusMarks(reader.StationType, reader.Status);
    return line;
}

} // namespace

// For type "022" status 3 gives "/!" and status 0 nothing, the other bits being ignored. Other
// types show a bit pattern even for status 0.
QString RawStatusMarks(const QString& stationType, unsigned char status)
{
    if (stationType == QLatin1String("022"))
        return QString((status & 1) ? QStringLiteral("/") : QString()) + ((status & 2) ? QStringLiteral("!") : QString());
    return QStringLiteral(" (") + BitsToText(status, 8) + QLatin1Char(')');
}

QString RawFileListing(const QString& path, double firstDay, double lastDay, const TRawPreviewProgress& progress)
{
    const TDayProgress days(firstDay, lastDay, progress);
    TRohDatReader reader;
    reader.Reset();
    reader.LoadFromFile(path);
    QString output;
    QString chunk;
    int items = 0;
    while (reader.ReadNext(TRohDatReader::AnyItem)) {
        if (reader.KItemRead) {
            chunk += KItemLine(reader) + LineEnd;
            if (reader.KCode == DateItem)
                days.Tell(reader.Date);
        } else if (reader.ValueItemRead) {
            chunk += ValueLine(reader) + LineEnd;
        }
        // Appends of moderate size, however long the file.
        if (++items % ChunkItems == 0) {
            output += chunk;
            chunk.clear();
        }
    }
    // The chunk still holds the items since the last full block, and for a short file the whole
    // listing.
    return output + chunk;
}

std::unique_ptr<TTmpSensorData> RawFileSeries(const QString& poolFolder, const TRawPoolEntry& entry, int workspace,
                                              const TRawPreviewProgress& progress, QString& error)
{
    error.clear();
    const QString path = WithTrailingSlash(poolFolder) + entry.File;
    // Checked before the series is created, so a missing file leaves no temporary table behind.
    if (!QFileInfo::exists(path)) {
        error = RawFileMissingText(entry.File);
        return nullptr;
    }
    auto series = std::make_unique<TTmpSensorData>(poolFolder, entry.Station + entry.Sensor, 0,
                                                   std::array<TChainReference, ChainReferenceCount>{}, workspace);
    const TDayProgress days(entry.From, entry.To, progress);
    TRohDatReader reader;
    reader.Reset();
    reader.LoadFromFile(path);
    while (reader.ReadNext(TRohDatReader::AnyItem)) {
        // The order of the tests matters: a value whose text begins with "E" must be caught before
        // the general case, or its number would be drawn as a measurement. It is stored as 0 with
        // the no-value flag, which keeps its time in the series.
        if (reader.KItemRead && reader.KCode == DateItem)
            days.Tell(reader.Date);
        else if (reader.ValueItemRead && reader.ValueText.startsWith(QLatin1Char('E')))
            series->SetValue(NoValueFlag, reader.Time, 0);
        else if (reader.ValueItemRead)
            series->SetValue(0, reader.Time, reader.Value);
    }
    return series;
}

QString RawFileMissingText(const QString& file)
{
    return LangText1(5329, file) + QLatin1Char('\n') + LangText(5330);
}

// Built from the pool entry alone, so it also works for a row whose file is gone; the days are the
// entry's, not those found in the file.
QString RawPreviewCaption(const TRawPoolEntry& entry)
{
    return LangText(5300) + QStringLiteral(":  ") + entry.Station + QStringLiteral(" / ") + entry.Sensor +
           QStringLiteral("   ") + DisplayDateText(entry.From) + QStringLiteral(" - ") + DisplayDateText(entry.To) +
           QStringLiteral("  (") + entry.File + QLatin1Char(')');
}
