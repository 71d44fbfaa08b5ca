/*
 * Turns flag words into short marks, and answers single questions about a sensor's stored series
 * through a cursor that is built for the one call. Each reader first sets its results to the
 * failure state, then calls OpenReaderCursor, which checks the numbers and files, reads the sensor
 * record and gets a cursor from CreateFromParams. A redundant sensor that takes its data from its
 * partner gets a cursor on the partner's series, shown through its own conversion and the link
 * factor. Plain sums and extremes share WalkValidValues, which skips values flagged as not for
 * statistics.
 */
#include "core/series/ValueReaders.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"

#include <QDir>

// ---- Flag marks

QString QualityCodeText(std::uint16_t flags)
{
    // The mask keeps three bits, so the rest of the word does not matter: 0x0130 gives 0x30 and so
    // "?". The two patterns without a case, 0x00 and 0x70, give an empty text.
    switch (flags & 0x70) {
    case 0x10:
        return QStringLiteral("N/A");
    case 0x20:
        return QStringLiteral("#");
    case 0x30:
        return QStringLiteral("?");
    case 0x40:
        return QStringLiteral("*");
    case 0x50:
        return QStringLiteral("~");
    case 0x60:
        return QStringLiteral("@");
    default:
        return QString();
    }
}

QString ValueFlagsText(std::uint16_t flags, int mode)
{
    if (mode != 1 && mode != 2)
        return QString();
    // A quality code replaces the other marks altogether: the return here skips them and, in mode
    // 2, the status number as well.
    if ((flags & vfQualityMask) == 0x100)
        return QualityCodeText(flags);
    QString text;
    if (flags & vfNoValue)
        text += QLatin1Char('-');
    if (flags & vfNotForStatistics)
        text += QLatin1Char('\\');
    if (flags & (vfChanged | vfEditMark))
        text += QLatin1Char('#');
    const int status = flags & vfStatusMask;
    if (mode == 2 && status != 0)
        text += QStringLiteral(" [%1]").arg(status);
    return text;
}

// Unlike ValueFlagsText this has no mode, shows neither quality codes nor the mark for a missing
// value, and puts no blank before the status: a changed value with status 3 gives "#[3]", where
// mode 2 above gives "# [3]".
QString ValueFlagsShortText(std::uint16_t flags)
{
    QString text;
    if (flags & vfNotForStatistics)
        text += QLatin1Char('/');
    if (flags & (vfChanged | vfEditMark))
        text += QLatin1Char('#');
    const int status = flags & vfStatusMask;
    if (status != 0)
        text += QStringLiteral("[%1]").arg(status);
    return text;
}

// ---- Cursors on a sensor record

TDisplayChainParams DisplayChainOf(const TSsParameter& p)
{
    TDisplayChainParams chain;
    chain.Transform = p.OutputCalc;
    chain.Factor = p.OutputFactor;
    chain.Offset = p.OutputOffset;
    chain.UseReference = p.RefActive;
    // The record counts its references from 1 and the chain from 0; the double bound keeps the
    // index inside both arrays.
    for (int i = 1; i <= RefRecordCount && i <= ChainReferenceCount; ++i)
        chain.References[size_t(i - 1)] = {p.RefRecords[i].RefDate, p.RefRecords[i].RefValue, p.RefRecords[i].RefOp};
    chain.InterpolateAcrossDays = p.Manual;
    return chain;
}

