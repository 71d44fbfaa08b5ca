#pragma once

#include <QMainWindow>

class QPlainTextEdit;
class QSyntaxHighlighter;

// The log window: a text shown without being modal, owned by the window that creates it, with
// "File" / "Save as ...". With HighlightErrors set, lines that begin with "-" are drawn white on
// red.
class TProtocolForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TProtocolForm(QWidget* owner = nullptr);

    bool HighlightErrors() const { return highlightErrors; }
    void SetHighlightErrors(bool on);

    void SetText(const QString& text);
    void AddLine(const QString& line);
    // Selects length characters from character position start.
    void SelectRange(int start, int length);
    // Loads the file's lines when it exists; nothing otherwise.
    void LoadFile(const QString& fileName);
    // Writes all lines to the file; false when it cannot be written.
    bool SaveLines(const QString& fileName) const;
    QString Text() const;
    QPlainTextEdit* Memo() const { return memo; }

    // "Save as ...": asks for a file name and writes the lines there.
    void Speichernunter1Click();

private:
    QPlainTextEdit* memo;
    QSyntaxHighlighter* highlighter;
    bool highlightErrors = false;
};
