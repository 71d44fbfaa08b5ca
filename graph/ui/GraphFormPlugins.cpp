// The graph window's plug-in menus and runs, and the drawings plug-ins lay over the graph.

#include "graph/ui/GraphForm.h"

#include "core/base/ProgramFolder.h"
#include "graph/ui/GraphImportMenu.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/window/GraphScriptEvents.h"
#include "graph/window/ImportPluginRun.h"
#include "graph/window/MultiGraphConfig.h"

#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPicture>
#include <QPointer>

// Each plug-in file becomes one menu item that runs it through RunPlugin. The import and export
// menus are looked up by object name, and findChild searches nested menus too, so they must exist
// before this runs. Otherwise a new top-level menu takes over the name.
void TGraphForm::BuildPluginMenus(QMenuBar* menuBar)
{
    // Graph plug-ins get a menu of their own; import and export plug-ins join the window's
    // Import and Export menus.
    static const struct {
        TPluginKind Kind;
        const char* Name;
    } folders[] = {{pkGraph, "PluginMenuItem"}, {pkImport, "ExtrasImportMenuItem"}, {pkExport, "ExtrasExportMenuItem"}};
    // Without a plug-in service the items are still listed, only greyed out.
    const bool canRun = GraphPluginService::Get() != nullptr;
    for (const auto& folder : folders) {
        const QStringList files = PluginFiles(PluginFolder(ProgramDir(), folder.Kind));
        // Leaving here keeps a kind without plug-ins from adding an empty menu.
        if (files.isEmpty())
            continue;
        QMenu* top = menuBar->findChild<QMenu*>(QString::fromLatin1(folder.Name));
        if (!top) {
            top = menuBar->addMenu(QStringLiteral("Plugins"));
            top->setObjectName(QString::fromLatin1(folder.Name));
        }
        for (const QString& file : files) {
            const TPluginMenuEntry entry = PluginMenuEntry(file);
            QMenu* parent = top;
            for (const QString& sub : entry.SubMenus) {
                const QString name = PluginSubMenuName(sub);
                QMenu* found = nullptr;
                // Only direct children count, so a submenu of the same name under another parent
                // isn't picked up.
                for (QMenu* m : parent->findChildren<QMenu*>(name, Qt::FindDirectChildrenOnly))
                    found = m;
                if (!found) {
                    found = parent->addMenu(sub);
                    // The object name is the key by which the next file finds this submenu: two
                    // files naming the same submenu share one instead of adding a second.
                    found->setObjectName(name);
                }
                parent = found;
            }
            QAction* item = parent->addAction(entry.Caption);
            item->setObjectName(QFileInfo(file).completeBaseName());
            item->setToolTip(file);
            item->setEnabled(canRun);
            // Kind and file are captured by value because the loop variables are gone by the time
            // the item is clicked.
            connect(item, &QAction::triggered, this, [this, kind = folder.Kind, file] { RunPlugin(kind, file); });
        }
    }
}

// Takes a snapshot of the window's range, curves and rulers at the moment of the call.
TGraphPluginContext TGraphForm::PluginContext() const
{
    TGraphPluginContext context;
    context.Workspace = Workspace();
    context.Start = view.StartTime;
    context.End = view.EndTime;
    for (const auto& s : sensors)
        context.Slots.push_back({s->Settings.StationNr, s->Settings.SensorNr, StoredFromColor(s->Settings.Color),
                                 s->Settings.YMin, s->Settings.YMax});
    // The active curve's own limits are the shown axis (a window still opening has no curve yet).
    if (active >= 0 && size_t(active) < context.Slots.size()) {
        // Slots were filled from the stored settings above, so this must come after the loop or
        // the shown axis would be overwritten.
        context.Slots[size_t(active)].YMin = view.YMin;
        context.Slots[size_t(active)].YMax = view.YMax;
    }
    context.ActiveSensor = ActiveSensor();
    context.YMin = view.YMin;
    context.YMax = view.YMax;
    // The rulers are handed over in time order, whichever was set first. With times 5 and 3 aFirst
    // is false, so rulers[1] becomes the left one; equal times keep rulers[0] on the left.
    const bool aFirst = rulers[0].Time <= rulers[1].Time;
    auto ruler = [](const TRulerPoint& r) { return TGraphPluginRuler{r.Time, r.Value}; };
    context.LeftRuler = ruler(rulers[aFirst ? 0 : 1]);
    context.RightRuler = ruler(rulers[aFirst ? 1 : 0]);
    // The current ruler goes by its index and is not affected by the sorting.
    context.CurrentRuler = ruler(rulers[activeRuler]);
    return context;
}

// Import plug-ins branch off early since they need a file and a target sensor, not the window's
// context. The other kinds get the context, and export plug-ins may first have to ask for a file
// or folder.
void TGraphForm::RunPlugin(TPluginKind kind, const QString& scriptFile)
{
    IGraphPluginService* service = GraphPluginService::Get();
    if (!service)
        return;
    if (kind == pkImport) {
        RunImportPlugin(*service, scriptFile);
        return;
    }
    TGraphPluginContext context = PluginContext();
    const TExportPluginTarget target = kind == pkExport ? ExportPluginTarget(scriptFile) : TExportPluginTarget::None;
    if (target != TExportPluginTarget::None) {
        // With no AskExportPluginTarget set the answer is empty, which ends the run just as a
        // cancelled question does.
        const QString chosen = AskExportPluginTarget ? AskExportPluginTarget(target) : QString();
        if (chosen.isEmpty())
            return;
        if (target == TExportPluginTarget::File)
            context.ExportFile = chosen;
        else
            context.ExportPath = chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
    }
    // The service may call these functions after the window is gone. QPointer turns null then, and
    // a program attaching too late is told at once that the window closed.
    context.AttachEvents = [form = QPointer(this)](IGraphScriptEvents* program) {
        if (form)
            form->AttachScriptEvents(program);
        else
            program->OnGraphWindowClosed();
    };
    // Once the paint box is gone a size of 1 by 1 stands in, so the size is not empty.
    context.Surface.Size = [box = QPointer(paintBox)] { return box ? box->size() : QSize(1, 1); };
    context.Surface.Show = [form = QPointer(this)](std::shared_ptr<const QPicture> drawing) {
        if (form)
            form->ShowPluginDrawing(std::move(drawing));
    };
    context.Window = this;
    service->RunPlugin(kind, scriptFile, context);
}

// The leading :: picks the free function, which this method of the same name would otherwise hide.
// The window refreshes only if that function reports success.
void TGraphForm::RunImportPlugin(IGraphPluginService& service, const QString& scriptFile)
{
    QString file;
    IGraphFileImportService* importer = ChooseFileToImport(this, file);
    if (importer && ::RunImportPlugin(service, *importer, scriptFile, file, ImportTarget(), Sensor(1).Settings.SensorNr))
        ShowImportedData();
}

void TGraphForm::ShowPluginDrawing(std::shared_ptr<const QPicture> drawing)
{
    // The window shares ownership, so the drawing lives on for later repaints; update() only
    // schedules one.
    pluginDrawing = std::move(drawing);
    paintBox->update();
}
