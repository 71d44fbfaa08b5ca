/*
 * Turns the sensor data of a workspace's stations into SYNOP bulletin files. RunSynopExport
 * derives UTC from the local observation time, builds the header from it and walks the station
 * list, asking BuildSynopReport for one line per station. For that line the station's time zone
 * shifts UTC to the time its data is read at, TStationReader fetches the values and
 * BuildSynopReportLine formats them. A failed reading stays an empty optional, so one dead sensor
 * does not stop the line. TBulletinFile frames the lines and commits the file in Close.
 */
#include "export/batch/SynopBulletin.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "export/batch/SynopReport.h"
#include "export/engine/ExportTemplates.h"
#include "export/engine/ExportTextFile.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// Bit of the flags word that marks a result as no value; Available tests it next to the error
// text.
constexpr std::uint16_t NoValueFlag = 0x2000;
constexpr double ThreeHours = 0.125;

// The sensor of each quantity; "0000" (no such sensor) where SYNOP_PARAMS.TXT has none, empty
// for the optional measured dew point and sea-level pressure.
struct TSynopSensors {
    QString Precipitation, WindDirection, WindSpeed, AirTemperature, RelativeHumidity, DewPointTemperature, Pressure,
        PressureAtSeaLevel, GlobalSolarRadiation;
};

// Looks the keys up in capitals, so the map must hold them that way. The file is read again for
// each station, because BuildSynopReport calls this.
TSynopSensors ReadSynopSensors(const QString& workspaceFolder)
{
    const QHash<QString, QString> keys =
        ReadKeyValueFile(StoredFilePath(workspaceFolder, QStringLiteral("SYNOP_PARAMS.TXT")));
    // Padding turns "12" into "0012" and a missing key into "0000", so the reads need no special
    // case for an unnamed sensor.
    auto sensor = [&](const char* key) { return PadLeft(keys.value(QString::fromLatin1(key).toUpper()).trimmed(), 4, u'0'); };
    // Stays empty instead of "0000", which lets ReadObservation skip the read and leave the value
    // to be computed.
    auto optional = [&](const char* key) {
        const QString value = keys.value(QString::fromLatin1(key).toUpper()).trimmed();
        return value.isEmpty() ? value : PadLeft(value, 4, u'0');
    };
    // Positional initialisation: the order must match the declaration order in TSynopSensors, and
    // since all members are strings the compiler would not notice a swap.
    return {sensor("Precipitation"),      sensor("WindDirection"),   sensor("WindSpeed"),
            sensor("AirTemperature"),     sensor("RelativeHumidity"), optional("DewPointTemperature"),
            sensor("Pressure"),           optional("PressureAtSeaLevel"), sensor("GlobalSolarRadiation")};
}

// The reads of one station at its data time t.
class TStationReader {
public:
    TStationReader(const QString& folder, int workspace, const QString& station)
        : folder(folder), workspace(workspace), station(station)
    {
    }
    // The value at exactly the time passed in, or empty when the read reports an error or sets the
    // no-value flag.
    std::optional<double> ValueAt(const QString& sensor, double t, bool recomputeVirtual = false) const
    {
        double value = 0;
        std::uint16_t flags = 0;
        QString error;
        ReadSensorValueAt(folder, station, sensor, t, value, flags, workspace, recomputeVirtual, error);
        return Available(error, flags) ? std::optional(value) : std::nullopt;
    }
    // Covers the span days that end at t: a span of 0.125 at 12:00 starts at 09:00. With integral
    // set the read is asked for a time integral instead of a plain sum, as the radiation needs.
    std::optional<double> Sum(const QString& sensor, double t, double span, bool integral = false) const
    {
        double sum = 0;
        std::uint16_t flags = 0;
        QString error;
        ReadSensorSum(folder, station, sensor, t - span, t, integral, integral ? 1 : 0, sum, flags, workspace, false,
                      error);
        return Available(error, flags) ? std::optional(sum) : std::nullopt;
    }
    // Extremes of the 24 hours up to t. Both come from one read, so they are either both present
    // or both empty.
    std::pair<std::optional<double>, std::optional<double>> MinMax(const QString& sensor, double t) const
    {
        double minimum = 0, maximum = 0;
        std::uint16_t flags = 0;
        QString error;
        ReadSensorMinMax(folder, station, sensor, t - 1, t, minimum, maximum, flags, workspace, error);
        if (!Available(error, flags))
            return {};
        return {minimum, maximum};
    }

private:
    static bool Available(const QString& error, std::uint16_t flags) { return error.isEmpty() && !(flags & NoValueFlag); }
    QString folder;
    int workspace;
    QString station;
};

