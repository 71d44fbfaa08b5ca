#pragma once

#include "comm/protocolfiles/ProtocolFiles.h"
#include "core/ui/FormTranslation.h"

#include <QMainWindow>

class QTextEdit;

// The viewer of a protocol file: the file's text, "File" with "Print", "Delete" and "Exit".
// It frees itself when closed.
class TTextFileViewForm : public QMainWindow, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TTextFileViewForm(const QString& fileName, bool smallFont = false, QWidget* owner = nullptr);

    QString FileName() const { return fileName; }
    // Loads the file again, or shows "- empty -" when there is none.
    void LoadFile();
    // Processes pending events and scrolls to the end, then one page up.
    void ScrollBottom();
    void ApplyLanguage() override;

    void PrintClick();
    void DeleteClick();

private:
    QString fileName;
    QTextEdit* view;
};

// Finds open viewers by their file and refreshes them in the user-interface thread.
class TProtocolFileViews : public IProtocolFileViewService {
public:
    void RefreshViewer(const QString& fileName) override;
};

// Registers the viewers' refresh as the protocol files' view service (at start-up).
void RegisterProtocolFileViews();
