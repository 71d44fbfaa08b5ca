// The contour window's named configurations: its setup stored and loaded under a name.

#include "evaluation/ui/KonturForm.h"
#include "evaluation/ui/KonturFormParts.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/ui/DayDates.h"
#include "graph/draw/NumberFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>
#include <cmath>

using namespace kontur;

// Turns the window's controls into a TContourConfig and back, and stores or loads that record
// under its name. Saving first checks the number edits, then takes the record from the controls.
// Loading fills a local record and applies it only when the result is Done, so a failed load
// leaves the window as it was. Both clear the modified mark on success alone. The record holds no
// image resolution.
TContourConfig TKonturForm::ConfigFromWindow() const
{
    TContourConfig c;
    c.Name = configName;
    c.ValueType = valueType;
    c.SourceType = sourceType;
    c.DateTime = Instant();
    c.Coordinates = mapCoordinatesButton->isChecked() ? ccMapPosition : ccGaussKrueger;
    c.DistanceToSurface = distanceBox->isChecked();
    // An edit that does not parse counts as 0. SaveConfiguration checks these edits first, so the
    // fallback matters to callers that skip the check.
    c.XMin = ParseLevelNumber(xMinEdit->text()).value_or(0);
    c.XMax = ParseLevelNumber(xMaxEdit->text()).value_or(0);
    c.YMin = ParseLevelNumber(yMinEdit->text()).value_or(0);
    c.YMax = ParseLevelNumber(yMaxEdit->text()).value_or(0);
    c.GridSize = resolutionBar->value();
    c.Method = methodList->currentIndex();
    // Cut toward zero, not rounded: 2.9 is stored as 2.
    c.Exponent = int(std::trunc(ParseLevelNumber(exponentEdit->text()).value_or(0)));
    c.Label = labelBox->isChecked();
    c.Multicolour = colourBox->isChecked();
    c.Before = beforeUpDown->value();
    c.After = afterUpDown->value();
    c.Sensors = SensorEntries();
    // The value is parsed back from the level's text, so the stored number has just the decimals
    // that text shows.
    for (const TContourLevel& level : levels.Items())
        c.Levels.push_back({ParseLevelNumber(level.Text).value_or(0), level.Label, level.Color});
    return c;
}

bool TKonturForm::SaveConfiguration()
{
    // Without a name there is no key to store under, so the call ends before the edits are
    // checked.
    if (configName.isEmpty() ||
        !CheckEditsOnSheet({xMinEdit, xMaxEdit, yMinEdit, yMaxEdit, exponentEdit}, gridSheet))
        return false;
    const TContourConfigResult result = SaveContourConfig(workspacePath, workspace, ConfigFromWindow());
    if (result == TContourConfigResult::NoFreeIndex)
        ShowMessage(LangText(NoFreeConfigIndexText));
    if (result != TContourConfigResult::Done)
        return false;
    // Reached only after Done; a failed save leaves the window marked as changed.
    modified = false;
    return true;
}

void TKonturForm::LoadConfiguration(const QString& name)
{
    LoadNamedConfiguration(name);
}

bool TKonturForm::LoadNamedConfiguration(const QString& name)
{
    TContourConfig config;
    const TContourConfigResult result = LoadContourConfig(workspacePath, workspace, name, config);
    if (result == TContourConfigResult::NotFound)
        ShowMessage(LangText1(ConfigNotFoundText, name));
    if (result != TContourConfigResult::Done)
        return false;
    // The name asked for replaces the one in the record, so that a later save goes to the same
    // entry.
    config.Name = name;
    ApplyConfig(config);
    return true;
}

void TKonturForm::ApplyConfig(const TContourConfig& c)
{
    // Filling the controls is not a change of the configuration.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    // The blockers last until the method ends. The two resolution bars are left out: their
    // valueChanged still has to update the numbers shown beside them.
    for (QObject* control :
         std::initializer_list<QObject*>{datePicker, timePicker, gaussKruegerButton, mapCoordinatesButton,
                                         distanceBox, labelBox, colourBox, beforeUpDown, afterUpDown})
        blockers.push_back(std::make_unique<QSignalBlocker>(control));
    configName = c.Name;
    valueType = c.ValueType;
    sourceType = c.SourceType;
    UpdateValueTypeLabel();
    int y = 0, m = 0, d = 0;
    DecodeDate(c.DateTime, y, m, d);
    datePicker->setDate(QDate(y, m, d));
    // Only value type 0 keeps a time of day, the others get midnight. The test reads valueType, so
    // that must be set first.
    timePicker->setTime(valueType == 0 ? TimeOfDayFraction(c.DateTime) : QTime(0, 0));
    (c.Coordinates == ccMapPosition ? mapCoordinatesButton : gaussKruegerButton)->setChecked(true);
    distanceBox->setChecked(c.DistanceToSurface);
    resolutionBar->setValue(c.GridSize);
    imageResolutionBar->setValue(300);
    // An index outside the list moves to its nearest end; with a single method listed, each stored
    // index becomes 0.
    methodList->setCurrentIndex(std::clamp(c.Method, 0, methodList->count() - 1));
    exponentEdit->setText(QString::number(c.Exponent));
    const QString pattern = QStringLiteral("0.############");
    xMinEdit->setText(FormatFloatPattern(c.XMin, pattern));
    yMinEdit->setText(FormatFloatPattern(c.YMin, pattern));
    xMaxEdit->setText(FormatFloatPattern(c.XMax, pattern));
    yMaxEdit->setText(FormatFloatPattern(c.YMax, pattern));
    rangeChosen = true;
    labelBox->setChecked(c.Label);
    beforeUpDown->setValue(c.Before);
    afterUpDown->setValue(c.After);
    // Must follow both spin boxes, since LevelFormatText reads them, and precede the levels, which
    // are built with the same format.
    formatLabel->setText(LevelFormatText());
    colourBox->setChecked(c.Multicolour);
    sensorList->clear();
    sensorList->addItems(c.Sensors);
    levels = LevelsOfRows(c.Levels, LevelFormatText());
    ShowLevels();
    // Cleared after all the filling, because controls that are not blocked may have set it
    // meanwhile. Caption and commands then see the final state.
    modified = false;
    UpdateCaption();
    UpdateCommands();
}
