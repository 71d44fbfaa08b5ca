/*
 * Carries out the export commands of the graph window, from the questions to the user up to the
 * call of the format's writer. Export is the entry: it checks the lock time, sends codes from 0 up
 * to ExportCoded and negative ones to ExportOwn, and shows the error text that comes back. An
 * empty text means success or a cancelled dialog, so cancelling stays silent. The dialogs go
 * through a replaceable set of functions, and the last export folder is shared by the exports for
 * as long as the program runs.
 */
#include "export/ui/GraphExports.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationRecords.h"
#include "core/stations/StationTree.h"
#include "core/ui/FilePathDlg.h"
#include "core/ui/SelectionListForm.h"
#include "export/engine/HzbTarget.h"
#include "export/formats/CityOfficeWellExport.h"
#include "export/formats/CodeauExport.h"
#include "export/formats/ExportWriters.h"
#include "export/formats/FbsExport.h"
#include "export/formats/MdPrecipitationExport.h"
#include "export/formats/MspHourlyExport.h"
#include "export/formats/OaDstExport.h"
#include "export/formats/OracleTextExport.h"
#include "export/formats/SandreExport.h"
#include "export/sheets/SheetExports.h"
#include "export/text/FreeTextExport.h"
#include "export/ui/ExportUnitForm.h"
#include "export/ui/GraphExportPlan.h"
#include "export/ui/WorkbookCommand.h"
#include "graph/window/GraphExportService.h"
#include "shell/ProgramSettings.h"
#include "shell/admin/MainWindowState.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>