namespace {

// The workspace folder of a station folder: its parent, with a trailing "/".
QString WorkspaceOfStationFolder(const QString& stationFolder)
{
    QString folder = stationFolder;
    // Trailing slashes go first, or the last slash found would be the one at the end:
    // "D:/data/0012/" becomes "D:/data/0012" and then "D:/data/". A name without a slash gives an
    // empty text.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? folder.left(slash + 1) : QString();
}

// The sensor's own fields that a linked record keeps over the partner's.
struct TOwnSensorFields {
    // Copies are held by value because the record they come from is overwritten before PutBack
    // runs. A further field to keep has to be added in three places: here, in the constructor and
    // in PutBack.
    QString Nr, Name;
    bool OutputCalc, RefActive;
    TOneBasedArray<TRefRecord, RefRecordCount> RefRecords;
    float OutputFactor, OutputOffset;
    float YMax, YMin, DaySumYMax, DaySumYMin, MonthSumYMax, MonthSumYMin, YearSumYMax, YearSumYMin;
    int LimitCount;
    TOneBasedArray<int, MaxLimitLevels> LimitKind;
    TOneBasedArray<float, MaxLimitLevels> LimitValue;
    TOneBasedArray<QString, MaxLimitLevels> LimitText;

    explicit TOwnSensorFields(const TSsParameter& p)
        : Nr(p.Nr), Name(p.Name), OutputCalc(p.OutputCalc), RefActive(p.RefActive), RefRecords(p.RefRecords),
          OutputFactor(p.OutputFactor), OutputOffset(p.OutputOffset), YMax(p.YMax), YMin(p.YMin),
          DaySumYMax(p.DaySumYMax), DaySumYMin(p.DaySumYMin), MonthSumYMax(p.MonthSumYMax),
          MonthSumYMin(p.MonthSumYMin), YearSumYMax(p.YearSumYMax), YearSumYMin(p.YearSumYMin),
          LimitCount(p.LimitCount), LimitKind(p.LimitKind), LimitValue(p.LimitValue), LimitText(p.LimitText)
    {
    }

    void PutBack(TSsParameter& p) const
    {
        p.Nr = Nr;
        p.Name = Name;
        p.OutputCalc = OutputCalc;
        p.RefActive = RefActive;
        p.RefRecords = RefRecords;
        p.OutputFactor = OutputFactor;
        p.OutputOffset = OutputOffset;
        p.YMax = YMax;
        p.YMin = YMin;
        p.DaySumYMax = DaySumYMax;
        p.DaySumYMin = DaySumYMin;
        p.MonthSumYMax = MonthSumYMax;
        p.MonthSumYMin = MonthSumYMin;
        p.YearSumYMax = YearSumYMax;
        p.YearSumYMin = YearSumYMin;
        p.LimitCount = LimitCount;
        p.LimitKind = LimitKind;
        p.LimitValue = LimitValue;
        p.LimitText = LimitText;
    }
};

} // namespace

// Folder, station and sensor are passed by reference because a linked sensor changes them to the
// partner's; p then holds the partner's record with this sensor's own fields laid over it.
std::unique_ptr<TBinSensorData> TBinSensorData::CreateFromParams(QString& stationFolder, QString& station,
                                                                 QString& sensor, TSsParameter& p, int workspace)
{
    if (p.RedundantMode > 0 && p.RedDataFrom == 1) {
        const QString partnerFolder = BuildStationDir(WorkspaceOfStationFolder(stationFolder), p.RedStation);
        const QString partnerStation = CheckedStationNumber(p.RedStation);
        const QString partnerSensor = CheckedSensorNumber(p.RedSensor);
        // The link values, like the partner's numbers above and the own fields below, must be
        // taken before ReadSensorParams fills p with the partner's record.
        const float linkFactor = p.RedFactorA;
        const float linkOffset = p.RedOffsetB;
        const TOwnSensorFields own(p);
        FreeVirtualDefinition(p);
        ReadSensorParams(nullptr, partnerFolder, partnerSensor, workspace, p);
        // With the own fields back, DisplayChainOf below builds this sensor's conversion and
        // references, but takes Manual, which is not among the kept fields, from the partner's
        // record.
        own.PutBack(p);
        stationFolder = partnerFolder;
        station = partnerStation;
        sensor = partnerSensor;
        TDisplayChainParams chain = DisplayChainOf(p);
        chain.Linked = true;
        chain.LinkFactor = linkFactor;
        chain.LinkOffset = linkOffset;
        return std::make_unique<TBinSensorData>(stationFolder, sensor, chain, workspace);
    }
    return std::make_unique<TBinSensorData>(stationFolder, sensor, DisplayChainOf(p), workspace);
}

