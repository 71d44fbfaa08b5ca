// The contour window's pointer: the grid value under it, sensors dragged in, export targets chosen.

#include "evaluation/ui/KonturForm.h"
#include "evaluation/ui/KonturFormParts.h"

#include "core/base/LangTexts.h"
#include "core/stations/StationTree.h"
#include "core/ui/FilePathDlg.h"
#include "evaluation/contour/ContourWindowRules.h"
#include "graph/draw/NumberFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

using namespace kontur;

// Handles the events of the child widgets that have this form as their filter. Painting, deleting
// and dragging get the event first, in that order; what remains is the value under the pointer and
// the double click on an export edit. A dropped tree node goes from TakeDrag to TakeDroppedNode
// and ends in AddSensorEntry as a text in sensorList, from which SensorEntries reads the sensors
// back. Mouse moves return false, so the picture box still gets them.
bool TKonturForm::eventFilter(QObject* watched, QEvent* event)
{
    if (PaintPanel(watched, event) || DeleteSelected(watched, event) || TakeDrag(watched, event))
        return true;
    if (watched == pictureBox && event->type() == QEvent::MouseMove) {
        ShowPictureValue(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == exportPathEdit || watched == exportFileEdit)) {
        ChooseExportTarget(watched);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TKonturForm::ChooseExportTarget(QObject* edit)
{
    if (edit == exportPathEdit) {
        const QString folder =
            ChooseFolderPath(this, LangText(ExportText).remove(QLatin1Char('&')), exportPathEdit->text());
        if (!folder.isEmpty())
            exportPathEdit->setText(folder);
        return;
    }
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Exportdatei"), ExportBase());
    if (!chosen.isEmpty()) {
        // The chosen path is split over the two edits: /data/iso.shp gives /data and iso.shp.
        const QFileInfo info(chosen);
        exportPathEdit->setText(info.absolutePath());
        exportFileEdit->setText(info.fileName());
    }
}

// Returns true for a drag over the list even if the node is refused, so the list's own drop
// handling never runs.
bool TKonturForm::TakeDrag(QObject* watched, QEvent* event)
{
    // The filter already sits on the picture box before sensorList is built, hence the null test.
    // Drag events may reach the list or its viewport.
    if (!sensorList || (watched != sensorList && watched != sensorList->viewport()) ||
        (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove &&
         event->type() != QEvent::Drop))
        return false;
    // The enter and move events derive from QDropEvent, so one cast fits all three.
    auto* drop = static_cast<QDropEvent*>(event);
    const TTreeNode* node = hooks.DraggedNode ? hooks.DraggedNode(drop->mimeData()) : nullptr;
    // While dragging, any node will do; level and workspace are tested only on the drop.
    if (event->type() == QEvent::Drop ? TakeDroppedNode(node) : node != nullptr)
        drop->acceptProposedAction();
    return true;
}

void TKonturForm::ShowPictureValue(const QPoint& at)
{
    if (!gridReady || computing || !grid)
        return;
    // Where there is no node under the pointer, the last value stays shown.
    if (const std::optional<QPoint> node = PictureNodeAt(at, pictureSize, grid->Size()))
        SetStatus(0, FormatFloatPattern(grid->Value(node->x(), node->y()), QStringLiteral("0.###")));
}

QStringList TKonturForm::SensorEntries() const
{
    QStringList entries;
    for (int i = 0; i < sensorList->count(); ++i)
        entries << sensorList->item(i)->text();
    return entries;
}

bool TKonturForm::AddSensorEntry(const TTreeNode* node)
{
    const TSensor* sensor = node->DataAs<TSensor>();
    if (!sensor || !sensor->Station)
        return false;
    // The type is compared with an index of the combo box, so the order of its entries matters.
    if (restrictTypeBox->isChecked() && sensor->AppType != sensorTypeBox->currentIndex())
        return false;
    // Station 12 with sensor 3 becomes 12/3. This text is also the key by which a sensor dropped
    // twice is listed once.
    const QString entry = sensor->Station->Number + QLatin1Char('/') + sensor->Number;
    if (!sensorList->findItems(entry, Qt::MatchExactly).isEmpty())
        return false;
    sensorList->addItem(entry);
    SetModified();
    return true;
}

bool TKonturForm::TakeDroppedNode(const TTreeNode* node)
{
    // Level 3 is a single sensor and level 1 a node with stations below it. A station itself,
    // level 2, is refused.
    if (!node || (node->Level() != 1 && node->Level() != 3))
        return false;
    // Without a workspace path, nodes of any workspace are taken.
    if (!workspacePath.isEmpty() && GetNodeWorkspaceNumber(node) != workspace)
        return false;
    if (node->Level() == 3) {
        AddSensorEntry(node);
    } else {
        for (const TTreeNode* station = node->GetFirstChild(); station; station = station->GetNextSibling())
            for (const TTreeNode* sensor = station->GetFirstChild(); sensor;
                 sensor = sensor->GetNextSibling())
                AddSensorEntry(sensor);
    }
    // The drop counts as taken even if no sensor was added, for instance because all were listed
    // already.
    UpdateCommands();
    return true;
}
