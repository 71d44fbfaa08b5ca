// The multigraph: adding and removing curves, their tabs, the active curve's panel, the named save.

#include "graph/ui/GraphForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/db/WorkspaceRows.h"
#include "core/ui/DayDates.h"
#include "graph/draw/NumberFormat.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/window/MultiGraphConfig.h"
#include "graph/window/MultiGraphScaling.h"

#include <QDir>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTimeEdit>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {
// Keeps a set of curves in step with the panel that edits the active one. ShowSlotInPanel copies
// the active curve's settings into the controls with their signals held back; the controls'
// handlers write edits back, redraw and clear multiGraphSaved where the saved set is affected.
// Adding or removing a curve rebuilds the tabs from the sensors list. WriteMultiGraph collects the
// settings of all curves and sets multiGraphSaved again only after a successful write. Colours are
// indexed by the curve's position when it is added, so a third curve gets blue.
const QColor SlotColors[MaxGraphSensors] = {Qt::black,     Qt::red,     Qt::blue,
                                            Qt::darkGreen, Qt::magenta, QColor(128, 0, 128)};
} // namespace

// Builds the panel hidden and wires each control to its handler. The connections are live from
// here on, so code that fills the controls later has to block their signals.
void TGraphForm::BuildMultiGraphPanel(QWidget* panel, QHBoxLayout* row)
{
    multiGraphPanel = new QGroupBox(panel);
    multiGraphPanel->setObjectName(QStringLiteral("MultiGraphPanel"));
    auto* grid = new QGridLayout(multiGraphPanel);
    grid->setContentsMargins(4, 2, 4, 2);
    multiNameLabel = new QLabel(multiGraphPanel);
    multiNameLabel->setObjectName(QStringLiteral("MultiNameLabel"));
    colorPanel = new QPushButton(multiGraphPanel);
    colorPanel->setObjectName(QStringLiteral("colorPanel"));
    colorPanel->setFixedWidth(40);
    connect(colorPanel, &QPushButton::clicked, this, &TGraphForm::ChooseSlotColor);
    grid->addWidget(multiNameLabel, 0, 0, 1, 2);
    grid->addWidget(colorPanel, 0, 2);

    multiSignLabel = new QPushButton(QStringLiteral("+"), multiGraphPanel);
    multiSignLabel->setObjectName(QStringLiteral("Multi_SignLabel"));
    multiSignLabel->setFlat(true);
    multiSignLabel->setFixedWidth(24);
    // The button's text is the only place the panel holds the sign, so it is flipped before the
    // offset is read from the panel.
    connect(multiSignLabel, &QPushButton::clicked, this, [this] {
        multiSignLabel->setText(multiSignLabel->text() == QLatin1String("+") ? QStringLiteral("-") : QStringLiteral("+"));
        ApplyTimeOffsetFromPanel();
    });
    multiDayEdit = new QSpinBox(multiGraphPanel);
    multiDayEdit->setObjectName(QStringLiteral("Multi_Day_Edit"));
    // Days are entered without a sign, as the button beside them carries it.
    multiDayEdit->setRange(0, 36500);
    multiDayEdit->setSuffix(QLatin1Char(' ') + LangText(91));
    connect(multiDayEdit, &QSpinBox::valueChanged, this, &TGraphForm::ApplyTimeOffsetFromPanel);
    multiDTPicker = new QTimeEdit(multiGraphPanel);
    multiDTPicker->setObjectName(QStringLiteral("Multi_DTPicker"));
    multiDTPicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    connect(multiDTPicker, &QTimeEdit::timeChanged, this, &TGraphForm::ApplyTimeOffsetFromPanel);
    grid->addWidget(multiSignLabel, 1, 0);
    grid->addWidget(multiDayEdit, 1, 1);
    grid->addWidget(multiDTPicker, 1, 2);

    auto limitEdit = [&](const char* name, bool upper) {
        auto* edit = new QLineEdit(multiGraphPanel);
        edit->setObjectName(QString::fromLatin1(name));
        // Qt also emits editingFinished when the field merely loses focus, so ApplyLimitEdit has
        // to cope with unchanged text.
        connect(edit, &QLineEdit::editingFinished, this, [this, upper] { ApplyLimitEdit(upper); });
        return edit;
    };
    multiYMinEdit = limitEdit("MultiYMinEdit", false);
    multiYMaxEdit = limitEdit("MultiYMaxEdit", true);
    auto limitLabel = [&](int textId) {
        auto* label = new QLabel(LangText(textId), multiGraphPanel);
        SetTag(label, textId);
        return label;
    };
    grid->addWidget(limitLabel(57), 2, 0);
    grid->addWidget(multiYMinEdit, 2, 1, 1, 2);
    grid->addWidget(limitLabel(56), 3, 0);
    grid->addWidget(multiYMaxEdit, 3, 1, 1, 2);
    multiValueTypeLabel = new QPushButton(multiGraphPanel);
    multiValueTypeLabel->setObjectName(QStringLiteral("MultiValueTypeLabel"));
    multiValueTypeLabel->setFlat(true);
    connect(multiValueTypeLabel, &QPushButton::clicked, this, &TGraphForm::CycleValueTypeLabel);
    grid->addWidget(multiValueTypeLabel, 4, 0, 1, 3);
    // A status sensor shows one of its bits in place of a value type.
    multiChannelComboBox = new QComboBox(multiGraphPanel);
    multiChannelComboBox->setObjectName(QStringLiteral("MultiChannelComboBox"));
    multiChannelComboBox->hide();
    connect(multiChannelComboBox, &QComboBox::currentIndexChanged, this, [this](int bit) {
        // The index is -1 when the box is empty or has no selection, and shifting by it would be
        // undefined.
        if (bit < 0)
            return;
        // The channel is stored as a bit mask, not as an index: entry 2 gives 1 << 2, which is 4.
        ActiveGraph().Channel = 1 << bit;
        RedrawGraph();
    });
    // Shares its grid cell with the value type button; ShowSlotInPanel shows one or the other
    // depending on the kind of sensor.
    grid->addWidget(multiChannelComboBox, 4, 0, 1, 3);
    y2AxisTrackBar = new QSlider(Qt::Horizontal, multiGraphPanel);
    y2AxisTrackBar->setObjectName(QStringLiteral("Y2AxisTrackBar"));
    y2AxisTrackBar->setPageStep(1);
    // Slider positions count from 0 and right axis slots from 1, so position 0 means the first
    // curve.
    connect(y2AxisTrackBar, &QSlider::valueChanged, this, [this](int position) { SetRightAxisSensor(position + 1); });
    grid->addWidget(y2AxisTrackBar, 5, 0, 1, 3);
    multiGraphPanel->hide();
    row->addWidget(multiGraphPanel);
}

