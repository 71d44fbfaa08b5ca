/*
 * Keeps one decoded parameter block, shown, as the working copy behind the tab controls. Link jobs
 * fetch a block, their callbacks clear reading, and ShowBlock moves the values into the widgets.
 * Unit, mode and number edits go straight back into shown, while the remaining fields are gathered
 * by EditedValues just before programming. Programming is a chain of link jobs: fetch again,
 * compare, write, then read back. The reading flag lets one such job run at a time, and
 * sessionEnded stops new ones once the link is closed.
 */
#include "comm/ui/SmallLoggerWindow.h"

#include "comm/link/KomObj.h"
#include "comm/smalllogger/SmallLoggerMemory.h"
#include "comm/smalllogger/SmallLoggerPanel.h"
#include "comm/ui/LinkWindows.h"
#include "comm/ui/TaggedControls.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long the window stays up after the first read has failed, before it closes by itself.
constexpr int CloseAfterFailedFirstReadMs = 1000;
constexpr int OtherDeviceSeconds = 5;
constexpr int CaptionText = 5150;
constexpr int DepthText = 5162;
constexpr int WaterLevelText = 5163;
constexpr int TubeLengthText = 5164;
constexpr int BubblePotText = 5165;
constexpr int WaterLevelSetText = 5167;
constexpr int DepthSetText = 5168;
constexpr int EraseQuestionText = 5181;
constexpr int OtherDeviceText = 5182;

QLineEdit* NamedEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// Joins the tab prefix and the part, so "Bront" and "CmbUnit" give "BrontCmbUnit". The three tabs
// can hold like controls without sharing an object name.
QString Name(const char* prefix, const char* part) { return QLatin1String(prefix) + QLatin1String(part); }

// The integer division drops the last two digits: 2025 / 100 * 100 gives 2000.
// DecodeParameterBlock gets this as its century.
int CurrentCentury() { return QDate::currentDate().year() / 100 * 100; }

// The run's thread: the block and what the logger said it is.
TParameterFetch FetchParameters(TKomObj& kom)
{
    TParameterFetch read;
    read.Block = kom.ReadParameterBlock();
    // The identity is copied out next to the block, so the callback that fills the window needs
    // nothing from the link object.
    read.StationType = kom.Params.StationType;
    read.Version = kom.Params.FirmwareVersion;
    read.Dialled = kom.Dialled;
    return read;
}

}  // namespace

