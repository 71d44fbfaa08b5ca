#pragma once

// A downloaded sonde log file as text, printable or spreadsheet style, saved as a text file or
// exported as a workbook.

#include "sonde/download/LogFileText.h"

#include <QWidget>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QToolButton;

class TLogFilePreviewForm : public QWidget {
    Q_OBJECT
public:
    // sonde: what the texts of its log files need (LogTextSnapshot); style 1 printable, 2
    // spreadsheet (others count as 2); raw: the file's records, one per record index.
    TLogFilePreviewForm(std::unique_ptr<TQuorvaneSonde> sonde, int logFile, int style, const QList<QByteArray>& raw,
                        const QString& caption, QWidget* parent);
    ~TLogFilePreviewForm() override;

    int Style() const { return style; }
    void SetStyle(int newStyle);
    QStringList Lines() const { return lines; }
    void SaveAs();
    void ExportExcel();
    // Asks the name of a file to write (caption, filter); empty when cancelled. Replaceable for tests.
    std::function<QString(const QString& caption, const QString& filter)> AskFileName;

private:
    void Build();

    std::unique_ptr<TQuorvaneSonde> sonde;
    int logFile;
    int style;
    QList<QByteArray> raw;
    QStringList lines;
    QPlainTextEdit* memo;
    QToolButton* printableButton;
    QToolButton* spreadsheetButton;
};