void TGraphForm::ShowSlotInPanel()
{
    const TGraphSensor& g = ActiveGraph();
    // The first curve never keeps a time offset. It is reset whenever it is shown, its offset
    // controls are disabled below, and ApplyTimeOffsetFromPanel ignores it.
    if (active == 0)
        ActiveGraph().Settings.TimeOffset = 0;
    multiNameLabel->setText(g.Settings.SensorNr);
    colorPanel->setStyleSheet(QStringLiteral("background-color: %1").arg(g.Settings.Color.name()));
    const double offset = g.Settings.TimeOffset;
    const double magnitude = std::abs(offset);
    // Signals stay blocked until sign, days and time are all set. Otherwise the first change would
    // run ApplyTimeOffsetFromPanel on a mixture of old and new values and mark the multigraph as
    // unsaved.
    for (QWidget* w : {static_cast<QWidget*>(multiSignLabel), static_cast<QWidget*>(multiDayEdit),
                       static_cast<QWidget*>(multiDTPicker)}) {
        w->blockSignals(true);
        w->setEnabled(active > 0);
    }
    colorPanel->setEnabled(active > 0);
    multiSignLabel->setText(offset >= 0 ? QStringLiteral("+") : QStringLiteral("-"));
    // The offset is split into sign, whole days and time of day: -1.25 shows as "-", 1 day and
    // 06:00:00. Working from the magnitude keeps the time part positive.
    multiDayEdit->setValue(int(std::trunc(magnitude)));
    multiDTPicker->setTime(TimeOfDayFraction(magnitude));
    for (QWidget* w : {static_cast<QWidget*>(multiSignLabel), static_cast<QWidget*>(multiDayEdit),
                       static_cast<QWidget*>(multiDTPicker)})
        w->blockSignals(false);
    ShowSlotLimits(true);
    multiValueTypeLabel->setText(ValueTypePairText({g.Settings.ValueType, g.Settings.SourceType}));
    multiValueTypeLabel->setVisible(!g.IsStatusSensor());
    ShowSlotChannels();
    // A new range can shift the slider's value by itself, which would change the right axis
    // through SetRightAxisSensor if signals were not blocked.
    const QSignalBlocker block(y2AxisTrackBar);
    y2AxisTrackBar->setRange(0, SensorCount() - 1);
    y2AxisTrackBar->setValue(rightAxisSensor - 1);
    // With all axes shown there is no single right axis to choose.
    y2AxisTrackBar->setEnabled(!showAllAxes);
}

