/*
 * Moves the partner sensor, the transformation, the comparison limits and the lock between the
 * model and the controls. Load fills all controls but the destination list, which Shown fills on
 * the first view after a Load. A chosen or deleted destination goes into the model at once, while
 * the other controls reach it only in Store; until then they just set Modified.
 */
#include "shell/ui/SensorRedundancySheet.h"

#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/LeaveChecks.h"
#include "shell/dialogs/SensorSheetRules.h"
#include "shell/dialogs/VirtualSensorRules.h"
#include "shell/ui/SensorDropLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int InvalidTimeText = 705;
constexpr int InvalidFloatText = 417;

QString FourDecimals(float value)
{
    return FormatSensorValue(value, 4);
}

float NumberOf(const QLineEdit* edit, float fallback)
{
    float value = 0;
    // The parsed value is used only on success, so a half-typed number cannot replace the
    // fallback.
    return TryStrToSingleLocal(edit->text(), value) ? value : fallback;
}

}  // namespace

TSensorRedundancySheet::TSensorRedundancySheet(TSensorDialogModel& dialogModel, QWidget* parent)
    : QWidget(parent), model(dialogModel)
{
    setObjectName(QStringLiteral("Redundant_Sheet"));
    setProperty("textId", 760);
    auto* form = new QFormLayout(this);
    auto caption = [this](const char* name, int textId) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        if (textId)
            SetTag(label, textId);
        return label;
    };
    partnerLabel = new TSensorDropLabel("Redundant_SS_Label", this);
    // Workspace and numbers are read at each drag, so the rule follows a later Load although it is
    // set only once.
    partnerLabel->Accepts = [this](const TTreeNode* node) {
        return DraggedSensorAccepted(node, workspace, model.StationNumber, model.OpenedNumber);
    };
    form->addRow(caption("Redundant_SS_Caption", 760), partnerLabel);
    // Each call adds a row, so the order of the calls is the order on the form. A maxLength of 0
    // keeps Qt's default limit.
    auto addEdit = [this, form](const char* name, QLabel* label, int maxLength) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        if (maxLength)
            edit->setMaxLength(maxLength);
        form->addRow(label, edit);
        connect(edit, &QLineEdit::textEdited, this, [this] { model.Modified = true; });
        return edit;
    };
    factorEdit = addEdit("Redundant_A_Edit", caption("Redundant_A_Caption", 772), 25);
    // Read down the form, the two rows spell factor * X + offset.
    offsetEdit = addEdit("Redundant_B_Edit", new QLabel(QStringLiteral("* X +"), this), 25);
    auto* conditions = caption("RedConditionsCaption", 773);
    form->addRow(conditions);
    // Label76 and Label77 get no text id, because their caption is put together in ApplyLanguage.
    diff1Edit = addEdit("Redundant_Diff1_Edit", caption("Label76", 0), 25);
    window1Edit = addEdit("RedTimeWin1Edit", caption("RedTimeWin1Caption", 775), 8);
    diff2Edit = addEdit("Redundant_Diff2_Edit", caption("Label77", 0), 25);
    window2Edit = addEdit("RedTimeWin2Edit", caption("RedTimeWin2Caption", 775), 8);
    lockCheck = new QCheckBox(this);
    lockCheck->setObjectName(QStringLiteral("RedSensLockCheckBox"));
    SetTag(lockCheck, 799);
    form->addRow(QString(), lockCheck);
    destinationCombo = new QComboBox(this);
    destinationCombo->setObjectName(QStringLiteral("RedDestComboBox"));
    form->addRow(caption("RedDestCaption", 776), destinationCombo);

    connect(partnerLabel, &TSensorDropLabel::Dropped, this, [this](TTreeNode* node) {
        // The partner is kept only as the label's text, which Store reads back.
        partnerLabel->setText(DraggedSensorLabel(node));
        model.Modified = true;
    });
    // The check returns the message for a bad text and an empty string for a good one.
    for (QLineEdit* edit : {window1Edit, window2Edit})
        CheckWhenLeft(edit, [](const QString& text) {
            return ValidTimeWindow(text) ? QString() : LangText(InvalidTimeText);
        });
    for (QLineEdit* edit : {factorEdit, offsetEdit, diff1Edit, diff2Edit})
        CheckWhenLeft(edit, NumberCheck(InvalidFloatText));
    connect(lockCheck, &QCheckBox::clicked, this, [this] { model.Modified = true; });
    connect(destinationCombo, &QComboBox::activated, this, &TSensorRedundancySheet::DestinationChosen);
    // Needed for the Delete key, which eventFilter handles.
    destinationCombo->installEventFilter(this);
}

