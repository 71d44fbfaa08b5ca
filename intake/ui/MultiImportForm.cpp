/*
 * Runs a list of files through an import one at a time, with each tree line holding its file's
 * path, target, result text and state. Dropped paths become lines, and a sensor dropped on a line
 * fills its target. Starting a run resets the row counter and calls ImportNext, which hands one
 * line to a worker; the worker's completion writes the result back and calls ImportNext again
 * until the rows run out or a cancel is requested. The import and clear buttons stay disabled
 * meanwhile, because the completion keeps a pointer to its line.
 */
#include "intake/ui/MultiImportForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/ui/ScreenFit.h"
#include "intake/import/MultiImport.h"
#include "intake/ui/NamedWidgets.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// Used directly as tree column indexes, so a new column also needs the column count and the column
// tags in the constructor changed.
enum TColumn { FileColumn, TypeColumn, TargetColumn, InfoColumn };
// The state proper is stored under this role in the file column, and the icon only mirrors it. A
// line without the data would read as 0, NotImported.
constexpr int StateRole = Qt::UserRole;
constexpr int NothingSelectedText = 620;
constexpr int IsProcessedText = 622;
constexpr int ValuesOnlyText = 628;

} // namespace

TMultiImportForm::TMultiImportForm(int workspace, TDroppedSensorTarget droppedSensor, QWidget* parent)
    : QWidget(parent, Qt::Window), workspace(workspace), droppedSensor(std::move(droppedSensor))
{
    setObjectName(QStringLiteral("MultiImportForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, 618);
    sensorList = new QTreeWidget(this);
    sensorList->setObjectName(QStringLiteral("SensorList"));
    sensorList->setColumnCount(4);
    sensorList->setRootIsDecorated(false);
    sensorList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetColumnTags(sensorList, {65, 564, 132, 43});
    importButton = Named(new QPushButton(this), "ImportButton", 231);
    clearButton = Named(new QPushButton(this), "ClearButton", 37);
    progPanel = new QFrame(this);
    progPanel->setObjectName(QStringLiteral("ProgPanel"));
    fktLabel = new QLabel(progPanel);
    fktLabel->setObjectName(QStringLiteral("FktLabel"));
    progLabel = new QLabel(progPanel);
    progLabel->setObjectName(QStringLiteral("ProgLabel"));
    progBar = new QProgressBar(progPanel);
    progBar->setObjectName(QStringLiteral("ProgBar"));
    progBar->setRange(0, 100);
    auto* panelLayout = new QHBoxLayout(progPanel);
    panelLayout->addWidget(fktLabel);
    panelLayout->addWidget(progLabel);
    panelLayout->addWidget(progBar, 1);
    progPanel->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(importButton);
    buttons->addWidget(clearButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sensorList, 1);
    layout->addWidget(progPanel);
    layout->addLayout(buttons);
    resize(720, 400);

    // Files come from the desktop's file manager, sensors from the station tree or the map.
    setAcceptDrops(true);
    sensorList->setAcceptDrops(true);
    sensorList->viewport()->setAcceptDrops(true);
    // An item view receives its drag events at the viewport, so the filter sits there and not on
    // the tree itself.
    sensorList->viewport()->installEventFilter(this);
    connect(importButton, &QPushButton::clicked, this, &TMultiImportForm::ImportButtonClick);
    connect(clearButton, &QPushButton::clicked, this, &TMultiImportForm::ClearButtonClick);
    ApplyLanguage();
}

void TMultiImportForm::ApplyLanguage()
{
    TranslateComponents(this);
}

void TMultiImportForm::AddPaths(const QStringList& paths)
{
    for (const QString& file : CollectDroppedFiles(paths))
        AddFile(file);
    sensorList->resizeColumnToContents(FileColumn);
    sensorList->resizeColumnToContents(TypeColumn);
}

void TMultiImportForm::AddFile(const QString& path)
{
    // Passing the tree as parent appends the line and gives the tree its ownership. The type is
    // what follows the last dot, in capitals: "data.tar.gz" gives "GZ", and a name without a dot
    // gives an empty type.
    auto* item = new QTreeWidgetItem(sensorList);
    item->setText(FileColumn, path);
    item->setText(TypeColumn, QFileInfo(path).suffix().toUpper());
    SetState(item, NotImported);
}

TMultiImportForm::TState TMultiImportForm::State(const QTreeWidgetItem* item)
{
    return static_cast<TState>(item->data(FileColumn, StateRole).toInt());
}

void TMultiImportForm::SetState(QTreeWidgetItem* item, TState state)
{
    item->setData(FileColumn, StateRole, int(state));
    const QStyle::StandardPixmap icon = state == Imported ? QStyle::SP_DialogApplyButton
                                        : state == Failed ? QStyle::SP_MessageBoxCritical
                                                          : QStyle::SP_FileIcon;
    item->setIcon(FileColumn, style()->standardIcon(icon));
}

void TMultiImportForm::ImportButtonClick()
{
    // With nothing selected the whole list becomes selected, so ImportNext has to test the
    // selection only.
    if (sensorList->selectedItems().isEmpty())
        sensorList->selectAll();
    progBar->setValue(0);
    cancelRequested = false;
    fktLabel->clear();
    progLabel->clear();
    // Tested before the panel and the buttons change, so this early return leaves the window ready
    // for use.
    if (MultiImportValuesOnly()) {
        ShowMessage(LangText(ValuesOnlyText));
        return;
    }
    progPanel->show();
    importButton->setEnabled(false);
    clearButton->setEnabled(false);
    nextRow = 0;
    ImportNext();
}

// Starts at most one file per call and returns while it runs. With row 0 imported, row 1 failed
// and row 2 new, all selected, the first call skips row 0, starts row 1 and leaves nextRow at 2;
// the completion's call then starts row 2. The call that finds no further row ends the run.
// Selection and row count are read afresh each time, so changes made during a run count for the
// rows not yet reached.
void TMultiImportForm::ImportNext()
{
    for (; nextRow < sensorList->topLevelItemCount() && !cancelRequested; ++nextRow) {
        QTreeWidgetItem* item = sensorList->topLevelItem(nextRow);
        if (!item->isSelected() || State(item) == Imported)
            continue;
        // NoUpdate moves the current line without changing the selection, which still decides
        // which later rows are run.
        sensorList->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        sensorList->scrollToItem(item);
        // The return below skips the loop's own increment. Without this step the completion would
        // meet the same row again and repeat a failed file without end.
        ++nextRow;
        ImportItem(item);
        return;
    }
    importButton->setEnabled(true);
    clearButton->setEnabled(true);
    progPanel->hide();
    emit ImportFinished();
}

// The file is imported in the worker; the window takes its events meanwhile, so that Escape is
// seen, and goes on with the next line once it has ended.
void TMultiImportForm::ImportItem(QTreeWidgetItem* item)
{
    item->setText(InfoColumn, LangText(IsProcessedText));
    auto file = std::make_shared<TMultiImportFile>(
        TMultiImportFile{item->text(FileColumn), item->text(TargetColumn), QString()});
    // The cells were read above, so the worker touches no widget. It fills the shared record, and
    // the completion reads it after the worker has ended.
    importing.Start(
        [this, file, target = workspace] {
            try {
                ImportOneOfMany(target, *file, [this](int percent, const QString& text) {
                    // Widgets belong to the window's thread, so the percent and the text are
                    // copied and posted there.
                    importing.Post([this, percent, text] {
                        progBar->setValue(percent);
                        progLabel->setText(text);
                    });
                });
            } catch (const std::exception& error) {
                // One file's failure shows in its line; the run goes on.
                file->Result = QLatin1Char('-') + QString::fromUtf8(error.what());
            }
        },
        [this, item, file] {
            item->setText(TargetColumn, file->Target);
            item->setText(InfoColumn, MultiImportInfo(*file));
            item->setToolTip(InfoColumn, MultiImportInfoTip(*file));
            SetState(item, file->Imported() ? Imported : Failed);
            sensorList->resizeColumnToContents(TargetColumn);
            sensorList->resizeColumnToContents(InfoColumn);
            ImportNext();
        });
}

void TMultiImportForm::ClearButtonClick()
{
    const QList<QTreeWidgetItem*> selected = sensorList->selectedItems();
    if (selected.isEmpty()) {
        ShowMessage(LangText(NothingSelectedText));
        return;
    }
    // Deleting an item also takes it out of its tree. The list is a separate copy, so the removals
    // do not disturb the walk through it.
    qDeleteAll(selected);
}

void TMultiImportForm::keyReleaseEvent(QKeyEvent* event)
{
    // Only sets the flag that ImportNext tests between files; the next ImportButtonClick clears it
    // again.
    if (event->key() == Qt::Key_Escape)
        cancelRequested = true;
    QWidget::keyReleaseEvent(event);
}

// A close during a run ends it after the current file, as Escape does; the window goes then.
void TMultiImportForm::closeEvent(QCloseEvent* event)
{
    cancelRequested = true;
    if (importing.KeepOpenWhileRunning(this))
        event->ignore();
    else
        QWidget::closeEvent(event);
}

bool TMultiImportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sensorList->viewport() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop))
        return DropOnList(event);
    return QWidget::eventFilter(watched, event);
}

