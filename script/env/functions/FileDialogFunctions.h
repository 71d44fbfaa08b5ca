#pragma once

// The script functions that show the file dialogs and print: ShowSaveDialog and ShowLoadDialog
// (each remembering the name it showed last), SelectFileToOpen and SelectFileToSave,
// ShowPrinterSetupDialog and PrintText on the scripts' printer. Where nobody can answer (a run
// marked unattended) a dialog gives its cancel answer and writes a program-log line.

#include <QString>

class QPaintDevice;
class QPrinter;
#include <functional>

struct TScriptFileRequest {
    bool Save = false;
    QString FileName;      // preset name (may hold a folder)
    QString Folder;        // initial folder, when given
    QString Filter;        // the dialog's filter in Qt's form, when given
    QString DefaultSuffix; // appended to a chosen name without one
};

// A print job of a graphic page: painted on Device; End, when given, finishes the job once its
// painter has ended (writes its file) and returns the error text, empty on success.
struct TScriptPrintJob {
    QPaintDevice* Device = nullptr;
    std::function<QString()> End;
};

// How the dialogs and the printer are reached. The dialogs are the script windows' (which choose
// their owner window), put in at start-up; without them each dialog answers cancel. Tests replace
// them. Called in the user-interface thread.
struct TScriptFileDialogs {
    // The chosen file, empty when cancelled.
    std::function<QString(const TScriptFileRequest& request)> AskFile = [](const TScriptFileRequest&) {
        return QString();
    };
    // True when the printer setup was confirmed.
    std::function<bool()> AskPrinterSetup = [] { return false; };
    // Prints the text as one job; returns the error text, empty on success.
    std::function<QString(const QString& text)> Print;
    // A new print job of a graphic page.
    std::function<TScriptPrintJob()> PrintJob;
};
TScriptFileDialogs& ScriptFileDialogs();

// The scripts' printer, kept for the whole program like a chosen printer; a PDF file in the
// user's documents when the machine has no printer. A job into a file is made in memory and
// replaces the file once whole (TPdfFileJob). User-interface thread only.
QPrinter& ScriptPrinter();

// Prints the plain text as one job on the printer, without header or footer; returns the error
// text, empty on success. A print into a file is written whole or not at all.
QString PrintPlainText(QPrinter& printer, const QString& text);

// "Texts|*.txt|All|*.*" as Qt's "Texts (*.txt);;All (*.*)"; a pattern without description keeps
// the pattern as its own.
QString QtFileFilter(const QString& pipeFilter);

void RegisterFileDialogFunctions();