namespace {


// The set is created on first use. An entry that is empty leaves the real dialog in place.
TGraphExportDialogs& Dialogs()
{
    static TGraphExportDialogs dialogs;
    return dialogs;
}

// Starts as the program folder and is changed by ChooseTarget and by the folder choice for raw
// records.
QString& LastFolder()
{
    static QString folder = ProgramDir();
    return folder;
}

// Returns an empty path when the user cancels.
QString SaveFile(QWidget* parent, const QString& initialPath, const QString& extension)
{
    if (Dialogs().SaveFile)
        return Dialogs().SaveFile(parent, initialPath, extension);
    QFileDialog dialog(parent, QString(), initialPath);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A file that exists is asked about afterwards, with the choice to append to it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Added to a name typed without an extension; an empty one adds nothing.
    dialog.setDefaultSuffix(extension);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                    : QString();
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    if (Dialogs().ChooseFolder)
        return Dialogs().ChooseFolder(parent, caption, folder);
    return ChooseFolderPath(parent, caption, folder);
}

int AskYesNoCancel(QWidget* parent, const QString& text,
                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    // A replacement function gets the text but not the default button. In the real box, Escape
    // counts as Cancel.
    if (Dialogs().AskYesNoCancel)
        return Dialogs().AskYesNoCancel(parent, text);
    return QMessageBox::question(parent, QString::fromLatin1(ProgramTitle), text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, defaultButton);
}

// A question with Yes and No alone, Yes the default: no third answer that would still go on.
int AskYesNo(QWidget* parent, const QString& text)
{
    // Uses the same replacement as the three-way question, so callers have to compare with Yes and
    // treat other answers as a no.
    if (Dialogs().AskYesNoCancel)
        return Dialogs().AskYesNoCancel(parent, text);
    return QMessageBox::question(parent, QString::fromLatin1(ProgramTitle), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes);
}

// Yes replaces the file that is there: Enter must not.
int AskReplaceFile(QWidget* parent) { return AskYesNoCancel(parent, LangText(430), QMessageBox::No); }

QString ChooseFromList(QWidget* parent, const QString& caption, const QString& label, const QStringList& items,
                       const QString& current)
{
    if (Dialogs().ChooseFromList)
        return Dialogs().ChooseFromList(parent, caption, label, items, current);
    // The leading colons call the global function of the same name, which takes its arguments in
    // another order, and not this one again. A current text that is not in the list gives index
    // -1, and a negative result means that nothing was chosen.
    const int chosen = ::ChooseFromList(parent, items, caption, label, int(items.indexOf(current)));
    return chosen < 0 ? QString() : items.at(chosen);
}

// The save dialog; the chosen target's folder becomes the last export folder.
QString ChooseTarget(QWidget* parent, const QString& initialPath, const QString& extension)
{
    const QString path = SaveFile(parent, initialPath, extension);
    LastFolder() = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    return path;
}

// Without a file name the folder alone is returned, so the save dialog opens there with no name
// filled in.
QString InLastFolder(const QString& fileName)
{
    return fileName.isEmpty() ? LastFolder() : QDir(LastFolder()).filePath(fileName);
}

// The stored series of the active curve, read with its display chain (never the graph's own
// cursor, which the window keeps positioned for drawing).
std::unique_ptr<TSensorData> OpenSeries(const QString& stationDir, const QString& sensor, const TSsParameter& p,
                                        int workspace)
{
    return std::make_unique<TBinSensorData>(stationDir, sensor, DisplayChainOf(p), workspace);
}

// "Path" of ARVEN_ORACLE.txt in the first workspace's folder; empty when not set.
QString ConfiguredOracleTextFolder()
{
    const QString list = StoredFilePath(WorkspaceFolder(1), QStringLiteral("ARVEN_ORACLE.txt"));
    return QFile::exists(list) ? ReadKeyValueFile(list).value(QStringLiteral("PATH")).trimmed() : QString();
}

// The Oracle load-text folder. Without one set the texts go to the program folder, never to
// wherever the process happens to stand.
QString OracleTextFolder()
{
    const QString folder = ConfiguredOracleTextFolder();
    return folder.isEmpty() ? ProgramDir() : folder;
}

// Returns an error text, or an empty one when the user does not confirm. The right to edit is
// checked before the user is asked anything.
QString ExportOracleTextFile(const TGraphExportContext& c)
{
    if (!CurrentRights.Edit)
        return LangText(629);
    if (AskYesNoCancel(c.Parent, LangText(1150)) != QMessageBox::Yes)
        return QString();
    const QString folder = OracleTextFolder();
    const QString path = FreeOracleTextPath(folder, c.Station, c.End);
    // Empty means that the plain name and its numbered variants are taken; the message names the
    // folder.
    if (path.isEmpty())
        return LangText1(9103, folder);
    auto data = OpenSeries(c.StationDir, c.Sensor, *c.Params, c.Workspace);
    return ExportOracleText(*data, c.Station, path, *c.Params, c.Start, c.End);
}

// Holds no data of its own, so one object serves the graph windows. The context is passed through
// from call to call, and the private methods report errors as text and leave the display to
// Export.
class TGraphExports : public IGraphExportService {
public:
    bool Available(int code) const override
    {
        // The Oracle item is offered only with a configured folder, although OracleTextFolder
        // would fall back to the program folder. The other codes are available without a
        // condition.
        return code != gxOracleText || !ConfiguredOracleTextFolder().isEmpty();
    }
    void Export(int code, const TGraphExportContext& c) override
    {
        // The methods below dereference Params without testing it again.
        if (!c.Params)
            return;
        // The window's own formats that are not named here, such as gxExcel and gxTideFile, are
        // exported without the lock-time question. A new own format that needs it has to be added.
        const bool checksLockTime = code >= 0 || code == gxOaDst || code == gxMdPrecipitation ||
                                    code == gxCityOfficeWells || code == gxSandre || code == gxSandreBrgm;
        if (checksLockTime && ExportReachesLockTime(*c.Params, c.End) &&
            AskYesNoCancel(c.Parent, LangText(778) + u'\n' + LangText(779)) != QMessageBox::Yes)
            return;
        QString error;
        // An exception from a reader or writer becomes an ordinary error text here instead of
        // leaving through the window that called.
        try {
            error = code >= 0 ? ExportCoded(code, c) : ExportOwn(code, c);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty())
            ShowError(error);
    }

private:
    // Runs in a fixed order: find the target, settle what happens to an existing file, build the
    // description, then write. Cancelling a question on the way returns an empty text before the
    // writer is called.
    static QString ExportCoded(int code, const TGraphExportContext& c)
    {
        const TGraphExportTarget target = GraphExportDefaultTarget(code, c.Station);
        // Raw records can go to a folder instead of a single file, depending on the program
        // option.
        const bool rawFolder = code == etRawRecords && ProgramOptions.With_ED_Datei;
        QString path;
        if (code == etHzb) {
            QString folder, extension;
            if (!GetHzbTarget(WorkspaceFolder(c.Workspace), c.Station + c.Sensor, folder, extension))
                return QString();
            path = ChooseTarget(c.Parent, QDir(folder).filePath(HzbExportFileName(c.StationName, c.Start, c.End, extension)),
                                extension);
        } else if (rawFolder) {
            const QString folder = ChooseFolder(c.Parent, LangText(180) + QStringLiteral(" - ") + LangText(365), LastFolder());
            LastFolder() = folder;
            // GraphExportInfo splits this path again, so the chosen folder becomes ExportPath and
            // EDxxx the file name.
            if (!folder.isEmpty())
                path = QDir(folder).filePath(QStringLiteral("EDxxx"));
        } else {
            path = ChooseTarget(c.Parent, InLastFolder(target.FileName), target.Extension);
        }
        if (path.isEmpty())
            return QString();
        // Stays true when no file is in the way. For an existing file, Yes keeps it true, No goes
        // on with Overwrite off, and Cancel ends the export. A raw-record folder is not asked
        // about.
        bool replace = true;
        if (!rawFolder && QFileInfo::exists(path)) {
            const int answer = AskReplaceFile(c.Parent);
            if (answer == QMessageBox::Cancel)
                return QString();
            replace = answer == QMessageBox::Yes;
        }
        TExportInfo info = GraphExportInfo(code, c, path, replace);
        if (code == etFbs) {
            const int answer = AskYesNoCancel(c.Parent, LangText(655));
            // No is a real answer here and goes on with FirstIsPrecipitation off; just Cancel
            // stops.
            if (answer == QMessageBox::Cancel)
                return QString();
            info.FirstIsPrecipitation = answer == QMessageBox::Yes;
        }
        // These two formats take the curves listed in the context and not the active one, so they
        // branch off before its series is opened.
        if (code == etFbs || code == etFbsAllSensors)
            return ExportAllCurves(code, c, info);
        double end = c.End;
        // Free text is written from the edited series when the window hands one over. The other
        // formats, and free text without one, read the stored series.
        if (code == etFreeText && c.EditedSeries)
            return ExportFreeAscii(*c.EditedSeries, c.Start, end, *c.Params, info);
        auto data = OpenSeries(c.StationDir, c.Sensor, *c.Params, c.Workspace);
        if (code == etCodeau)
            return ExportCodeauShowingDays(*data, info, *c.Params, c.Start, end, c.Parent);
        return code == etFreeText ? ExportFreeAscii(*data, c.Start, end, *c.Params, info)
                                  : RunExportWriter(*data, info, *c.Params, c.Start, end);
    }