void TGraphForm::ShowSlotChannels()
{
    const TGraphSensor& g = ActiveGraph();
    // The first item added to an empty combo box becomes current. Unblocked, that would overwrite
    // the curve's channel with bit 0 before the right entry is chosen.
    const QSignalBlocker block(multiChannelComboBox);
    multiChannelComboBox->clear();
    if (g.IsStatusSensor()) {
        // The count is limited to the range 0 to MaxStatusChannels, so a bad value cannot drive
        // the loop past the last channel.
        const int bits = std::clamp(g.Params.StatusChannelCount, 0, MaxStatusChannels);
        // Channel names are numbered from 1 but box entries from 0, so the name of channel 1
        // becomes entry 0, which stands for bit 0.
        for (int bit = 1; bit <= bits; ++bit)
            multiChannelComboBox->addItem(g.Params.StatusChannels[bit].ChannelName.trimmed().left(32));
        multiChannelComboBox->setCurrentIndex(g.ChannelBit());
    }
    multiChannelComboBox->setVisible(g.IsStatusSensor());
}

// With overTyped false, a field the user has changed keeps its text. Setting the text also clears
// the field's modified mark, so refreshed fields count as untouched again.
void TGraphForm::ShowSlotLimits(bool overTyped)
{
    const TGraphSensor& g = ActiveGraph();
    for (const auto& [edit, limit] : {std::pair{multiYMinEdit, g.Settings.YMin}, std::pair{multiYMaxEdit, g.Settings.YMax}})
        if (overTyped || !edit->isModified())
            edit->setText(FormatFloatPattern(limit, QStringLiteral("0.###")));
}

void TGraphForm::ApplyLimitEdit(bool upper)
{
    TGraphSensor& g = ActiveGraph();
    QLineEdit* edit = upper ? multiYMaxEdit : multiYMinEdit;
    // The field shows at most three decimals. A limit of 1.23456 appears as 1.235, and without
    // this comparison just leaving the field would round the stored limit.
    if (edit->text() == FormatFloatPattern(upper ? g.Settings.YMax : g.Settings.YMin, QStringLiteral("0.###")))
        return; // nothing typed
    switch (ApplySlotLimit(edit->text(), upper, g.IsStatusSensor(), g.Settings.YMin, g.Settings.YMax)) {
    case TSlotLimitOutcome::Ignored:
        return;
    // On a refused value the typed text stays in the field, which gets the focus back so it can be
    // corrected.
    case TSlotLimitOutcome::EqualLimits:
        ShowMessage(LangText(657));
        edit->setFocus();
        return;
    case TSlotLimitOutcome::OutsideStatusRange:
        ShowMessage(LangText2(656, QStringLiteral("0"), QStringLiteral("100")));
        edit->setFocus();
        return;
    case TSlotLimitOutcome::Applied:
        multiGraphSaved = false;
        edit->setModified(false);
        break;
    }
    // The active curve's limits are also those of the shown axis, so view and base range are
    // updated together with its settings before the redraw.
    view.YMin = baseYMin = g.Settings.YMin;
    view.YMax = baseYMax = g.Settings.YMax;
    RedrawGraph();
}

// Checks that the text converts before applying it, and tells the user if it does not. True means
// only that the text could be converted; ApplyLimitEdit may still refuse the limit with a message
// of its own.
bool TGraphForm::TakeTypedLimit(bool upper)
{
    QLineEdit* edit = upper ? multiYMaxEdit : multiYMinEdit;
    if (const std::optional<QString> error = SlotLimitConversionError(edit->text())) {
        ShowMessage(*error);
        edit->setFocus();
        return false;
    }
    ApplyLimitEdit(upper);
    return true;
}

void TGraphForm::ApplyTimeOffsetFromPanel()
{
    if (active == 0)
        return;
    // Puts together what ShowSlotInPanel took apart. The time is passed in whole seconds; the
    // integer division drops any milliseconds.
    ActiveGraph().Settings.TimeOffset = CurveTimeOffset(multiSignLabel->text() == QLatin1String("-"),
                                                        multiDayEdit->value(),
                                                        multiDTPicker->time().msecsSinceStartOfDay() / 1000);
    multiGraphSaved = false;
    // The offset changes which times the curve is drawn for, so the caches are dropped before the
    // redraw.
    InvalidateCaches();
    RedrawGraph();
}

void TGraphForm::CycleValueTypeLabel()
{
    const TGraphSensor& g = ActiveGraph();
    const TValueTypePair next =
        NextValueTypePair({g.Settings.ValueType, g.Settings.SourceType}, g.Params.Average, g.Params.Summate, g.IsPeriodic());
    // The source type is set only along with a value type above 0; otherwise the curve keeps the
    // one it has.
    SetValueType(next.ValueType);
    if (next.ValueType > 0)
        SetSourceType(next.SourceType);
    multiGraphSaved = false;
    ShowSlotInPanel();
}