// All reads use t, the station's own data time; utcTime is merely passed on, because the report
// line decides by UTC hour which extreme temperature it adds.
TSynopReadings ReadObservation(const TStationReader& read, const TSynopSensors& s, double t, double utcTime)
{
    TSynopReadings r;
    r.UtcTime = utcTime;
    r.Precipitation24h = read.Sum(s.Precipitation, t, 1);
    r.Precipitation3h = read.Sum(s.Precipitation, t, ThreeHours);
    r.WindDirection = read.ValueAt(s.WindDirection, t);
    r.WindSpeed = read.ValueAt(s.WindSpeed, t);
    r.Temperature = read.ValueAt(s.AirTemperature, t);
    r.Humidity = read.ValueAt(s.RelativeHumidity, t);
    // Left empty without a measured sensor, and BuildSynopReportLine then computes the dew point
    // from humidity and temperature. Sea-level pressure below works the same way from pressure,
    // temperature and altitude.
    if (!s.DewPointTemperature.isEmpty())
        r.DewPoint = read.ValueAt(s.DewPointTemperature, t, true);
    r.Pressure = read.ValueAt(s.Pressure, t);
    // The tendency group needs both pressures, so the earlier one is not read when the current one
    // is missing.
    if (r.Pressure)
        r.Pressure3hAgo = read.ValueAt(s.Pressure, t - ThreeHours);
    if (!s.PressureAtSeaLevel.isEmpty())
        r.SeaLevelPressure = read.ValueAt(s.PressureAtSeaLevel, t, true);
    const auto [minimum, maximum] = read.MinMax(s.AirTemperature, t);
    r.MinTemperature24h = minimum;
    r.MaxTemperature24h = maximum;
    r.Radiation24h = read.Sum(s.GlobalSolarRadiation, t, 1, true);
    return r;
}

// "name=value" of the station's free parameter text.
QString ParameterValue(const QString& text, const QString& name)
{
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        // A line without "=" or with nothing before it is skipped. The first "=" splits, so a
        // value may contain more of them, and the first matching name wins: " Altitude = 120"
        // gives "120" for "altitude".
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

QString DateTimeText(double t)
{
    return FormatDateUser(t) + u' ' + FormatTimeUser(t);
}

// One open bulletin file: the header first, "NNNN" last.
class TBulletinFile {
public:
    // Has to succeed before Write is called, as Write uses the file object created here. The
    // header is written on append too, so an extended file holds several complete bulletins.
    bool Open(const QString& path, bool append, const QString& header)
    {
        file = std::make_unique<TExportTextFile>();
        failure.clear();
        const QString error = file->Open(path, append);
        if (!error.isEmpty()) {
            LogProgramLine(QStringLiteral("SYNOP %1: %2").arg(path, error));
            return false;
        }
        open = true;
        Write(header);
        return true;
    }
    // Errors are kept rather than returned; one failed line is enough to make Close skip the
    // commit.
    void Write(const QString& line)
    {
        QString error;
        WriteTextLine(file->Writer(), line, error);
        if (!error.isEmpty())
            failure = error;
    }
    // Does nothing when no file is open, so the caller may call it after each station and once
    // more at the end.
    void Close()
    {
        if (!open)
            return;
        Write(QStringLiteral("NNNN"));
        // Checked after "NNNN" is written, so that a failure on the last line prevents the commit
        // as well.
        const QString error = failure.isEmpty() ? file->Commit() : failure;
        if (!error.isEmpty())
            LogProgramLine(QStringLiteral("SYNOP: %1").arg(error));
        open = false;
    }

private:
    std::unique_ptr<TExportTextFile> file;
    bool open = false;
    QString failure;
};

} // namespace

double SystemStandardBias()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Qt counts seconds east of UTC, hence the sign change: one hour east gives -3600 / 86400,
    // about -0.0417 days.
    return -zone.standardTimeOffset(QDateTime::currentDateTimeUtc()) / 86400.0;
}