    // The CODEAU export shows the day it writes in the graph window's caption, then gives the
    // caption back.
    static QString ExportCodeauShowingDays(TSensorData& data, const TExportInfo& info, const TSsParameter& p,
                                           double start, double end, QWidget* window)
    {
        // Without a window there is no caption to change, so the writer gets no function for
        // showing the day.
        if (window == nullptr)
            return ExportCodeau(data, info, p, start, end);
        const QString caption = window->windowTitle();
        const QString error =
            ExportCodeau(data, info, p, start, end, [window](const QString& day) { window->setWindowTitle(day); });
        window->setWindowTitle(caption);
        return error;
    }

    static QString ExportAllCurves(int code, const TGraphExportContext& c, const TExportInfo& info)
    {
        // cursors owns the readers while sensors holds plain pointers to them. Growing the vector
        // moves the owners and not the readers, so the pointers stay valid, but cursors must live
        // until ExportFbs has returned.
        std::vector<std::unique_ptr<TSensorData>> cursors;
        std::vector<TFbsSensor> sensors;
        for (const TGraphExportCurve& curve : c.Curves) {
            cursors.push_back(OpenSeries(curve.StationDir, curve.Sensor, *curve.Params, c.Workspace));
            sensors.push_back({cursors.back().get(), curve.Params});
        }
        return ExportFbs(sensors, info, code == etFbs ? TFbsLayout::Fbs : TFbsLayout::TextTable, c.Start, c.End);
    }