void TSensorRedundancySheet::ApplyLanguage()
{
    TranslateComponents(this);
    // These captions are text 774 with " <" added, so they are set after the general translation.
    // The names must match those given in the constructor, as findChild returns null for an
    // unknown one.
    for (const char* name : {"Label76", "Label77"})
        findChild<QLabel*>(QLatin1String(name))->setText(LangText(774) + QStringLiteral(" <"));
}

void TSensorRedundancySheet::Load(int workspaceNumber)
{
    workspace = workspaceNumber;
    const TSsParameter& r = model.Record;
    partnerLabel->setText(model.Redundancy.Partner);
    factorEdit->setText(FourDecimals(r.RedFactorA));
    offsetEdit->setText(FourDecimals(r.RedOffsetB));
    diff1Edit->setText(FourDecimals(r.RedDiff1));
    diff2Edit->setText(model.Redundancy.Diff2Text);
    window1Edit->setText(model.Redundancy.Window1);
    window2Edit->setText(model.Redundancy.Window2);
    // The record holds the lock as switched off, the box shows it as switched on; Store turns it
    // round again.
    lockCheck->setChecked(!r.RedLockOff);
    // The next Shown fills the list afresh and selects the destination of the sensor now loaded.
    destinationsFilled = false;
    destinationCombo->clear();
}

void TSensorRedundancySheet::Shown()
{
    if (destinationsFilled)
        return;
    addresses.clear();
    FillMessageAddressList(addresses);
    destinationCombo->clear();
    for (const TObjectItem& item : addresses)
        destinationCombo->addItem(item.Text);
    destinationCombo->setCurrentIndex(DestinationIndex(addresses, model.RedundancyDestination));
    destinationsFilled = true;
    // Filling the list is no choice by the user, so it must not count as a changed destination.
    model.DestinationChanged = false;
}

void TSensorRedundancySheet::DestinationChosen(int index)
{
    // A header line is no destination.
    if (DestinationOfEntry(addresses, index) <= 0) {
        QApplication::beep();
        destinationCombo->setCurrentIndex(-1);
    }
    // The index is read from the combo again, because a refused header line has just set it to -1.
    model.RedundancyDestination = DestinationOfEntry(addresses, destinationCombo->currentIndex());
    model.DestinationChanged = model.Modified = true;
}

bool TSensorRedundancySheet::eventFilter(QObject* watched, QEvent* event)
{
    // The Delete key takes the destination away.
    if (watched == destinationCombo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        destinationCombo->setCurrentIndex(-1);
        model.RedundancyDestination = 0;
        model.DestinationChanged = model.Modified = true;
        // The key is used up here and does not reach the combo box.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TSensorRedundancySheet::Store()
{
    TSsParameter& r = model.Record;
    // These values go to the model whatever the mode. A difference that is no number becomes 0,
    // and the text of the second one is handed over as typed.
    model.Redundancy = {partnerLabel->text(), NumberOf(diff1Edit, 0), NumberOf(diff2Edit, 0), diff2Edit->text(),
                        window1Edit->text(), window2Edit->text()};
    // Without redundancy the record keeps its former transformation and lock.
    if (r.RedundantMode <= 0)
        return;
    // With an unreadable text the record's own value is the fallback, so nothing is overwritten.
    r.RedFactorA = NumberOf(factorEdit, r.RedFactorA);
    r.RedOffsetB = NumberOf(offsetEdit, r.RedOffsetB);
    r.RedLockOff = !lockCheck->isChecked();
}
