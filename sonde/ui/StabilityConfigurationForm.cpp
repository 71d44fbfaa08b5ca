/*
 * Edits a table of criteria through a set of fields below the list. The constructor fills the list
 * from the criteria file and the sonde's parameters; selecting a row copies it into the fields
 * through ShowRow, and finishing an edit or picking a unit writes them back through
 * UpdateCurrentItem. The list items hold the working state, so nothing reaches the file until Save
 * collects the rows from them. The check marks are set in the list itself and have no field below.
 */
#include "sonde/ui/StabilityConfigurationForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/ui/FormTranslation.h"
#include "sonde/ui/SondePage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order matches the header labels, the column tags and the texts each item is created with, so
// a moved column has to move in all of them.
enum TColumn { NameColumn, DeltaColumn, UnitColumn, SamplesColumn };
constexpr int HandleRole = Qt::UserRole;
constexpr int TextStabilityNotSaved = 9131;

}  // namespace

TStabilityConfigurationForm::TStabilityConfigurationForm(const QList<TParameterSetup>& sondeParameters, const QString& folder,
                                                         QWidget* parent)
    : QDialog(parent), parameters(sondeParameters), fileName(folder + QStringLiteral("/QVStability.txt"))
{
    setObjectName("StabilityConfigurationForm");
    // Closing the dialog, also through accept(), deletes it: it has to be created with new, and
    // its pointer is dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, 1187);
    auto* layout = new QVBoxLayout(this);
    // The explanations exist in English only; other languages get a taller list instead.
    const bool english = LanguageOffset() == EnglishOffset;
    auto* explanation1 = SondeLabel(this, "ExplanationLabel1", 0, QStringLiteral("Click on parameter name to edit criteria for this parameter:"));
    auto* explanation2 = SondeLabel(this, "ExplanationLabel2", 0, QStringLiteral("Check for parameter is only activated, if checkbox is checked."));
    explanation1->setVisible(english);
    explanation2->setVisible(english);
    layout->addWidget(explanation1);
    layout->addWidget(explanation2);
    list = new QTreeWidget(this);
    list->setObjectName("ParameterListView");
    list->setRootIsDecorated(false);
    list->setColumnCount(4);
    list->setHeaderLabels({QString(), QStringLiteral("Max. Delta"), QString(), QString()});
    SetColumnTags(list, {1188, 0, 142, 1062});
    list->setFixedHeight(english ? 346 : 380);
    list->setMinimumWidth(420);
    layout->addWidget(list);

    auto* form = new QFormLayout;
    parameterEdit = new QLineEdit(this);
    parameterEdit->setObjectName("ParameterEdit");
    parameterEdit->setReadOnly(true);
    form->addRow(SondeLabel(this, "ParameterLabel", 1188), parameterEdit);
    deltaEdit = new QLineEdit(this);
    deltaEdit->setObjectName("MaxDeltaEdit");
    form->addRow(SondeLabel(this, "MaxDeltaLabel", 0, QStringLiteral("Max. Delta:")), deltaEdit);
    unitBox = new QComboBox(this);
    unitBox->setObjectName("UnitComboBox");
    form->addRow(SondeLabel(this, "UnitLabel", 0, QStringLiteral("Unit:")), unitBox);
    samplesEdit = new QSpinBox(this);
    samplesEdit->setObjectName("SamplesUpDown");
    samplesEdit->setRange(0, 10);
    samplesEdit->setValue(3);
    form->addRow(SondeLabel(this, "SamplesLabel", 1062), samplesEdit);
    layout->addLayout(form);
    auto* save = SondeButton(this, "SaveButton", 178);
    layout->addWidget(save, 0, Qt::AlignRight);

    for (const TStabilityRow& row : StabilityRows(parameters, ReadStabilityCriteria(fileName))) {
        auto* item = new QTreeWidgetItem(list, {row.Name, row.Delta, row.Unit, row.Samples});
        // The handle travels with the row, so ShowRow finds the parameter by it and not by the
        // displayed name.
        item->setData(NameColumn, HandleRole, row.Handle);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(NameColumn, row.Check ? Qt::Checked : Qt::Unchecked);
    }
    // Connected after the list is filled, so ShowRow cannot run while rows are still being added.
    connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ShowRow(item); });
    connect(deltaEdit, &QLineEdit::editingFinished, this, &TStabilityConfigurationForm::UpdateCurrentItem);
    // activated is emitted for a choice by the user but not for setCurrentIndex, so ShowRow can
    // refill the box without writing half-loaded fields back into the row.
    connect(unitBox, &QComboBox::activated, this, &TStabilityConfigurationForm::UpdateCurrentItem);
    connect(samplesEdit, &QSpinBox::editingFinished, this, &TStabilityConfigurationForm::UpdateCurrentItem);
    connect(save, &QPushButton::clicked, this, &TStabilityConfigurationForm::Save);
    TranslateComponents(this);
}

void TStabilityConfigurationForm::ShowRow(QTreeWidgetItem* item)
{
    // Without a current row the fields keep what they show.
    if (!item)
        return;
    const TStabilityRow row = Row(item);
    parameterEdit->setText(row.Name);
    deltaEdit->setText(row.Delta);
    unitBox->clear();
    for (const TParameterSetup& parameter : parameters)
        if (parameter.Handle() == row.Handle) {
            unitBox->addItem(parameter.Units().trimmed());
            break;
        }
    unitBox->addItem(StabilityPercentUnit);
    // The percent entry is the last one. Another stored unit selects index 0, the parameter's own
    // unit; if no parameter has the row's handle, percent is the only entry and both cases give
    // index 0.
    unitBox->setCurrentIndex(row.Unit == StabilityPercentUnit ? unitBox->count() - 1 : 0);
    samplesEdit->setValue(StabilitySamples(row.Samples));
}

TStabilityRow TStabilityConfigurationForm::Row(const QTreeWidgetItem* item) const
{
    return TStabilityRow{item->data(NameColumn, HandleRole).toInt(), item->text(NameColumn),
                         item->checkState(NameColumn) == Qt::Checked, item->text(DeltaColumn),
                         item->text(UnitColumn), item->text(SamplesColumn)};
}

bool TStabilityConfigurationForm::UpdateCurrentItem()
{
    QTreeWidgetItem* item = list->currentItem();
    // No selected row means nothing to write, which counts as success so that Save can go on.
    if (!item)
        return true;
    // Checked before the first cell is written, so a rejected delta leaves the whole row as it
    // was.
    if (!StabilityDelta(deltaEdit->text())) {
        ShowMessage(LangText(417));
        deltaEdit->setFocus();
        return false;
    }
    item->setText(DeltaColumn, deltaEdit->text().trimmed());
    item->setText(UnitColumn, unitBox->currentText());
    item->setText(SamplesColumn, QString::number(samplesEdit->value()));
    return true;
}

void TStabilityConfigurationForm::Save()
{
    // An unreadable change stays in its edit to be corrected instead of being dropped.
    if (!UpdateCurrentItem())
        return;
    // Unchecked rows are collected too, so their delta, unit and samples are passed on with the
    // rest.
    QList<TStabilityRow> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << Row(list->topLevelItem(i));
    // After a failed write the dialog stays open with the list intact, so saving can be tried
    // again.
    if (!SaveStabilityCriteria(fileName, rows)) {
        ShowMessage(LangText1(TextStabilityNotSaved, fileName));
        return;
    }
    accept();
}
