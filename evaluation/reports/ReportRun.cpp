/*
 * Guards the start of a report run: it asks for years, checks them and tests a sensor's data
 * period, showing a message on each refusal. AskReportYear loops over CheckYearInput until the
 * message comes back empty, while the two sensor checks show their own message and leave it to the
 * caller to stop. The host's callbacks are tested before each call, so a host may leave them
 * unset.
 */
#include "evaluation/reports/ReportRun.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/stations/StationRecords.h"

namespace {
constexpr int LastReportYear = 9999;
} // namespace

QString CheckYearInput(const QString& text, const TYearInputRules& rules, int& year)
{
    QString message;
    bool ok = false;
    year = text.trimmed().toInt(&ok);
    // A year past 9999 has no dates; it is refused like a text that is no year.
    if (!ok || year > LastReportYear) {
        // The substituted year still passes through the limits below: with InvalidAs 0 and Lowest
        // 1990, "abc" ends with BelowLowest, while InvalidAs 10000 without a Highest keeps this
        // message.
        year = rules.InvalidAs;
        message = QStringLiteral("Ungültige Eingabe");
    }
    if (year < rules.Lowest)
        message = rules.BelowLowest;
    if (rules.Highest && year > *rules.Highest)
        message = rules.AboveHighest;
    return message;
}

std::optional<int> AskReportYear(const TReportRunHost& host, const QString& caption, const QString& prompt,
                                 int preset, const TYearInputRules& rules)
{
    QString text = QString::number(preset);
    for (;;) {
        if (!host.AskText || !host.AskText(caption, prompt, text))
            return std::nullopt;
        int year = 0;
        const QString message = CheckYearInput(text, rules, year);
        if (message.isEmpty()) {
            if (host.Repaint)
                host.Repaint();
            return year;
        }
        ShowMessage(message);
    }
}

bool CheckSensorHasData(const TSsParameter& sensor)
{
    if (sensor.DataFrom != 0)
        return true;
    ShowMessage(QStringLiteral("Es sind keine Daten in diesem Sensor !"));
    return false;
}

bool CheckYearbookYear(const TSsParameter& sensor, int year)
{
    if (year <= YearPartOf(sensor.DataTo) && year >= YearPartOf(sensor.DataFrom))
        return true;
    ShowError(QStringLiteral("Das Auswertejahr ist ausserhalb des vorhandenen Datenzeitraums!"));
    return false;
}

void ReportProgress(const TReportRunHost& host, const QString& text)
{
    if (host.ShowProgress)
        host.ShowProgress(text);
}
