#pragma once

// What a report run needs of the window that starts it: input boxes, the progress caption, a
// repaint after each box, and the preview of the finished report. Messages and questions go
// through the message service. Tests fill the host with scripted answers.

#include <QString>
#include <functional>
#include <optional>

class TReportDefinition;
class TSensorData;
struct TMsParameter;
struct TSsParameter;

struct TReportRunHost {
    // An input box; false when cancelled. text holds the preset and receives the answer.
    std::function<bool(const QString& caption, const QString& prompt, QString& text)> AskText;
    // Progress in the window caption; an empty text restores the caption.
    std::function<void(const QString& text)> ShowProgress;
    std::function<void()> Repaint;
    std::function<void(TReportDefinition& report)> ShowReport;
};

// The sensor a report evaluates: its series and records, and the number text of its area.
struct TReportSensor {
    TSensorData& Data;
    const TMsParameter& Station;
    const TSsParameter& Sensor;
    QString AreaNumber;
};

// The rules of a year typed into a report's input box, checked in order; the last rule that
// applies gives the message.
struct TYearInputRules {
    int InvalidAs = 0; // the year a text that is no integer counts as ("Ungültige Eingabe")
    int Lowest = 0;
    QString BelowLowest;
    std::optional<int> Highest;
    QString AboveHighest;
};

// The year of text, or the message that rejects it.
QString CheckYearInput(const QString& text, const TYearInputRules& rules, int& year);

// Asks a year until it passes the rules (the box reopens with the text last entered after each
// message) and repaints the window; nothing when the box is cancelled.
std::optional<int> AskReportYear(const TReportRunHost& host, const QString& caption, const QString& prompt,
                                 int preset, const TYearInputRules& rules);

// "Es sind keine Daten in diesem Sensor !" when the sensor has no data; true when it has.
bool CheckSensorHasData(const TSsParameter& sensor);
// The yearbook's check of its year against the data years; true when it lies within.
bool CheckYearbookYear(const TSsParameter& sensor, int year);

void ReportProgress(const TReportRunHost& host, const QString& text);
