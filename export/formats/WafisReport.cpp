/*
 * Prints a whole series as a German text report, a header followed by one line per value that is
 * neither invalid nor excluded from statistics. The header needs the time of the last value before
 * any line is written, so the cursor first runs to the end, then returns to the first value, from
 * which the line loop continues. Dates, times and the decimal separator follow the program's
 * format settings. A small service object offers the same function through the service registry.
 */
#include "export/formats/WafisReport.h"

#include "core/base/DateHelpers.h"
#include "core/base/Services.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "export/engine/ExportTextFormats.h"
#include "export/formats/FormatWriter.h"

namespace {

// Millimetres and centimetres are reported as whole numbers.
int WafisDecimals(const QString& unit)
{
    const QString u = unit.trimmed().toUpper();
    // Spelling and blanks do not matter: " mm" gives 0 decimals, "m" gives 2.
    return u == "MM" || u == "CM" ? 0 : 2;
}

// The time of the series' last value (a stored series' Last stands on its last day's first value).
double LastValueTime(TSensorData& data)
{
    data.Last();
    double last = data.CurTime;
    // Steps on through the last day's values; afterwards the cursor is past the end and has to be
    // positioned again.
    for (data.MoveBy(1); !data.AtEnd; data.MoveBy(1))
        last = data.CurTime;
    return last;
}

// Leaves the cursor on the first value, where the loop in ExportWafisReport starts without
// positioning it itself.
void WriteHeader(TFormatLines& out, TSensorData& data, const QString& stationNumber,
                 const QString& sensorNumber, const QString& unit, const TExportDateTimeFormat& dateTime)
{
    // Must come before First, since finding the last time moves the cursor away.
    const double last = LastValueTime(data);
    data.First();
    const auto stamped = [&](const char* label, double t) {
        std::string& line = out.Line();
        line = label;
        dateTime.AppendTo(line, t);
        out.Put();
    };
    out.Put("Zuv Messdatenauswertung im ASCII-Format");
    out.Put("=======================================");
    out.Put("");
    out.Put("Auswertung mit.............: Vantor 3");
    stamped("Auswertung vom.............: ", NowDateTime());
    out.Put("Messstelle.................: " + ToExportCodePage(stationNumber));
    stamped("Messbeginn.................: ", data.CurTime);
    stamped("Messende...................: ", last);
    out.Put("Einheit....................: " + ToExportCodePage(unit));
    out.Put("Sensor Nummer..............: " + ToExportCodePage(sensorNumber));
    out.Put("");
    out.Put("");
    out.Put("MstNr Datum/Uhrzeit      Messwert");
    out.Put("=================================");
}

} // namespace

QString ExportWafisReport(TSensorData& data, const QString& stationNumber, const QString& sensorNumber,
                          const QString& targetPath, const QString& unit)
{
    const TFormatSettings& settings = FormatSettings();
    const TExportDateTimeFormat dateTime(settings.ShortDateFormat + ' ' +
                                         LongTimeFormatWithoutZone(settings.Locale));
    // Only characters 7 to 10 of the station number fit the MstNr column: "0000001234" gives
    // "1234". The header shows the number in full.
    const std::string station = ToExportCodePage(stationNumber.mid(6, 4)) + ' ';
    const std::string unitField = ' ' + ToExportCodePage(unit);
    const int decimals = WafisDecimals(unit);
    const char separator = settings.DecimalSeparator.toLatin1();
    return WriteTargetFile(targetPath, false, [&](TFormatLines& out) {
        WriteHeader(out, data, stationNumber, sensorNumber, unit, dateTime);
        // Stops early once writing has failed, so a long series is not run through for nothing.
        for (; !data.AtEnd && out.Error().isEmpty(); data.MoveBy(1)) {
            if (data.CurFlags & (vfNoValue | vfNotForStatistics))
                continue;
            std::string& line = out.Line();
            line = station;
            dateTime.AppendTo(line, data.CurTime);
            line += ' ';
            AppendFixed(line, data.CurValue, decimals, separator);
            line += unitField;
            out.Put();
        }
        return QString();
    });
}

namespace {

class TWafisReportService : public IWafisReportService {
public:
    QString ExportWafisReport(TSensorData& data, const QString& station, const QString& sensor,
                              const QString& targetPath, const QString& unit) override
    {
        // The leading :: is needed: without it the name would find this method, which would call
        // itself without end.
        return ::ExportWafisReport(data, station, sensor, targetPath, unit);
    }
};

} // namespace

void RegisterWafisReportService(bool on)
{
    // Static, so the registered pointer stays valid after this function returns.
    static TWafisReportService service;
    TService<IWafisReportService>::Register(on ? &service : nullptr);
}
