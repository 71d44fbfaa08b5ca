/*
 * Shows what is about to be exported, lets the user change the target file and the scaling, and
 * writes the file on request. ShowFor has to succeed first: it stores the source whose cursor
 * StartClick reads from. The window closes after a successful export or when the user declines to
 * overwrite, and stays open after an error.
 */
#include "export/ui/ExportUnitForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "export/formats/TideFileExport.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString StartCaption = QStringLiteral("Ausgeben");

QLabel* NamedLabel(QWidget* owner, const char* name)
{
    auto* label = new QLabel(owner);
    label->setObjectName(name);
    return label;
}

QString NumberAndName(const QString& number, const QString& name)
{
    return number + QStringLiteral(" / ") + name;
}

// The time text is cut to five characters, which leaves hours and minutes when it is written like
// 14:30:00.
QString DateAndMinute(double t)
{
    return FormatDatePattern(t, "DD.MM.YYYY") + u' ' + FormatTimeUser(t).left(5);
}

} // namespace

TExportUnitForm::TExportUnitForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("ExportUnitForm");
    setWindowTitle(QStringLiteral("Export Tide-Programm PEG  (*.BOG-Datei)"));
    regionLabel = NamedLabel(this, "RegionLabel");
    stationLabel = NamedLabel(this, "StationLabel");
    sensorLabel = NamedLabel(this, "SensorLabel");
    periodLabel = NamedLabel(this, "PeriodLabel");
    targetEdit = new QLineEdit(this);
    targetEdit->setObjectName("TargetEdit");
    targetEdit->setMinimumWidth(360);
    hundredBox = new QCheckBox(QStringLiteral("  Werte x 100  ( m -> cm )"), this);
    hundredBox->setObjectName("TimesHundredCheckBox");
    hundredBox->setChecked(true);
    startButton = new QPushButton(StartCaption, this);
    startButton->setObjectName("StartButton");
    cancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancelButton->setObjectName("CancelButton");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Gebiet:"), regionLabel);
    form->addRow(QStringLiteral("Messstelle:"), stationLabel);
    form->addRow(QStringLiteral("Geber:"), sensorLabel);
    form->addRow(QStringLiteral("Zeitraum:"), periodLabel);
    form->addRow(QStringLiteral("Datei:"), targetEdit);
    form->addRow(QString(), hundredBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(startButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(startButton, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The cursor is borrowed and not owned, so it must live as long as the window can still start an
// export.
bool TExportUnitForm::ShowFor(const TTideExportSource& shown, const QString& homeFolder)
{
    // The refusal comes before the source is stored, so a new form that was refused still has no
    // cursor and StartClick does nothing.
    if (!shown.SingleValues || !shown.Cursor) {
        ShowMessage(QStringLiteral("Diese Konvertierung benötigt die Datenart EINZELWERTE !\nEnde der Ausgabe !"));
        close();
        return false;
    }
    source = shown;
    regionLabel->setText(NumberAndName(source.RegionNumber, source.RegionName));
    stationLabel->setText(NumberAndName(source.StationNumber, source.StationName));
    sensorLabel->setText(NumberAndName(source.SensorNumber, source.SensorName));
    periodLabel->setText(DateAndMinute(source.Start) + QStringLiteral("  -  ") + DateAndMinute(source.End));
    targetEdit->setText(TideDefaultFileName(source.StationNumber, source.End, homeFolder));
    show();
    return true;
}

void TExportUnitForm::StartClick()
{
    const QString target = targetEdit->text().trimmed();
    // An empty target is not reported; the window simply waits for a name.
    if (target.isEmpty() || !source.Cursor)
        return;
    // Declining leaves the existing file as it is and closes the window as cancelled, so another
    // name cannot be tried without opening it again. No is the default, so Enter does not
    // overwrite.
    if (QFile::exists(target) &&
        !AskUser({.Text = target + QStringLiteral("  existiert bereits !\nSoll überschrieben / gelöscht werden ?"),
                  .NoByDefault = true})) {
        reject();
        return;
    }
    // While the file is written, the start button's caption shows the day in work. The caption is
    // put back before the result is looked at, so it is right after a failure too.
    const QString error = WriteTideFile(*source.Cursor, target, source.Start, source.End, hundredBox->isChecked(),
                                        [this](double t) { startButton->setText(FormatDatePattern(t, "DD.MM.YYYY")); });
    startButton->setText(StartCaption);
    // A failed export keeps the window and what was typed in it, for another try.
    if (!error.isEmpty()) {
        ShowError(error);
        return;
    }
    accept();
}