    // The first formats find their target in their own way and return early. The rest share one
    // save dialog and one opened series, and the switch at the end picks the writer.
    static QString ExportOwn(int code, const TGraphExportContext& c)
    {
        const TSsParameter& p = *c.Params;
        if (code == gxTideFile) {
            // Declared before the form, so it is destroyed after it: the form keeps a pointer to
            // this reader.
            auto data = OpenSeries(c.StationDir, c.Sensor, p, c.Workspace);
            TExportUnitForm form(c.Parent);
            form.setModal(true);
            const TStationArea area = StationAreaOf(c.Workspace, c.Station);
            // Value type 0 counts as single values; for another type ShowFor refuses and the form
            // is not run.
            if (form.ShowFor({area.Number, area.Name, c.Station, c.StationName, c.Sensor, c.SensorName,
                              c.Start, c.End, c.ValueType == 0, data.get()},
                             QDir::homePath()))
                form.exec();
            // The form has already shown its own errors, so there is nothing left to report.
            return QString();
        }
        if (code == gxHourlyMsp) {
            auto data = OpenSeries(c.StationDir, c.Sensor, p, c.Workspace);
            // The writer gets the question as a function. Just Yes allows replacing, so No and
            // Cancel both refuse.
            return ExportMspHourly(*data, p, c.Station, c.Start, c.End, [&] {
                return AskReplaceFile(c.Parent) == QMessageBox::Yes;
            });
        }
        if (code == gxOracleText)
            return ExportOracleTextFile(c);
        // Stays empty for formats other than gxSandre; there an empty choice means cancelled.
        QString prefix;
        if (code == gxSandre) {
            prefix = ChooseFromList(c.Parent, QStringLiteral("Fichier Sandre"), QStringLiteral("Type de mesures"),
                                    SandrePrefixes(), ProgramOptions.Prefix);
            if (prefix.isEmpty())
                return QString();
        }
        QString path;
        if (code == gxOaDst) {
            // For station Musterstadt and a start in 2024 the dialog proposes
            // MDS/Mustetad/Must2024.DST below the home folder.
            const QString folder = QDir::home().filePath(QStringLiteral("MDS/") + OaExportName(c.StationName));
            path = ChooseTarget(c.Parent, QDir(folder).filePath(OaExportFileName(c.StationName, c.Start)),
                                QStringLiteral("DST"));
        } else {
            // Just the workbook has a default extension; the other names are taken as typed.
            path = ChooseTarget(c.Parent, LastFolder(), code == gxExcel ? QStringLiteral("xlsx") : QString());
        }
        if (path.isEmpty())
            return QString();
        // Opened after the target is settled, so a cancelled dialog costs no reading.
        auto data = OpenSeries(c.StationDir, c.Sensor, p, c.Workspace);
        switch (code) {
        case gxOaDst:
            return ExportOaDst(*data, path, p, c.Start, c.End);
        case gxMdPrecipitation:
            return ExportMdPrecipitation(*data, c.Station, c.StationName, path, c.Start, c.End);
        case gxCityOfficeWells:
            return ExportAmtTavorn(*data, c.Station, path, p, c.Start, c.End, [&] {
                return AskYesNo(c.Parent, QStringLiteral("Brunnennummer 6-stellig?")) == QMessageBox::Yes;
            });
        case gxExcel: {
            const QString error = ExportSensorToExcel(*data, c.ValueType, c.SourceType, p, c.Start, c.End, path);
            // The workbook is opened for the user only if it was written without an error.
            if (error.isEmpty())
                OpenExportedWorkbook(path);
            return error;
        }
        case gxSandreBrgm:
            return ExportSandreBrgm(*data, SandreStationCode(c.Station), path, c.SourceType, c.ValueType, p, c.Start,
                                    c.End);
        // gxSandre is handled here. A new own code needs its own case above, or it would be
        // written in this format with an empty prefix.
        default: {
            const QString error = ExportSandre(*data, SandreStationCode(c.Station), path, c.SourceType, c.ValueType,
                                               prefix, p, c.Start, c.End);
            // The chosen prefix becomes the preselected one for the next export, even if this one
            // reported an error. The settings are saved only when it changed.
            if (prefix != ProgramOptions.Prefix) {
                ChangeProgramOptions([&prefix](TProgramOptions& options) { options.Prefix = prefix; });
                SaveSettings();
            }
            return error;
        }
        }
    }
};

} // namespace

// Returns the set that was in use before, so the caller can put it back later.
TGraphExportDialogs SetGraphExportDialogs(TGraphExportDialogs dialogs)
{
    std::swap(Dialogs(), dialogs);
    return dialogs;
}

QString LastExportFolder()
{
    return LastFolder();
}

// The service is a static object that outlives its registration. Passing false registers null in
// its place, which takes it out of use without destroying it.
void RegisterGraphExports(bool registering)
{
    static TGraphExports service;
    GraphExportService::Register(registering ? &service : nullptr);
}