bool BuildSynopReport(int workspace, const QString& station, bool debug, QString& report, double utcTime)
{
    report.clear();
    const QString folder = WorkspaceFolder(workspace);
    TMsParameter msp;
    try {
        if (folder.isEmpty() || !ReadStationParams(nullptr, folder, station, workspace, msp))
            return false;
    } catch (const std::exception& e) {
        LogProgramLine(QStringLiteral("SYNOP station %1: %2").arg(station, QString::fromUtf8(e.what())));
        return false;
    }
    const double offset = TimeZoneIndexToDays(msp.TimeZone);
    // An offset of -1 means the station has no usable zone, and its data time is then taken as
    // UTC. With an offset of 1/24, the 12:00 UTC report reads the data at 13:00.
    const double t = offset == -1 ? utcTime : utcTime + offset;
    const TSynopSensors sensors = ReadSynopSensors(folder);
    const TStationReader read(folder, workspace, station);
    QString wmoId = ParameterValue(msp.IniText, QStringLiteral("wmo_id"));
    // Falls back to characters 5 to 9 of the station number: "0000123450" gives "12345".
    if (wmoId.isEmpty())
        wmoId = station.mid(4, 5);
    // At altitude 0 the reduction factor is exp(0) = 1, so a computed sea-level pressure equals
    // the station pressure.
    double altitude = 0;
    TryStrToFloatLocal(ParameterValue(msp.IniText, QStringLiteral("altitude")), altitude);
    report = BuildSynopReportLine(wmoId, altitude, ReadObservation(read, sensors, t, utcTime));
    // Debug text follows the report on the same line: the data time used, the zone offset as a
    // time of day, and the last valid time of the air temperature.
    if (debug) {
        double lastTime = 0;
        QString error;
        ReadSensorLastValidTime(folder, station, sensors.AirTemperature, lastTime, workspace, error);
        report += QStringLiteral("    -> ") + DateTimeText(t) + u' ' + FormatTimeUser(offset == -1 ? 0 : offset) +
                  QStringLiteral("  LastTime: ") + DateTimeText(lastTime);
    }
    return true;
}

void RunSynopExport(const QString& folder, const QString& fileNameTemplate, int workspace, double observationTime,
                    bool append, bool oneFile, bool debug, double utcBias)
{
    // The header's day and hour are in UTC and can fall on the previous day: 00:00 local on the
    // 6th with a bias of -1/24 is 23:00 on the 5th, "AAXX 05234".
    const double utcTime = observationTime + utcBias;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DecodeDateTime(utcTime, year, month, day, hour, minute, second, ms);
    QString header = QStringLiteral("AAXX %1%2%3")
                         .arg(day, 2, 10, QLatin1Char('0'))
                         .arg(hour, 2, 10, QLatin1Char('0'))
                         .arg(4);
    if (debug)
        header += u' ' + DateTimeText(NowDateTime());
    const QString workspaceFolder = WorkspaceFolder(workspace);
    const QStringList stations =
        ReadSystemTextFile(StoredFilePath(workspaceFolder, QStringLiteral("SYNOP_STATIONS.TXT")));
    TBulletinFile file;
    bool first = true;
    for (const QString& line : stations) {
        if (line.trimmed().isEmpty())
            continue;
        const QString station = PadLeft(line.trimmed(), 10, u'0');
        // With one file for all, the first listed station supplies the number for the name
        // template; later stations add lines to the open file.
        if (!oneFile || first) {
            QString path;
            QString name;
            try {
                name = ExpandExportTemplate(fileNameTemplate, station, QStringLiteral("0000"), QString(), nullptr,
                                            observationTime, 0);
            } catch (const EExportTemplateError& e) {
                LogProgramLine(QStringLiteral("SYNOP: %1").arg(e.Message()));
            }
            // The order matters: the path is filled in by the folder check and then used by Open.
            // A template error leaves the name empty, which stops the chain at its first test.
            const bool opened = !name.isEmpty() && ExportPathInsideFolder(folder, name, path) &&
                                file.Open(path, append, header);
            first = false;
            // Without the common file there is nowhere to write, so the run ends; with separate
            // files just this station is skipped.
            if (!opened) {
                if (oneFile)
                    return;
                continue;
            }
        }
        QString report;
        BuildSynopReport(workspace, station, debug, report, utcTime);
        // A station whose parameters cannot be read adds no line; its own file then holds just the
        // header and "NNNN".
        if (!report.isEmpty())
            file.Write(report);
        if (!oneFile)
            file.Close();
    }
    file.Close();
}