// ---- Single-value readers

namespace {

const QString ValueNotFound = QStringLiteral("Value not found!");
const QString NoValidValue = QStringLiteral("No valid value!");

// The common opening of the readers: checks the files, reads the record, builds the cursor.
// Null with the error text set when the reader must end.
struct TReaderCursor {
    std::unique_ptr<TBinSensorData> cursor;
    TSsParameter params;
    // Runs on every way out of a reader, early returns included, and before the members themselves
    // are destroyed.
    ~TReaderCursor() { FreeVirtualDefinition(params); }
};

bool OpenReaderCursor(const QString& workspaceFolder, const QString& station, const QString& sensor, int workspace,
                      bool recomputeVirtual, TReaderCursor& reader, QString& errorText)
{
    errorText.clear();
    if (workspace == 0)
        workspace = GetWorkspaceOfPath(workspaceFolder);
    QString stationFolder, stationNumber, sensorNumber;
    try {
        stationNumber = CheckedStationNumber(station);
        sensorNumber = CheckedSensorNumber(sensor);
        stationFolder = BuildStationDir(workspaceFolder, stationNumber);
    } catch (const EInvalidNumber& e) {
        errorText = e.Message();
        return false;
    }
    const QStringList files = {QStringLiteral("SS_Datei.DB"), DayIndexTableName(sensorNumber) + QStringLiteral(".DB"),
                               DataFileName(sensorNumber)};
    for (const QString& file : files) {
        if (!StoredFileExists(stationFolder, file)) {
            errorText = LangText1(145, QDir(stationFolder).filePath(file));
            return false;
        }
    }
    try {
        if (!ReadSensorParams(nullptr, stationFolder, sensorNumber, workspace, reader.params)) {
            errorText = QStringLiteral("Sensor Config. could not be read! ");
            return false;
        }
    } catch (const std::exception&) {
        errorText = QStringLiteral("Sensor Config. could not be read! ");
        return false;
    }
    try {
        // CreateFromParams may rewrite its arguments to the partner's, so it gets copies; the
        // original numbers are still needed for the virtual sensor call below.
        QString folder = stationFolder, stationArg = stationNumber, sensorArg = sensorNumber;
        reader.cursor = TBinSensorData::CreateFromParams(folder, stationArg, sensorArg, reader.params, workspace);
    } catch (const EDatabaseError& e) {
        errorText = e.Message();
        return false;
    } catch (const ESensorStoreError& e) {
        errorText = e.Message();
        return false;
    }
    // Runs after the cursor exists, because the service may return null, and the one built above
    // then stays in use. Without a registered service the stored series is read as it is.
    if (recomputeVirtual && reader.params.VirtualType > 0) {
        if (IVirtualSensorUpdateService* service = TService<IVirtualSensorUpdateService>::Get()) {
            if (auto fresh = service->EnsureVirtualSensorCurrent(workspaceFolder, stationNumber, sensorNumber,
                                                                 reader.params, workspace))
                reader.cursor = std::move(fresh);
        }
    }
    return true;
}

// Walks the values of (start, end] not flagged 0x2000; false with the error set when the series
// ends before start.
template <class TVisit>
bool WalkValidValues(TSensorData& cursor, double start, double end, TVisit visit, std::uint16_t& flags,
                     QString& errorText)
{
    // A step of 1/TenthsPerDay is added to leave out a value exactly at start, so two adjoining
    // periods do not both count the value on their border.
    cursor.Locate(start + 1.0 / TenthsPerDay);
    if (cursor.AtEnd) {
        flags = vfNoValueAtTime;
        errorText = ValueNotFound;
        return false;
    }
    bool any = false;
    while (TimeNotAfter(cursor.CurTime, end) && !cursor.AtEnd) {
        if (!(cursor.CurFlags & vfNotForStatistics)) {
            visit(cursor.CurValue);
            any = true;
        }
        cursor.MoveBy(1);
    }
    if (any) {
        flags = 0;
    } else {
        // The two failures differ in text: "Value not found!" means no record from start on, "No
        // valid value!" that the series goes on but the period held nothing usable.
        flags = vfNoValueAtTime;
        errorText = NoValidValue;
    }
    return any;
}

} // namespace

