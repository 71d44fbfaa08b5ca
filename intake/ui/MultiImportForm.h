#pragma once

// The multiple-file import window: files and folders dropped on it are listed one line per file
// (file, type, target, information); a sensor dropped from the station tree or the map onto a
// line names that file's target. Import runs every selected line (all when none is selected)
// not yet imported, each by the road its extension chooses, in a worker thread while the window
// shows its progress; Escape stops after the current file.

#include "core/ui/FormTranslation.h"
#include "intake/ui/WindowWorker.h"

#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "station/sensor" of a sensor dragged from the main window that belongs to workspace; empty for
// anything else.
using TDroppedSensorTarget = std::function<QString(const QMimeData* data, int workspace)>;

class TMultiImportForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    // The line states, as the line's image shows them.
    enum TState { NotImported = 0, Failed = 2, Imported = 3 };

    TMultiImportForm(int workspace, TDroppedSensorTarget droppedSensor, QWidget* parent = nullptr);

    void ApplyLanguage() override;
    // Adds the files of dropped paths (folders with their sub-folders).
    void AddPaths(const QStringList& paths);
    void ImportButtonClick();
    void ClearButtonClick();
    static TState State(const QTreeWidgetItem* item);

signals:
    // An import run has ended (every line done, or Escape).
    void ImportFinished();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddFile(const QString& path);
    void SetState(QTreeWidgetItem* item, TState state);
    void ImportNext();
    void ImportItem(QTreeWidgetItem* item);
    bool DropOnList(QEvent* event);

    int workspace;
    TDroppedSensorTarget droppedSensor;
    bool cancelRequested = false;
    int nextRow = 0; // of the run in work
    QTreeWidget* sensorList;
    QPushButton* importButton;
    QPushButton* clearButton;
    QFrame* progPanel;
    QLabel* fktLabel;
    QLabel* progLabel;
    QProgressBar* progBar;
    TWindowWorker importing;
};

// Lets the main window open the window for its current workspace (needs the import right).
void RegisterMultiImportForm(TDroppedSensorTarget droppedSensor);
