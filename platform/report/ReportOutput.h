#pragma once

// A report on paper, as PDF, in a preview window, or recorded for a test. Every road draws with
// the same layout, so screen, paper and PDF show the same page. The fonts Arial and Courier New
// are drawn as their metric twins Liberation Sans and Liberation Mono.

#include "platform/report/ReportLayout.h"

#include <QString>

class QPrinter;
class QWidget;

// Prints on an already set-up printer (its orientation and margins are set from the report).
void PrintReport(TReportDefinition& report, QPrinter& printer);
// Writes the report as a PDF file; false when the file cannot be written.
bool WriteReportPdf(TReportDefinition& report, const QString& path);
// Shows the report in a modal print preview, from which the user prints.
void PreviewReport(TReportDefinition& report, QWidget* parent);
// Lays the report out on a recording target.
TRecordingReportTarget RecordReport(TReportDefinition& report);
// The font family drawn for a report font family.
QString ReportFontFamily(const QString& family);