void ReadSensorValueAt(const QString& workspaceFolder, const QString& station, const QString& sensor, double time,
                       double& value, std::uint16_t& flags, int workspace, bool recomputeVirtual,
                       QString& errorText)
{
    value = 0;
    flags = vfNoValueAtTime;
    TReaderCursor reader;
    if (!OpenReaderCursor(workspaceFolder, station, sensor, workspace, recomputeVirtual, reader, errorText))
        return;
    // The value is handed out with its own flags, even when they mark it as not for statistics.
    if (reader.cursor->Locate(time)) {
        value = reader.cursor->CurValue;
        flags = reader.cursor->CurFlags;
    } else {
        errorText = ValueNotFound;
    }
}

void ReadSensorLastValidTime(const QString& workspaceFolder, const QString& station, const QString& sensor,
                             double& time, int workspace, QString& errorText)
{
    time = 0;
    TReaderCursor reader;
    if (!OpenReaderCursor(workspaceFolder, station, sensor, workspace, false, reader, errorText))
        return;
    time = reader.cursor->LastValidTime;
}

void ReadSensorSum(const QString& workspaceFolder, const QString& station, const QString& sensor, double start,
                   double end, bool useRangeStatistic, int statisticMode, double& sum, std::uint16_t& flags,
                   int workspace, bool recomputeVirtual, QString& errorText)
{
    sum = 0;
    flags = vfNoValueAtTime;
    TReaderCursor reader;
    if (!OpenReaderCursor(workspaceFolder, station, sensor, workspace, recomputeVirtual, reader, errorText))
        return;
    if (useRangeStatistic) {
        IRangeStatisticService* service = TService<IRangeStatisticService>::Get();
        if (!service) {
            errorText = QStringLiteral("The range statistic is not available.");
            return;
        }
        // The service gets start and end unshifted, and flags become 0 whatever it returns, so an
        // empty period does not show here as it does in the walk below.
        sum = service->CalcRangeSum(*reader.cursor, statisticMode, start, end);
        flags = 0;
        return;
    }
    // Floats are added into a double. With 1.5, 2 and a flagged 4 in the period the sum is 3.5; if
    // each value is flagged, sum stays 0 and flags tell that apart from a true zero.
    WalkValidValues(*reader.cursor, start, end, [&](float v) { sum += v; }, flags, errorText);
}

void ReadSensorMinMax(const QString& workspaceFolder, const QString& station, const QString& sensor, double start,
                      double end, double& minimum, double& maximum, std::uint16_t& flags, int workspace,
                      QString& errorText)
{
    minimum = maximum = 0;
    flags = vfNoValueAtTime;
    TReaderCursor reader;
    if (!OpenReaderCursor(workspaceFolder, station, sensor, workspace, false, reader, errorText))
        return;
    // The first value sets both extremes; starting from the zeros above would be wrong for a
    // series of one sign: -3, -7, -5 gives -7 and -3, not -7 and 0.
    bool first = true;
    WalkValidValues(
        *reader.cursor, start, end,
        [&](float v) {
            if (first) {
                minimum = maximum = v;
                first = false;
            } else if (v < minimum) {
                minimum = v;
            } else if (v > maximum) {
                maximum = v;
            }
        },
        flags, errorText);
}