bool TMultiImportForm::DropOnList(QEvent* event)
{
    // Drag-enter and drag-move events derive from QDropEvent, so one cast serves all three event
    // types let through by the filter.
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    if (data->hasUrls()) {
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) {
            QStringList paths;
            for (const QUrl& url : data->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
            AddPaths(paths);
        }
        return true;
    }
    // Without a target, or over the empty area below the lines, the drop is refused. The result is
    // still true, which keeps the tree's own drop handling out.
    const QString target = droppedSensor ? droppedSensor(data, workspace) : QString();
    QTreeWidgetItem* item = sensorList->itemAt(drop->position().toPoint());
    if (target.isEmpty() || !item) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Enter and move events only signal acceptance; the target is written on the drop itself.
    if (event->type() == QEvent::Drop) {
        item->setText(TargetColumn, target);
        sensorList->resizeColumnToContents(TargetColumn);
    }
    return true;
}

void RegisterMultiImportForm(TDroppedSensorTarget droppedSensor)
{
    // The function is copied into the stored handler, which outlives this call. Each request makes
    // a new window that deletes itself on closing.
    RegisterShellWindow(TShellWindow::MultiImport, [droppedSensor](const TShellWindowRequest& request) {
        auto* form = new TMultiImportForm(request.Workspace, droppedSensor, DialogOwner());
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    });
}