// The station type is clamped to the three known models because model indexes both tabs and the
// pages. The value given here only picks the tab shown before the first answer; ShowBlock then
// sets model from what the logger reports.
TUV3KVarrowDlgFrm::TUV3KVarrowDlgFrm(TLinkSession& session, int stationType, QWidget* parent)
    : QDialog(parent), session(session), model(qBound(SmallLoggerBrontal, stationType, SmallLoggerCirrel))
{
    setObjectName("UV3KVarrowDlgFrm");
    // The window deletes itself when closed, so it has to be created with new and not be used
    // after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetTag(this, CaptionText);
    auto* layout = new QVBoxLayout(this);
    auto* common = new QGridLayout;
    common->addWidget(TaggedLabel("LblMsNr", 5151, this), 0, 0);
    stationEdit = NamedEdit("EdiMsNr", this);
    stationEdit->setMaxLength(10);
    sensorEdit = NamedEdit("EdiSsNr", this);
    sensorEdit->setMaxLength(4);
    common->addWidget(stationEdit, 0, 1);
    common->addWidget(sensorEdit, 0, 2);
    common->addWidget(TaggedLabel("LblDateTime", 5155, this), 1, 0);
    dateTimeEdit = NamedEdit("EdiDateTime", this);
    dateTimeEdit->setReadOnly(true);
    common->addWidget(dateTimeEdit, 1, 1);
    setClockBox = Named(new QCheckBox(this), "ChkBoxSetzeZeit", 5154);
    common->addWidget(setClockBox, 1, 2);
    common->addWidget(TaggedLabel("LblBattery", 5153, this), 2, 0);
    batteryEdit = NamedEdit("EdiBattery", this);
    batteryEdit->setReadOnly(true);
    versionEdit = NamedEdit("EdiProgVersion", this);
    versionEdit->setReadOnly(true);
    common->addWidget(batteryEdit, 2, 1);
    common->addWidget(versionEdit, 2, 2);
    eraseBox = Named(new QCheckBox(this), "ChkBoxEraseData", 5152);
    common->addWidget(eraseBox, 3, 1, 1, 2);
    layout->addLayout(common);

    pages = new QTabWidget(this);
    pages->setObjectName("PageControlVarrow");
    layout->addWidget(pages);
    // The pages must be added in the order of the station types, since TabIndex() serves as index
    // into the tab widget as well as into tabs.
    BuildTab(SmallLoggerBrontal, "Bront", "BRONTAL");
    BuildTab(SmallLoggerQuintarra, "Quint", "QUINTARRA");
    BuildTab(SmallLoggerCirrel, "Cirre", "CIRREL");

    auto* buttons = new QHBoxLayout;
    readAgainButton = Named(new QPushButton(this), "ButReadAgain", 649);
    programButton = Named(new QPushButton(this), "ButProg", 5156);
    closeButton = Named(new QPushButton(this), "ButClose", 69);
    buttons->addWidget(readAgainButton);
    buttons->addWidget(programButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(readAgainButton, &QPushButton::clicked, this, &TUV3KVarrowDlgFrm::ReadAgainClick);
    connect(programButton, &QPushButton::clicked, this, &TUV3KVarrowDlgFrm::ProgClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // The text is normalised when the field is left, so the user sees the identifier in the form
    // EditedValues will produce for the telegram.
    connect(stationEdit, &QLineEdit::editingFinished, this,
            [this] { stationEdit->setText(MakeIdentifierText(stationEdit->text(), 10)); });
    connect(sensorEdit, &QLineEdit::editingFinished, this,
            [this] { sensorEdit->setText(MakeIdentifierText(sensorEdit->text(), 4)); });
    // Reading again and programming need a decoded block; ShowBlock enables both buttons after a
    // successful read.
    readAgainButton->setEnabled(false);
    programButton->setEnabled(false);
    ApplyLanguage();
    pages->setCurrentIndex(TabIndex());
    for (int i = 0; i < pages->count(); ++i)
        pages->setTabEnabled(i, i == TabIndex());
}

// A job still under way has left its busy cursor on the application's cursor stack. It is taken
// off here, as each setOverrideCursor needs its restoreOverrideCursor or the whole program keeps
// the busy cursor.
TUV3KVarrowDlgFrm::~TUV3KVarrowDlgFrm()
{
    if (reading)
        QApplication::restoreOverrideCursor();
    EndSession();
}

// Builds one model's page from top to bottom with a running row number and stores the controls in
// the matching slot of tabs. Controls the model lacks are not created and stay null, so code that
// serves several models tests the pointer first. The signals are connected at the end, when all
// pointers are set.
void TUV3KVarrowDlgFrm::BuildTab(int stationType, const char* prefix, const char* caption)
{
    TModelTab& tab = tabs[std::size_t(stationType - SmallLoggerBrontal)];
    tab.Page = new QWidget(pages);
    tab.Page->setObjectName(Name("TabSheet", prefix));
    pages->addTab(tab.Page, QLatin1String(caption));
    auto* grid = new QGridLayout(tab.Page);
    int row = 0;
    const auto label = [&](const char* part, int textId) {
        auto* l = new QLabel(tab.Page);
        l->setObjectName(Name(prefix, part));
        // Id 0 leaves the label without a tag; its text is then set elsewhere, as with the unit
        // labels that ShowNumbers fills.
        if (textId)
            SetTag(l, textId);
        return l;
    };
    const auto combo = [&](const char* part, int textId, const QStringList& items) {
        grid->addWidget(label((QByteArray("Lbl") + part).constData(), textId), row, 0);
        auto* box = new QComboBox(tab.Page);
        box->setObjectName(Name(prefix, (QByteArray("Cmb") + part).constData()));
        box->addItems(items);
        // The row advances only here, after label and box have both been placed on it.
        grid->addWidget(box, row++, 1);
        return box;
    };
    const auto edit = [&](const char* part, QLabel* caption, QLabel** unit) {
        grid->addWidget(caption, row, 0);
        auto* line = NamedEdit(Name(prefix, (QByteArray("Edi") + part).constData()), tab.Page);
        grid->addWidget(line, row, 1);
        if (unit) {
            *unit = label((QByteArray("Lbl") + part + "Unit").constData(), 0);
            grid->addWidget(*unit, row, 2);
        }
        ++row;
        return line;
    };
    const bool quintarra = stationType == SmallLoggerQuintarra;
    tab.Unit = combo("Unit", 5157, SmallLoggerUnitItems(stationType));
    if (stationType != SmallLoggerBrontal)
        tab.Query = combo("Query", 5158, SmallLoggerIntervalItems(stationType));
    tab.Storage = combo("Storage", 5159, SmallLoggerIntervalItems(stationType));
    if (stationType != SmallLoggerBrontal)
        tab.Delta = edit("Delta", label("LblDelta", 5160), &tab.DeltaUnit);
    if (!quintarra) {
        tab.Mode = combo("Mode", 5161, {LangText(DepthText), LangText(WaterLevelText)});
        tab.LengthLabel = label("LblLength", 0);
        tab.Length = edit("Length", tab.LengthLabel, &tab.LengthUnit);
    }
    tab.SetValue = new QCheckBox(tab.Page);
    // The prefix stands in the middle of this name: "Bront" gives "ChkBoxBrontSetValue".
    tab.SetValue->setObjectName(Name("ChkBox", (QByteArray(prefix) + "SetValue").constData()));
    if (quintarra)
        SetTag(tab.SetValue, 5166);
    grid->addWidget(tab.SetValue, row, 0);
    tab.Value = NamedEdit(Name(prefix, "EdiValue"), tab.Page);
    tab.Value->setReadOnly(true);
    grid->addWidget(tab.Value, row, 1);
    tab.ValueUnit = label("LblValueUnit", 0);
    grid->addWidget(tab.ValueUnit, row++, 2);
    // The value can be typed only while the box is ticked. CheckEdit passes over read-only fields,
    // so a measured value that is merely displayed is not range checked.
    connect(tab.SetValue, &QCheckBox::toggled, this, [line = tab.Value](bool on) { line->setReadOnly(!on); });
    if (quintarra) {
        tab.Circumference = edit("Circumference", label("LblCircumference", 5169), &tab.CircumferenceUnit);
        tab.Turn = new QCheckBox(tab.Page);
        tab.Turn->setObjectName("ChkBoxQuintTurn");
        SetTag(tab.Turn, 5170);
        grid->addWidget(tab.Turn, row++, 0, 1, 2);
    }
    if (stationType != SmallLoggerBrontal) {
        tab.Baud = combo("Baud", 5171, SmallLoggerBaudItems(stationType));
        tab.Sdi = edit("Sdi", label("LblSdi", 5172), nullptr);
        tab.Sdi->setMaxLength(1);
        for (int pair = 0; pair < 2; ++pair) {
            tab.DtrLabels[std::size_t(pair)] = label(pair == 0 ? "LblDtr12" : "LblDtr34", 0);
            grid->addWidget(tab.DtrLabels[std::size_t(pair)], row, 0);
            for (int i = 0; i < 2; ++i) {
                // Counts the four fields through both pairs: pair 1 with i 0 gives index 2, whose
                // object name ends in "EdiDtr3". The pairs take one row each, in columns 1 and 2.
                const int index = pair * 2 + i;
                QLineEdit* dtr = NamedEdit(Name(prefix, "EdiDtr") + QString::number(index + 1), tab.Page);
                dtr->setInputMask(QStringLiteral("90:00;_"));
                connect(dtr, &QLineEdit::editingFinished, this, [dtr] { dtr->setText(AllowedDtrText(dtr->text())); });
                grid->addWidget(dtr, row, 1 + i);
                tab.Dtr[std::size_t(index)] = dtr;
            }
            ++row;
        }
        tab.Duration = edit("Duration", label("LblDuration", 5174), nullptr);
        tab.Duration->setInputMask(QStringLiteral("00"));
    }
    if (stationType == SmallLoggerCirrel) {
        tab.Turn = new QCheckBox(tab.Page);
        tab.Turn->setObjectName("ChkBoxCirrePump");
        SetTag(tab.Turn, 5175);
        grid->addWidget(tab.Turn, row++, 0, 1, 2);
        grid->addWidget(label("LblPurge", 5176), row, 0);
        tab.PurgeInterval = NamedEdit("CirreEdiPurgeInterval", tab.Page);
        tab.PurgeDuration = NamedEdit("CirreEdiPurgeDuration", tab.Page);
        for (QLineEdit* purge : {tab.PurgeInterval, tab.PurgeDuration}) {
            purge->setInputMask(QStringLiteral("000"));
            connect(purge, &QLineEdit::editingFinished, this,
                    [this, &tab] { CheckEdit(TParameterEdit::Delta, tab.Delta, shown.Delta); });
        }
        grid->addWidget(tab.PurgeInterval, row, 1);
        grid->addWidget(tab.PurgeDuration, row++, 2);
    }
    grid->setRowStretch(row, 1);

    // activated comes only from a choice by the user, not from setCurrentIndex. ShowBlock can
    // therefore fill the boxes without starting a unit conversion or a change of mode.
    connect(tab.Unit, &QComboBox::activated, this, &TUV3KVarrowDlgFrm::UnitChanged);
    if (tab.Mode)
        connect(tab.Mode, &QComboBox::activated, this, &TUV3KVarrowDlgFrm::ModeChanged);
    connect(tab.Storage, &QComboBox::activated, this, &TUV3KVarrowDlgFrm::IntervalChanged);
    if (tab.Query)
        connect(tab.Query, &QComboBox::activated, this, &TUV3KVarrowDlgFrm::IntervalChanged);
    if (tab.Baud)
        connect(tab.Baud, &QComboBox::activated, this,
                [this, &tab, stationType](int index) { tab.Baud->setCurrentIndex(AllowedBaudIndex(stationType, index)); });
    // Ties a number field to the member of shown that it edits, passed as a pointer to member.
    // Leaving the field runs CheckEdit, which stores the number there or restores the old one. A
    // null field is one this model lacks.
    const auto checkOnLeave = [this](QLineEdit* line, TParameterEdit kind, double TParameterBlock::*field) {
        if (line)
            connect(line, &QLineEdit::editingFinished, this,
                    [this, line, kind, field] { CheckEdit(kind, line, shown.*field); });
    };
    checkOnLeave(tab.Length, TParameterEdit::SystemLength, &TParameterBlock::SystemLength);
    checkOnLeave(tab.Value, TParameterEdit::Value, &TParameterBlock::Value);
    checkOnLeave(tab.Delta, TParameterEdit::Delta, &TParameterBlock::Delta);
    // The circumference uses the SystemLength member; the tab that has this field has no length
    // field, so the two never compete for it.
    checkOnLeave(tab.Circumference, TParameterEdit::Circumference, &TParameterBlock::SystemLength);
}

void TUV3KVarrowDlgFrm::ApplyLanguage()
{
    TranslateComponents(this);
    // The texts of these boxes and labels are put together here and have no tag of their own, so
    // they are set again after each change of language.
    for (TModelTab& tab : tabs) {
        if (tab.Mode) {
            tab.Mode->setItemText(0, LangText(DepthText));
            tab.Mode->setItemText(1, LangText(WaterLevelText));
        }
        if (tab.DtrLabels[0]) {
            tab.DtrLabels[0]->setText(LangText(5173) + QStringLiteral(" 1 / 2"));
            tab.DtrLabels[1]->setText(LangText(5173) + QStringLiteral(" 3 / 4"));
        }
    }
    // The captions that depend on the mode are left alone until the window has been shown and its
    // first read begun.
    if (readOnce)
        ShowMode();
}

void TUV3KVarrowDlgFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get several show events, for instance after being hidden; only the first one
    // starts a read.
    if (readOnce)
        return;
    readOnce = true;
    StartRead(true);
}

// Queues a fetch and handles its answer. closeLater is true for the first read, where a failure
// leaves the window up for a moment; after a later failed read it closes at once. Nothing happens
// while another job runs or after the session has ended.
void TUV3KVarrowDlgFrm::StartRead(bool closeLater)
{
    if (reading || sessionEnded)
        return;
    reading = true;
    pages->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    PostToLink<TParameterFetch>(
        session, this,
        FetchParameters,
        [this, closeLater](const TParameterFetch& read) {
            reading = false;
            QApplication::restoreOverrideCursor();
            pages->setEnabled(true);
            // An empty block means the read failed and is not decoded. Decoding writes into shown,
            // so ShowBlock runs only when it has reported success.
            if (!read.Block.isEmpty() && DecodeParameterBlock(read.Block, read.StationType, read.Version,
                                                             CurrentCentury(), shown)) {
                ShowBlock(read);
            } else if (closeLater) {
                // The window is the timer's context object, so the timer does not fire if the
                // window is destroyed before the second is over.
                QTimer::singleShot(CloseAfterFailedFirstReadMs, this, &QDialog::close);
            } else {
                close();
            }
        });
}

// Takes over the logger's identity first, because model, generation and old decide which tab,
// ranges and controls apply to the rest. The numbers are then written, and an error text replaces
// them last.
void TUV3KVarrowDlgFrm::ShowBlock(const TParameterFetch& read)
{
    model = qBound(SmallLoggerBrontal, read.StationType, SmallLoggerCirrel);
    dialled = read.Dialled;
    shownUnit = shown.Unit;
    // Only Brontal firmware is divided into generations here; the other models count as 3, which
    // sets them no Brontal limits.
    generation = model == SmallLoggerBrontal ? BrontalGeneration(read.Version) : 3;
    old = (model == SmallLoggerBrontal && generation == 1) || (model == SmallLoggerCirrel && CirrelVersionFlag(read.Version));
    for (int i = 0; i < pages->count(); ++i)
        pages->setTabEnabled(i, i == TabIndex());
    pages->setCurrentIndex(TabIndex());
    // This is the one place that enables the two buttons, so they stay off from the start of a
    // re-read until a block has been decoded.
    readAgainButton->setEnabled(true);
    programButton->setEnabled(true);
    versionEdit->setText(read.Version);
    stationEdit->setText(MakeIdentifierText(shown.Station, 10));
    sensorEdit->setText(MakeIdentifierText(shown.Sensor, 4));
    dateTimeEdit->setText(shown.LoggerTime > 0
                              ? FormatDateUser(shown.LoggerTime) + QLatin1Char(' ') + FormatTimeUser(shown.LoggerTime)
                              : QString());
    // The battery voltage comes in tenths: 63 is shown as "6.3V".
    batteryEdit->setText(QString::number(shown.BatteryTenths / 10.0, 'f', 1) + QLatin1Char('V'));

    TModelTab& tab = Tab();
    tab.Unit->setCurrentIndex(int(shown.Unit));
    tab.Storage->setCurrentIndex(shown.StorageIndex);
    if (tab.Query)
        tab.Query->setCurrentIndex(qMin(shown.QueryIndex, shown.StorageIndex));
    if (tab.Mode)
        tab.Mode->setCurrentIndex(shown.WaterLevel ? 1 : 0);
    // A Brontal of generation 1 can change neither unit, mode nor value, generation 2 gains mode
    // and value, and generation 3 the unit as well. The value box also stays off once ClearShown
    // has locked it.
    if (model == SmallLoggerBrontal) {
        tab.Unit->setEnabled(generation == 3);
        tab.Mode->setEnabled(generation > 1);
        tab.SetValue->setEnabled(generation > 1 && !brontalSetValueLocked);
    }
    if (tab.Baud)
        tab.Baud->setCurrentIndex(shown.BaudIndex);
    if (tab.Sdi)
        tab.Sdi->setText(QString(shown.SdiAddress));
    for (std::size_t i = 0; i < tab.Dtr.size(); ++i)
        if (tab.Dtr[i])
            tab.Dtr[i]->setText(DtrText(shown.DtrMinutes[i]));
    if (tab.Duration)
        tab.Duration->setText(QStringLiteral("%1").arg(shown.DtrDuration, 2, 10, QLatin1Char('0')));
    if (tab.PurgeInterval) {
        tab.PurgeInterval->setText(QStringLiteral("%1").arg(shown.PurgeInterval, 3, 10, QLatin1Char('0')));
        tab.PurgeDuration->setText(QStringLiteral("%1").arg(shown.PurgeDuration, 3, 10, QLatin1Char('0')));
    }
    ShowMode();
    ShowNumbers();
    int noticeSeconds = 0;
    // A negative code means no error. The error text has to be written after ShowNumbers, which
    // would otherwise put a number over it.
    if (shown.ErrorCode >= 0) {
        const TShownError error = ShownErrorCode(model, shown.ErrorCode);
        tab.Value->setText(error.Text);
        if (tab.Length && !shown.WaterLevel && error.NoticeSeconds > 0)
            tab.Length->setText(error.Text);
        noticeSeconds = error.NoticeSeconds;
    }
    closeButton->setFocus();
    // The notice waits until all fields are filled and the focus is set.
    if (noticeSeconds > 0)
        ShowWarning(NewValueNotice(noticeSeconds));
}

// Sets what depends on measuring depth or water level: two captions and whether the length can be
// edited. A tab without a mode box has nothing to adapt.
void TUV3KVarrowDlgFrm::ShowMode()
{
    TModelTab& tab = Tab();
    if (!tab.Mode)
        return;
    const bool waterLevel = shown.WaterLevel;
    tab.LengthLabel->setText(LangText(waterLevel ? TubeLengthText : BubblePotText));
    tab.SetValue->setText(LangText(waterLevel ? WaterLevelSetText : DepthSetText));
    // In depth mode the length is open only on a Brontal of generation 1. A disabled length field
    // is also skipped by CheckEdit, so its stored number stays as read.
    tab.Length->setEnabled(waterLevel || (model == SmallLoggerBrontal && generation == 1));
}

// Writes the numbers of shown into the fields, with text and unit made by ShownParameter for the
// current unit and mode. Anything that changes either of them must call this afterwards, or the
// fields would show stale numbers.
void TUV3KVarrowDlgFrm::ShowNumbers()
{
    TModelTab& tab = Tab();
    const auto put = [&](QLineEdit* line, QLabel* unit, TParameterEdit edit, double value) {
        if (!line)
            return;
        const TShownValue text = ShownParameter(model, edit, shown.Unit, shown.WaterLevel, value);
        line->setText(text.Text);
        if (unit)
            unit->setText(text.Unit);
    };
    put(tab.Length, tab.LengthUnit, TParameterEdit::SystemLength, shown.SystemLength);
    put(tab.Circumference, tab.CircumferenceUnit, TParameterEdit::Circumference, shown.SystemLength);
    put(tab.Delta, tab.DeltaUnit, TParameterEdit::Delta, shown.Delta);
    put(tab.Value, tab.ValueUnit, TParameterEdit::Value, shown.Value);
}

// Checks one field against the range for model, unit and firmware age. target is the member of
// shown behind the field and changes only when the text passes; otherwise the field goes back to
// the last accepted number. Fields the user cannot edit, or that do not exist, count as valid.
bool TUV3KVarrowDlgFrm::CheckEdit(TParameterEdit edit, QLineEdit* line, double& target)
{
    if (!line || line->isReadOnly() || !line->isEnabled())
        return true;
    const TEditRange range = EditRangeOf(model, edit, shown.Unit, old);
    double value = 0;
    if (!CheckEditValue(range, line->text(), value)) {
        ShowError(LangText(range.MessageId) + QStringLiteral("\n ( ") + range.Text + QStringLiteral(" )"));
        line->setFocus();
        const TShownValue text = ShownParameter(model, edit, shown.Unit, shown.WaterLevel, target);
        line->setText(text.Text);
        return false;
    }
    target = value;
    // The accepted number is written back in its standard form, whatever way it was typed.
    line->setText(ShownParameter(model, edit, shown.Unit, shown.WaterLevel, value).Text);
    return true;
}

// Converts the numbers held in shown, not the texts on display. The old unit is still needed for
// the conversion, so shown.Unit is replaced only afterwards and before ShowNumbers reads it.
void TUV3KVarrowDlgFrm::UnitChanged(int index)
{
    const TLoggerUnit to = TLoggerUnit(index);
    // activated is also sent when the user picks the entry already selected; converting then would
    // be pointless and would tick the erase box.
    if (to == shown.Unit)
        return;
    const TUnitValues converted =
        ConvertUnit(model, shown.WaterLevel, shown.Unit, to, {shown.SystemLength, shown.Delta, shown.Value});
    shown.SystemLength = converted.SystemLength;
    shown.Delta = converted.Delta;
    shown.Value = converted.Value;
    shown.Unit = to;
    ShowNumbers();
    // A new unit preselects erasing the stored data. The user can untick it, and ProgramIfSame
    // asks before it is carried out.
    eraseBox->setChecked(true);
    // Unticking also makes the value field read-only again through the toggled connection, so a
    // value for the old unit is not sent by accident.
    Tab().SetValue->setChecked(false);
}

void TUV3KVarrowDlgFrm::ModeChanged(int index)
{
    // Entry 1 is water level, by the order in which BuildTab fills the box. The flag is set first
    // because ShowMode and ShowNumbers both read it.
    shown.WaterLevel = index == 1;
    Tab().SetValue->setChecked(false);
    ShowMode();
    ShowNumbers();
}

void TUV3KVarrowDlgFrm::IntervalChanged()
{
    TModelTab& tab = Tab();
    // Brontal has no query box, so this branch must return before the line below uses that
    // pointer. For the other models the query interval is adjusted to the storage interval,
    // whichever of the two was changed.
    if (model == SmallLoggerBrontal) {
        tab.Storage->setCurrentIndex(AllowedBrontalStorageIndex(generation, tab.Storage->currentIndex()));
        return;
    }
    tab.Query->setCurrentIndex(AllowedQueryIndex(model, tab.Query->currentIndex(), tab.Storage->currentIndex()));
}

// Empties the display ahead of a re-read. All tabs are cleared, not just the current one, since
// the answer may name another model. shown itself is kept until a new block is decoded.
void TUV3KVarrowDlgFrm::ClearShown()
{
    for (QLineEdit* line : {stationEdit, sensorEdit, dateTimeEdit, batteryEdit, versionEdit})
        line->clear();
    for (QCheckBox* box : {eraseBox, setClockBox})
        box->setChecked(false);
    for (TModelTab& tab : tabs) {
        tab.SetValue->setChecked(false);
        tab.Value->clear();
        if (tab.Turn)
            tab.Turn->setChecked(false);
    }
    // Nothing sets this lock back, so from the first re-read on, including the one after
    // programming, Brontal's value box stays disabled while this window lives.
    brontalSetValueLocked = true;
    tabs[0].SetValue->setEnabled(false);
}

// Also the last step of each programming attempt. Callers must have cleared reading before, or
// this returns at once and the buttons stay disabled.
void TUV3KVarrowDlgFrm::ReadAgainClick()
{
    if (reading)
        return;
    readAgainButton->setEnabled(false);
    programButton->setEnabled(false);
    ClearShown();
    StartRead(false);
}

// Starts from a copy of shown, which already holds the checked numbers, unit and mode, and lays
// over it the fields that are not tracked while editing. shown stays as it was, so it still has
// the baud index that was read.
TParameterBlock TUV3KVarrowDlgFrm::EditedValues() const
{
    const TModelTab& tab = tabs[std::size_t(model - SmallLoggerBrontal)];
    TParameterBlock values = shown;
    values.Station = MakeIdentifierText(stationEdit->text(), 10);
    values.Sensor = MakeIdentifierText(sensorEdit->text(), 4);
    values.StorageIndex = tab.Storage->currentIndex();
    if (tab.Query)
        values.QueryIndex = tab.Query->currentIndex();
    if (tab.Baud)
        values.BaudIndex = tab.Baud->currentIndex();
    // An empty field keeps the address that was read; at(0) on an empty text would be out of
    // range.
    if (tab.Sdi && !tab.Sdi->text().isEmpty())
        values.SdiAddress = tab.Sdi->text().at(0);
    for (std::size_t i = 0; i < tab.Dtr.size(); ++i)
        if (tab.Dtr[i])
            values.DtrMinutes[i] = DtrMinutesOf(tab.Dtr[i]->text());
    if (tab.Duration)
        values.DtrDuration = tab.Duration->text().toInt();
    if (tab.PurgeInterval) {
        // An empty text gives 0 here, as toInt returns 0 when there is no number.
        values.PurgeInterval = tab.PurgeInterval->text().toInt();
        values.PurgeDuration = tab.PurgeDuration->text().toInt();
    }
    return values;
}

// Does not write yet: it fetches the block once more, and ProgramIfSame decides from the answer.
// reading is set here, so a second click or a re-read cannot slip in between.
void TUV3KVarrowDlgFrm::ProgClick()
{
    if (reading || sessionEnded)
        return;
    reading = true;
    readAgainButton->setEnabled(false);
    programButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    PostToLink<TParameterFetch>(
        session, this,
        FetchParameters,
        [this](const TParameterFetch& read) {
            reading = false;
            QApplication::restoreOverrideCursor();
            ProgramIfSame(read);
        });
}

// Uses the fresh block only as proof that the same logger still answers; it is not decoded, so the
// user's edits in shown survive. All paths end in a re-read, directly or after the write.
void TUV3KVarrowDlgFrm::ProgramIfSame(const TParameterFetch& read)
{
    if (read.Block.isEmpty()) {
        // No answer leads to one more read, and if that fails too, StartRead closes the window.
        ReadAgainClick();
        return;
    }
    // Only the logger whose block is on display is ever written to.
    if (read.StationType != model || read.Version != versionEdit->text()) {
        ShowSelfClosingMessage(windowTitle(), LangText(OtherDeviceText), OtherDeviceSeconds);
        ReadAgainClick();
        return;
    }
    // Refusing the question drops only the erasing; the other settings are still programmed.
    if (eraseBox->isChecked() && !AskUser({.Text = LangText(EraseQuestionText),
                                                 .Caption = {},
                                                 .Icon = TQuestionIcon::Warning,
                                                 .NoByDefault = true}))
        eraseBox->setChecked(false);
    const TModelTab& tab = Tab();
    TTelegramCommands commands;
    commands.Erase = eraseBox->isChecked();
    commands.SetValue = tab.SetValue->isChecked();
    // Brontal has no such box, and the null pointer then counts as not ticked.
    commands.Turn = tab.Turn && tab.Turn->isChecked();
    // Only the exact locale en_US counts; en_GB, for example, gives false.
    commands.English = QLocale().name() == QLatin1String("en_US");
    commands.SetClock = setClockBox->isChecked();
    commands.Clock = NowDateTime();
    // This is the baud index as read, while the one the user chose travels in values. Without a
    // dialled connection it is -1, which cannot be an index.
    commands.ReadBaudIndex = dialled ? shown.BaudIndex : -1;
    const TParameterBlock values = EditedValues();
    const QByteArray telegram = BuildParameterTelegram(values, commands);
    reading = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The telegram is complete before the job is queued and is captured by value, so the job uses
    // no widgets. Its result is not evaluated: the re-read that follows shows what the logger now
    // holds.
    PostToLink<bool>(
        session, this, [telegram](TKomObj& kom) { return kom.WriteParameterBlock(telegram); },
        [this](const bool&) {
            reading = false;
            QApplication::restoreOverrideCursor();
            ReadAgainClick();
        });
}

// Reached from closeEvent and again from the destructor; the flag makes sure that the session is
// closed only once.
void TUV3KVarrowDlgFrm::EndSession()
{
    if (sessionEnded)
        return;
    sessionEnded = true;
    session.Close();
}

void TUV3KVarrowDlgFrm::closeEvent(QCloseEvent* event)
{
    EndSession();
    QDialog::closeEvent(event);
}