void TGraphForm::ChooseSlotColor()
{
    // Without an AskColor callback, or when it returns an invalid colour, nothing changes and the
    // multigraph is not marked as unsaved.
    const QColor chosen = AskColor ? AskColor(ActiveGraph().Settings.Color) : QColor();
    if (!chosen.isValid())
        return;
    ActiveGraph().Settings.Color = chosen;
    multiGraphSaved = false;
    ShowSlotInPanel();
    RedrawGraph();
}

// Takes ownership of the sensor. When all slots are taken it returns false and the sensor is
// destroyed with the parameter.
bool TGraphForm::AddSensor(std::unique_ptr<TGraphSensor> sensor)
{
    if (SensorCount() >= MaxGraphSensors)
        return false;
    // The colour is picked before the push, while SensorCount() is still the index of the new
    // curve.
    sensor->Settings.Color = SlotColors[SensorCount()];
    sensors.push_back(std::move(sensor));
    multiGraphSaved = false;
    // Their menus go with the single graph (UpdateControls).
    showInfoData = false;
    ClearInfoEntries();
    showOriginalData = false;
    RebuildSensorTabs();
    UpdateControls();
    RedrawGraph();
    return true;
}

void TGraphForm::RebuildSensorTabs()
{
    // Removing and adding tabs changes the current one along the way. With signals blocked, nobody
    // takes these changes for the user picking another curve.
    const QSignalBlocker block(multiGraphPageControl);
    while (multiGraphPageControl->count() > 0)
        multiGraphPageControl->removeTab(0);
    for (const auto& s : sensors) {
        const int tab = multiGraphPageControl->addTab(CurveName(*s));
        multiGraphPageControl->setTabToolTip(tab, CurveNumbers(*s));
    }
    multiGraphPageControl->setCurrentIndex(active);
}

void TGraphForm::SetRightAxisSensor(int slot)
{
    // Slots count from 1, and anything outside is brought to the nearest existing curve.
    rightAxisSensor = std::clamp(slot, 1, SensorCount());
    RedrawGraph();
}

void TGraphForm::RemoveSensor()
{
    // At least two curves always remain, the first cannot be removed, and nothing is removed while
    // the editor is active.
    if (SensorCount() <= 2 || active == 0 || editorBox->Active())
        return;
    const int removed = ActiveSensor();
    // The first curve is made active before the erase, so the active index does not point at a
    // slot that is gone or has moved up. If the switch is refused, nothing is removed.
    if (!SetActiveSensor(1))
        return;
    RemoveCurveSlot(sensors, removed);
    multiGraphSaved = false;
    // Slots after the removed one move down. With three curves and the right axis on slot 3,
    // removing slot 2 would leave it pointing past the end, so it returns to the first curve.
    rightAxisSensor = 1;
    RebuildSensorTabs();
    UpdateControls();
    InvalidateCaches();
    RedrawGraph();
}

bool TGraphForm::WriteMultiGraph()
{
    // Without a name or a second curve there is nothing to save, and that counts as success. Past
    // this point there are at least two curves, so curves.front() below is valid.
    if (multiGraphName.isEmpty() || SensorCount() < 2)
        return true;
    QList<TMultiGraphCurve> curves;
    for (int i = 0; i < SensorCount(); ++i) {
        // Works on a copy, so putting the view's limits into the row leaves the curve's own
        // settings as they were.
        TCurveSettings settings = sensors[size_t(i)]->Settings;
        if (i == active) { // the active curve's limits are the shown axis
            settings.YMin = view.YMin;
            settings.YMax = view.YMax;
        }
        curves << CurveRowFromSettings(settings, sensors[size_t(i)]->IsStatusSensor());
    }
    // The window's own limits are the first curve's.
    const int workspace = Workspace();
    const QString folder = WorkspaceFolder(workspace);
    bool written = false;
    try {
        written = WriteMultiGraphConfig(folder, multiGraphName, curves, workspace, curves.front().YMax,
                                        curves.front().YMin, view.EndTime, view.StartTime, rightAxisSensor,
                                        ActiveSensor(), SensorCount());
    } catch (const std::exception& error) {
        // A table that cannot be opened (locked, damaged, its name taken) is told like any failed write.
        LogProgramLine(QStringLiteral("Saving multigraph %1 failed: %2").arg(multiGraphName, error.what()));
    }
    // A plain false and an exception both end here, so the user gets the same message for either,
    // and multiGraphSaved keeps its value.
    if (!written) {
        ShowMessage(LangText(9101).replace(QLatin1Char('~'), QDir(folder).filePath(QStringLiteral("MULTICFG"))));
        return false;
    }
    multiGraphSaved = true;
    return true;
}
