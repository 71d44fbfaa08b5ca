// The contour window's menu, its key commands and the wiring of its controls to its commands.

#include "evaluation/ui/KonturForm.h"
#include "evaluation/ui/KonturFormParts.h"

#include "core/base/LangTexts.h"
#include "core/map/MapLayers.h"
#include "graph/draw/NumberFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimeEdit>

using namespace kontur;

// Connects the user's actions to the window's commands: the file menu, the buttons and edits, the
// test point shortcut and the Delete key. Most handlers just pass on to a method, while those that
// alter the setup also mark it modified, which leads to the save question on closing. Handlers
// that change what can be computed call UpdateCommands afterwards. The controls and the window's
// layout must exist before the menu is built and the signals are connected.
void TKonturForm::BuildMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName("MainMenu");
    fileMenu = bar->addMenu(LangMenuText(FileText));
    fileMenu->setObjectName("FileMenu");
    SetTag(fileMenu, FileText);
    QAction* name = fileMenu->addAction(LangMenuText(NameText));
    name->setObjectName("NameMenuItem");
    SetTag(name, NameText);
    saveConfigAction = fileMenu->addAction(LangMenuText(SaveConfigText));
    saveConfigAction->setObjectName("KonfigspeichernMenuItem");
    SetTag(saveConfigAction, SaveConfigText);
    QAction* load = fileMenu->addAction(LangMenuText(LoadConfigText));
    load->setObjectName("KonfigladenMenuItem");
    SetTag(load, LoadConfigText);
    layout()->setMenuBar(bar);
    // Checked each time the menu opens, so changes to the name, sensors or levels need not update
    // the item themselves. The conditions match those of the save question in MayCloseWindow.
    connect(fileMenu, &QMenu::aboutToShow, this, [this] {
        saveConfigAction->setEnabled(!configName.isEmpty() && sensorList->count() > 0 && !levels.Empty());
    });
    connect(name, &QAction::triggered, this, [this] {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, LangText(ConfigurationText),
                                  LangText(NameText).remove(QLatin1Char('&')) + QStringLiteral(": "),
                                  QLineEdit::Normal, QString(), &ok);
        // Tells a cancelled box from an empty answer: cancelling keeps the name, while confirming
        // an empty text clears it and so disables saving.
        if (ok)
            SetConfigName(text);
    });
    connect(saveConfigAction, &QAction::triggered, this, &TKonturForm::SaveConfiguration);
    connect(load, &QAction::triggered, this, [this] {
        if (!MultiConfigForm)
            return;
        // The window names itself as the loader before the dialog is shown.
        MultiConfigForm->ContourForm = this;
        MultiConfigForm->ShowConfigs(workspace, ContourConfigKind);
    });
}

void TKonturForm::Connect()
{
    connect(gridButton, &QPushButton::clicked, this, [this] { CreateGrid(); });
    connect(konturButton, &QPushButton::clicked, this, &TKonturForm::DrawContours);
    connect(redrawButton, &QPushButton::clicked, this, &TKonturForm::RedrawGrid);
    connect(bmpButton, &QPushButton::clicked, this, &TKonturForm::SaveImage);
    connect(valueTypeLabel, &QPushButton::clicked, this, &TKonturForm::AdvanceValueType);
    connect(restrictTypeBox, &QCheckBox::toggled, sensorTypeBox, &QWidget::setEnabled);
    connect(mapRangeButton, &QPushButton::clicked, this, &TKonturForm::UseMapRange);
    connect(beforeUpDown, &QSpinBox::valueChanged, this, &TKonturForm::LevelFormatChanged);
    connect(afterUpDown, &QSpinBox::valueChanged, this, &TKonturForm::LevelFormatChanged);
    connect(colourBox, &QCheckBox::toggled, this, [this] {
        ShowLevels();
        SetModified();
    });
    connect(levelList, &QListWidget::itemDoubleClicked, this, &TKonturForm::ChooseLevelColour);
    // Also fires for changes made by code, not just for the user's tick. List rows and levels
    // share their index, and the bounds test skips an item that is not in the list, whose row is
    // -1, or that has no level.
    connect(levelList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = levelList->row(item);
        if (row >= 0 && row < int(levels.Items().size()))
            levels.SetLabel(row, item->checkState() == Qt::Checked);
    });
    auto modifies = [this] { SetModified(); };
    connect(datePicker, &QDateEdit::dateChanged, this, modifies);
    connect(timePicker, &QTimeEdit::timeChanged, this, modifies);
    // One button is enough, as toggled fires when it is switched off as well as on.
    connect(gaussKruegerButton, &QRadioButton::toggled, this, modifies);
    // textEdited reports typing but not setText, so a range filled in by ShowRange does not count
    // as a change by the user.
    for (QLineEdit* edit : {xMinEdit, xMaxEdit, yMinEdit, yMaxEdit, exponentEdit})
        connect(edit, &QLineEdit::textEdited, this, modifies);
    // From the first typed limit on, CreateGrid keeps the range given instead of spanning the
    // samples. The exponent is left out because it says nothing about the range.
    for (QLineEdit* edit : {xMinEdit, xMaxEdit, yMinEdit, yMaxEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { rangeChosen = true; });
    connect(labelBox, &QCheckBox::toggled, this, modifies);
    connect(distanceBox, &QCheckBox::toggled, this, modifies);
}

void TKonturForm::UseMapRange()
{
    // A hook that is not set and a map without an extent both leave the edits as they are.
    const std::optional<TMapExtent> extent = hooks.MapExtent ? hooks.MapExtent() : std::nullopt;
    if (!extent)
        return;
    // The extent gives a corner and a size, so Left 10 with Width 5 becomes 10 to 15.
    ShowRange(extent->Left, extent->Left + extent->Width, extent->Bottom, extent->Bottom + extent->Height);
    // Has to be set by hand, since filling the edits does not trigger their typing signal.
    rangeChosen = true;
    SetModified();
}

// Leaves rangeChosen and the modified mark to the caller: CreateGrid shows the samples' extent
// without making it the user's choice.
void TKonturForm::ShowRange(double xMin, double xMax, double yMin, double yMax)
{
    // At most six decimals, so 0.1234567 shows as 0.123457.
    const QString pattern = QStringLiteral("0.######");
    xMinEdit->setText(FormatFloatPattern(xMin, pattern));
    xMaxEdit->setText(FormatFloatPattern(xMax, pattern));
    yMinEdit->setText(FormatFloatPattern(yMin, pattern));
    yMaxEdit->setText(FormatFloatPattern(yMax, pattern));
}

// Ctrl+D shows or hides the test points, whichever control has the focus.
void TKonturForm::AddTestPointKey()
{
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    key->setObjectName("TestPointShortcut");
    connect(key, &QShortcut::activated, this, [this] {
        ShowTestPointBar(!testPointsShown);
        // Test points make a grid possible without sensors, so the grid button may change its
        // state.
        UpdateCommands();
    });
}

// True means the key was used up. Without a current row in the watched list nothing is deleted and
// the result is false.
bool TKonturForm::DeleteSelected(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete)
        return false;
    if (watched == sensorList && sensorList->currentRow() >= 0) {
        // takeItem hands the item over to the caller, who must delete it.
        delete sensorList->takeItem(sensorList->currentRow());
        SetModified();
        UpdateCommands();
        return true;
    }
    if (watched == levelList && levelList->currentRow() >= 0) {
        // Removed from the levels first, because the list is then shown again from them; the row
        // serves as the level's index.
        levels.Remove(levelList->currentRow());
        ShowLevels();
        SetModified();
        UpdateCommands();
        return true;
    }
    return false;
}
