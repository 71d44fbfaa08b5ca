#include "script/env/functions/FileDialogFunctions.h"

#include "script/env/functions/FunctionHelpers.h"

#include "core/base/FileWrites.h"
#include "core/base/MessageService.h"
#include "core/base/PrintSetup.h"
#include "platform/report/PdfFileJob.h"
#include "script/engine/runtime/ProgramRun.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTextDocument>
#include <memory>

namespace {

constexpr char PrintJobTitle[] = "VANTOR 3";


QString PrintOnScriptPrinter(const QString& text)
{
    QPrinter& printer = ScriptPrinter();
    printer.setDocName(QString::fromLatin1(PrintJobTitle));
    return PrintPlainText(printer, text);
}

// The first name of base, base (2), base (3), ... that names no file.
QString FreeFileName(const QString& base)
{
    const QFileInfo file(base);
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = file.dir().filePath(QStringLiteral("%1 (%2).%3").arg(file.completeBaseName()).arg(n).arg(file.suffix()));
    return name;
}

// A job into a file of a folder not yet made (the documents folder of a fresh account, where
// the job goes without printers) would fail.
void MakeFolderOf(const QString& file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
}

TScriptPrintJob PrintJobOnScriptPrinter()
{
    QPrinter& printer = ScriptPrinter();
    printer.setDocName(QString::fromLatin1(PrintJobTitle));
    // Every graphic page is a job of its own: a page printed into a file never replaces the one
    // before, whether the file was chosen or is the fallback without printers.
    static QString chosenName;
    static QString lastName;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        if (printer.outputFileName() != lastName)
            chosenName = printer.outputFileName();
        lastName = FreeFileName(chosenName);
        printer.setOutputFileName(lastName);
        MakeFolderOf(lastName);
    }
    auto job = std::make_shared<TPdfFileJob>(printer);
    return {&printer, [job] { return FinishPrintSaying(*job); }};
}

// True, with a program-log line, for a run nobody can answer: its dialogs give their cancel answer.
bool NobodyAnswers(const TProgramInfo& info, const char* function)
{
    const bool unattended = RunIsUnattended(info);
    if (unattended)
        LogProgramLine(QStringLiteral("Script dialog %1 without a user: answered cancel").arg(QLatin1String(function)));
    return unattended;
}

QString AskFile(const TProgramInfo& info, const char* function, const TScriptFileRequest& request)
{
    QString chosen;
    if (!NobodyAnswers(info, function))
        InUserInterfaceThread([&] { chosen = ScriptFileDialogs().AskFile(request); });
    return chosen;
}

// The main window's save and map-layer dialogs keep the name they showed last; both names are
// read and written in the user-interface thread only.
QString LastSaveName;
QString LastLoadName;

void ShowRememberingDialog(TProgramInfo& info, const char* function, bool save, QString& lastName)
{
    // Only one given, non-empty name replaces the remembered one.
    const QString given = info.ArgCount() == 1 ? ArgText(info, "defaultfilename") : QString();
    QString chosen;
    if (!NobodyAnswers(info, function)) {
        InUserInterfaceThread([&] {
            if (!given.isEmpty())
                lastName = given;
            TScriptFileRequest request;
            request.Save = save;
            request.FileName = lastName;
            request.DefaultSuffix = save ? QString() : QStringLiteral("shp");
            chosen = ScriptFileDialogs().AskFile(request);
            if (!chosen.isEmpty())
                lastName = chosen;
        });
    }
    info.SetResult(chosen);
}

void ShowSaveDialog(TProgramInfo& info)
{
    ShowRememberingDialog(info, "ShowSaveDialog", true, LastSaveName);
}

void ShowLoadDialog(TProgramInfo& info)
{
    ShowRememberingDialog(info, "ShowLoadDialog", false, LastLoadName);
}

void SelectFile(TProgramInfo& info, const char* function, bool save)
{
    TScriptFileRequest request;
    request.Save = save;
    if (HasArg(info, 0))
        request.Folder = ArgText(info, "initialDir");
    if (HasArg(info, 1))
        request.Filter = QtFileFilter(ArgText(info, "filter"));
    info.SetResult(AskFile(info, function, request));
}

void SelectFileToOpen(TProgramInfo& info)
{
    SelectFile(info, "SelectFileToOpen", false);
}

void SelectFileToSave(TProgramInfo& info)
{
    SelectFile(info, "SelectFileToSave", true);
}

void ShowPrinterSetupDialog(TProgramInfo& info)
{
    bool confirmed = false;
    if (!NobodyAnswers(info, "ShowPrinterSetupDialog"))
        InUserInterfaceThread([&] { confirmed = ScriptFileDialogs().AskPrinterSetup(); });
    info.SetResult(confirmed);
}

void PrintText(TProgramInfo& info)
{
    const QString text = ArgText(info, "text");
    QString error;
    InUserInterfaceThread([&] { error = ScriptFileDialogs().Print(text); });
    if (!error.isEmpty())
        AddRuntimeError(info, error);
}

const TScriptFunctionEntry Functions[] = {
    {"ShowSaveDialog", {"defaultfilename", "String"}, "String", ShowSaveDialog},
    {"ShowLoadDialog", {"defaultfilename", "String"}, "String", ShowLoadDialog},
    {"SelectFileToOpen", {"initialDir", "String", "filter", "String"}, "String", SelectFileToOpen},
    {"SelectFileToSave", {"initialDir", "String", "filter", "String"}, "String", SelectFileToSave},
    {"ShowPrinterSetupDialog", {}, "Boolean", ShowPrinterSetupDialog},
    {"PrintText", {"text", "String"}, "", PrintText},
};

} // namespace

QPrinter& ScriptPrinter()
{
    static const std::unique_ptr<QPrinter> printer = [] {
        auto made = std::make_unique<QPrinter>();
        // Without any printer the text goes into a PDF file in the user's documents.
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            made->setOutputFormat(QPrinter::PdfFormat);
            made->setOutputFileName(
                QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                    .filePath(QString::fromLatin1(PrintJobTitle) + QStringLiteral(".pdf")));
        }
        return made;
    }();
    // The program's one set-up: what a window's print dialog chose holds for scripts too.
    printer->setPageOrientation(PrintSetupOrientation());
    return *printer;
}

QString PrintPlainText(QPrinter& printer, const QString& text)
{
    if (!printer.outputFileName().isEmpty())
        MakeFolderOf(printer.outputFileName());
    // Laid out on the printer's own page, the text prints as it stands: a document without a page
    // size would be paginated by Qt with a page number under each page.
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&printer);
    document.setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    document.setPlainText(text);
    TPdfFileJob job(printer);
    document.print(&printer);
    if (printer.printerState() == QPrinter::Error)
        return QStringLiteral("PrintText: the printer failed");
    return FinishPrintSaying(job);
}

TScriptFileDialogs& ScriptFileDialogs()
{
    static TScriptFileDialogs dialogs = [] {
        TScriptFileDialogs made;
        made.Print = PrintOnScriptPrinter;
        made.PrintJob = PrintJobOnScriptPrinter;
        return made;
    }();
    return dialogs;
}

QString QtFileFilter(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i].trimmed() + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') +
                       QLatin1Char(')');
    if (parts.size() % 2 == 1 && !parts.last().trimmed().isEmpty())
        filters << parts.last().trimmed();
    return filters.join(QStringLiteral(";;"));
}

void RegisterFileDialogFunctions()
{
    RegisterFunctionTable(Functions);
}
