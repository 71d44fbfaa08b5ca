// Drops on the graph window and imports into it: dragged sensors, dropped files and folders.

#include "graph/ui/GraphForm.h"

#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ServiceRegistry.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/window/SensorDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

// Takes dragged sensors and dropped files into the window. The drag is judged on entry, the drop
// only collects what was dropped and posts the work to the event loop, and AddDroppedSensor or
// ImportDroppedNames then tests the conditions again, because they may have changed in between.
// Sensor data is looked for first and files second. Imports go to the first sensor, which
// ShowImportedData reloads before the view is drawn again.
void TGraphForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (const auto sensor = DecodeDraggedSensor(event->mimeData()->data(QLatin1String(SensorDragMimeType)))) {
        const TSensorDropTarget target{Workspace(), SensorCount(), editorBox->Active(), Sensor(1).IsStatusSensor()};
        if (!IsOnline() && AcceptsDroppedSensor(target, sensor->Workspace))
            event->acceptProposedAction();
        // A sensor that is refused ends here too, so its drag is never treated as a file drag.
        return;
    }
    // Files are taken only where they can be imported: no import service or no right, no drop.
    const IGraphFileImportService* importer = TService<IGraphFileImportService>::Get();
    if (event->mimeData()->hasUrls() && importer && importer->ImportAllowed())
        event->acceptProposedAction();
}

void TGraphForm::dropEvent(QDropEvent* event)
{
    if (const auto sensor = DecodeDraggedSensor(event->mimeData()->data(QLatin1String(SensorDragMimeType)))) {
        event->acceptProposedAction();
        // The sensor is captured by value because the event no longer exists when the timer fires;
        // with this as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, sensor] { AddDroppedSensor(*sensor); });
        return;
    }
    QStringList names;
    // Addresses that are not local files are left out; if none remain, the import loop has nothing
    // to do and the view stays as it is.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    event->acceptProposedAction();
    // The drop is released before the imports run, so the source is not held while they ask.
    QTimer::singleShot(0, this, [this, names] { ImportDroppedNames(names); });
}

void TGraphForm::AddDroppedSensor(const TDraggedSensor& dropped)
{
    const TSensorDropTarget target{Workspace(), SensorCount(), editorBox->Active(), Sensor(1).IsStatusSensor()};
    if (IsOnline() || !AcceptsDroppedSensor(target, dropped.Workspace))
        return;
    QString error;
    auto graph = OpenGraphSensor(dropped.Workspace, dropped.Station, dropped.Sensor, false, error);
    if (!graph) {
        ShowMessage(error);
        return;
    }
    AddSensor(std::move(graph));
    // Read after the sensor was added, so the count is the number of the last slot, counted from
    // 1.
    SetActiveSensor(SensorCount());
    activateWindow();
}

void TGraphForm::ImportDroppedNames(const QStringList& names)
{
    IGraphFileImportService* importer = TService<IGraphFileImportService>::Get();
    if (!importer || !importer->ImportAllowed())
        return;
    const TGraphSensor& g = Sensor(1);
    const TGraphImportTarget target = ImportTarget();
    bool imported = false;
    std::optional<TImportedDays> stored;
    for (const QString& name : names) {
        const QStringList files = QFileInfo(name).isDir() ? DroppedFolderFiles(name) : QStringList{name};
        for (const QString& file : files) {
            const TDroppedFileRoad road =
                DroppedFileRoad(file, !g.IsPeriodic(), ProgramOptions.ImportWith_Date, ProgramOptions.ImportWith_Time);
            if (road == TDroppedFileRoad::Skip)
                continue;
            // The last file that reports days wins: if three files report days 1 to 3, nothing,
            // and 7 to 9, the window shows 7 to 9.
            if (const auto days = importer->ImportDroppedFile(target, file, road))
                stored = days;
            // Set even when no days came back, so the sensor is still reloaded and redrawn.
            imported = true;
        }
    }
    if (!imported)
        return;
    ShowImportedData(stored);
    activateWindow();
}

TGraphImportTarget TGraphForm::ImportTarget() const
{
    const TGraphSensor& g = Sensor(1);
    return {g.Workspace, g.Settings.StationNr + QLatin1Char('/') + g.Settings.SensorNr, g.StationDir,
            g.IntervalTenths()};
}

void TGraphForm::ShowImportedData(const std::optional<TImportedDays>& stored)
{
    Sensor(1).Reload();
    InvalidateCaches();
    if (!stored) {
        RedrawGraph();
        return;
    }
    // The window shows what was stored, from its first day to the end of its last.
    SetPeriodPage(ppRange);
    // Last is a day that belongs to the range, so First 45000 and Last 45002 show 45000 to 45003,
    // three full days.
    ShowPeriod({stored->First, stored->Last + 1});
}
