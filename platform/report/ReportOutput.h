#pragma once

// A report on paper, as PDF, in a preview window, or recorded for a test. Every road draws with
// the same layout, so screen, paper and PDF show the same page. The fonts Arial and Courier New
// are drawn as their metric twins Liberation Sans and Liberation Mono.

#include "platform/report/ReportLayout.h"

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// Prints on an already set-up printer (its orientation and margins are set from the report).
void PrintReport(TReportDefinition& report, QPrinter& printer);
// Writes the report as a PDF file; false when the file cannot be written.
bool WriteReportPdf(TReportDefinition& report, const QString& path);
// How a print is made: paint draws the pages on the printer; true when the print was made whole.
using TPrintRoad = std::function<bool(QPrinter& printer, const std::function<void()>& paint)>;

// Shows the report in a modal print preview, from which the user prints. The print (not the
// preview's own pages) is made through print, which checks a print into a file and tells it.
void PreviewReport(TReportDefinition& report, QWidget* parent, const TPrintRoad& print);
// Lays the report out on a recording target.
TRecordingReportTarget RecordReport(TReportDefinition& report);
// The font family drawn for a report font family.
QString ReportFontFamily(const QString& family);
