#pragma once

// The monitoring pages of the browser: the open alarms (with a link that acknowledges each), the
// alarm archive over a span of days, the sensors at an alarm level, the redundant sensor pairs,
// the peers of the alive check, and the page of an error. Every stored text is escaped.

#include <QByteArray>
#include <QString>

// The span "1D", "3D", "7D", "14D", "30D", "60D" or "90D" (anything else counts as "1D"): n days
// that end at the start of tomorrow.
struct TWebSpan {
    QString Name;
    double Start = 0;
    double End = 0;
};
TWebSpan WebSpanOfName(const QString& name, double today);
// A form list "range" of the span names with the current one selected.
QByteArray SpanChoice(const QString& current);

QByteArray BuildAlarmsPage(const QByteArray& sid);
QByteArray BuildAlarmArchivePage(const QString& spanName, const QByteArray& sid);
// level 0: every sensor above 0.
QByteArray BuildAlarmLevelsPage(int level, const QByteArray& sid);
QByteArray BuildRedundantSensorsPage();
QByteArray BuildAliveCheckPage();
QByteArray BuildErrorPage(const QString& message);
