/*
 * Lets the user trace a curve with a pen tablet and hands the points to the graph window. The
 * service checks for a tablet, shows the form and starts the capture; from then on pen packets
 * drive everything through HandlePacket. The digitizer holds the state, first the three reference
 * points and then capturing, and the form enables the inputs that fit it. Inputs are read afresh
 * for each packet passed on, and the graph is told when the trace changes. Settings are read on
 * opening and written back on destruction.
 */
#include "intake/ui/DigiForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/ui/DayDates.h"
#include "intake/digitize/DigitizeSettings.h"
#include "intake/ui/NamedWidgets.h"
#include "intake/ui/PenCapture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimeEdit>
#include <QTimer>

namespace {

constexpr int CaptionText = 749;
constexpr int PointText = 746;
constexpr int TabletMissingText = 751;
constexpr int HelpContext = 4900;
const int ModeTexts[] = {756, 757, 758};

// Joins the two pickers into one day number whose fraction is the time of day: noon adds 0.5.
double PickedTime(const QDateEdit* date, const QTimeEdit* time)
{
    return DayNumberOfDate(date->date()) + DayFractionOfTime(time->time());
}

void ShowTime(QDateEdit* date, QTimeEdit* time, double t)
{
    date->setDate(DateOfDayNumber(t));
    time->setTime(TimeOfDayFraction(t));
}

} // namespace

// The order of the calls matters. The controls must exist before texts and values go into them,
// and ApplyLanguage must fill the mode list before LoadSettings can select an entry in it.
// UpdateControls comes last and enables what the digitizer's first state needs.
TDigiForm::TDigiForm(TGraphDigitizeContext context)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), context(std::move(context)), digitizer(NowDateTime)
{
    setObjectName(QStringLiteral("DigiForm"));
    SetTag(this, CaptionText);
    setProperty("helpContext", HelpContext);
    BuildControls();
    // The digitizer reaches the user only through these callbacks. After a message the focus moves
    // to the input of the point in question, so the user can correct it at once.
    digitizer.Show = [this](const QString& text) {
        ShowMessage(text);
        FocusOnRefusedInput();
    };
    digitizer.AskAgain = [](const QString& text) { return AskUser({.Text = text, .Icon = TQuestionIcon::Warning}); };
    digitizer.Beep = [] { QApplication::beep(); };
    ApplyLanguage();
    LoadSettings();
    ShowStartValues();
    UpdateControls();
}

// Capture ends first, so no packet can reach the form while it is being taken down. The controls
// are still alive here and supply the settings to be saved.
TDigiForm::~TDigiForm()
{
    capture.reset();
    WriteDigitizeSettings(x(), y(), modeList->currentIndex(), lowerEdit->text(), upperEdit->text());
}

void TDigiForm::BuildControls()
{
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 3; ++i) {
        pointLabels[i] = new QLabel(this);
        pointLabels[i]->setObjectName(QStringLiteral("Punkt%1Label").arg(i + 1));
        pointLabels[i]->setAutoFillBackground(true);
        grid->addWidget(pointLabels[i], i, 0);
    }
    const auto datePicker = [this](const char* name) {
        auto* picker = Named(new QDateEdit(this), name);
        picker->setDisplayFormat(WithFourDigitYear(DisplayDateFormat()));
        return picker;
    };
    const auto timePicker = [this](const char* name) {
        auto* picker = Named(new QTimeEdit(this), name);
        picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return picker;
    };
    t1DatePicker = datePicker("T1DatePicker");
    t1TimePicker = timePicker("T1TimePicker");
    v1Edit = Named(new QLineEdit(this), "V1Edit");
    t2DatePicker = datePicker("T2DatePicker");
    t2TimePicker = timePicker("T2TimePicker");
    v1CopyEdit = Named(new QLineEdit(this), "V1CopyEdit");
    t1CopyEdit = Named(new QLineEdit(this), "T1CopyEdit");
    v3Edit = Named(new QLineEdit(this), "V3Edit");
    // The three points share coordinates: point 2 has the value of point 1, and point 3 has its
    // time. The shared fields are therefore shown as copies that cannot be edited.
    v1CopyEdit->setEnabled(false);
    t1CopyEdit->setEnabled(false);
    grid->addWidget(t1DatePicker, 0, 1);
    grid->addWidget(t1TimePicker, 0, 2);
    grid->addWidget(v1Edit, 0, 3);
    grid->addWidget(t2DatePicker, 1, 1);
    grid->addWidget(t2TimePicker, 1, 2);
    grid->addWidget(v1CopyEdit, 1, 3);
    grid->addWidget(t1CopyEdit, 2, 1, 1, 2);
    grid->addWidget(v3Edit, 2, 3);

    auto* range = Named(new QGroupBox(this), "RangeGroupBox", 747);
    auto* rangeGrid = new QGridLayout(range);
    startDatePicker = datePicker("StartDatePicker");
    startTimePicker = timePicker("StartTimePicker");
    endDatePicker = datePicker("EndDatePicker");
    endTimePicker = timePicker("EndTimePicker");
    rangeGrid->addWidget(startDatePicker, 0, 0);
    rangeGrid->addWidget(startTimePicker, 0, 1);
    rangeGrid->addWidget(endDatePicker, 1, 0);
    rangeGrid->addWidget(endTimePicker, 1, 1);
    grid->addWidget(range, 3, 0, 1, 4);

    grid->addWidget(Named(new QLabel(this), "ModeLabel", 748), 4, 0);
    modeList = Named(new QComboBox(this), "DigiTypeComboBox");
    grid->addWidget(modeList, 4, 1, 1, 3);
    grid->addWidget(Named(new QLabel(this), "LowerLimitLabel", 842), 5, 0);
    lowerEdit = Named(new QLineEdit(this), "LowerLimitEdit");
    grid->addWidget(lowerEdit, 5, 1, 1, 3);
    grid->addWidget(Named(new QLabel(this), "UpperLimitLabel", 843), 6, 0);
    upperEdit = Named(new QLineEdit(this), "UpperLimitEdit");
    grid->addWidget(upperEdit, 6, 1, 1, 3);
    statusBar = Named(new QStatusBar(this), "StatusBar");
    statusBar->setSizeGripEnabled(false);
    grid->addWidget(statusBar, 7, 0, 1, 4);

    // Only the value and time of point 1 feed the copies, so no other input needs a connection.
    connect(v1Edit, &QLineEdit::textChanged, this, [this] { UpdateCopies(); });
    connect(t1DatePicker, &QDateEdit::dateChanged, this, [this] { UpdateCopies(); });
    connect(t1TimePicker, &QTimeEdit::timeChanged, this, [this] { UpdateCopies(); });
}

void TDigiForm::ApplyLanguage()
{
    TranslateComponents(this);
    for (int i = 0; i < 3; ++i)
        pointLabels[i]->setText(LangText(PointText) + QStringLiteral(" %1:").arg(i + 1));
    // Refilling the list loses the selection, so the index is kept across it. On the first call
    // the list is empty and the index is -1, which becomes 0.
    const int mode = modeList->currentIndex();
    modeList->clear();
    for (int text : ModeTexts)
        modeList->addItem(LangText(text));
    modeList->setCurrentIndex(std::max(mode, 0));
}

void TDigiForm::LoadSettings()
{
    const TDigitizeSettings settings = ReadDigitizeSettings();
    // The window moves only when both coordinates are stored; otherwise its position is left to
    // the system.
    if (settings.Left && settings.Top)
        move(*settings.Left, *settings.Top);
    modeList->setCurrentIndex(settings.Mode);
    lowerEdit->setText(settings.LowerText.value_or(QString()));
    upperEdit->setText(settings.UpperText.value_or(QString()));
}

// Suggests the corners of the graph's area as reference points: start time with the lowest value,
// end time, and the highest value. The range to digitize comes from the graph's period and its two
// rulers.
void TDigiForm::ShowStartValues()
{
    const TDigiRange range =
        InitialDigitizeRange(context.StartTime, context.EndTime, context.RulerLeft, context.RulerRight);
    ShowTime(startDatePicker, startTimePicker, range.Start);
    ShowTime(endDatePicker, endTimePicker, range.End);
    ShowTime(t1DatePicker, t1TimePicker, context.StartTime);
    ShowTime(t2DatePicker, t2TimePicker, context.EndTime);
    v1Edit->setText(FormatValue(context.YMin));
    v3Edit->setText(FormatValue(context.YMax));
    // The change signals stay silent when a field already held the same value, so the copies are
    // filled explicitly.
    UpdateCopies();
}

void TDigiForm::UpdateCopies()
{
    v1CopyEdit->setText(v1Edit->text());
    t1CopyEdit->setText(DisplayDateTimeText(PickedTime(t1DatePicker, t1TimePicker)));
}

// The digitizer is started first because UpdateControls reads its state. The capture comes last,
// so the first packet meets a form that is ready. The windows are passed as QPointer, which turns
// null if one of them is destroyed.
void TDigiForm::StartCapture()
{
    digitizer.Start();
    UpdateControls();
    capture = std::make_unique<TPenCapture>([this](const TDigiPacket& packet) { HandlePacket(packet); },
                                            std::vector<QPointer<QWidget>>{this, context.GraphWindow});
}

// Must run after each change of state, as the form does not follow the digitizer by itself. Only
// the inputs of the point now expected can be edited. The limits are not touched here and stay
// editable.
void TDigiForm::UpdateControls()
{
    const int state = digitizer.State();
    for (QWidget* w : {static_cast<QWidget*>(t1DatePicker), static_cast<QWidget*>(t1TimePicker),
                       static_cast<QWidget*>(v1Edit)})
        w->setEnabled(state == TDigitizer::Point1);
    t2DatePicker->setEnabled(state == TDigitizer::Point2);
    t2TimePicker->setEnabled(state == TDigitizer::Point2);
    v3Edit->setEnabled(state == TDigitizer::Point3);
    // The range and the mode may change until capturing begins and are locked from then on.
    for (QWidget* w : {static_cast<QWidget*>(startDatePicker), static_cast<QWidget*>(startTimePicker),
                       static_cast<QWidget*>(endDatePicker), static_cast<QWidget*>(endTimePicker),
                       static_cast<QWidget*>(modeList)})
        w->setEnabled(state != TDigitizer::Capturing);
    for (int i = 0; i < 3; ++i) {
        QPalette palette = pointLabels[i]->palette();
        // Label i belongs to state i + 1, so the first label is green in state 1. The others get
        // the button colour back, which removes the mark from the previous point.
        palette.setColor(QPalette::Window,
                         state == i + 1 ? QColor(Qt::green) : QApplication::palette().color(QPalette::Button));
        pointLabels[i]->setPalette(palette);
    }
}

void TDigiForm::FocusOnRefusedInput()
{
    switch (digitizer.State()) {
    case TDigitizer::Point1:
        v1Edit->setFocus();
        break;
    case TDigitizer::Point2:
        // Point 2 has no value of its own, so its date is the field to correct.
        t2DatePicker->setFocus();
        break;
    case TDigitizer::Point3:
        v3Edit->setFocus();
        break;
    default:
        break;
    }
}

// Texts are passed on as typed; checking them is left to the digitizer.
TDigiInputs TDigiForm::Inputs() const
{
    TDigiInputs inputs;
    inputs.T1 = PickedTime(t1DatePicker, t1TimePicker);
    inputs.T2 = PickedTime(t2DatePicker, t2TimePicker);
    inputs.V1Text = v1Edit->text();
    inputs.V3Text = v3Edit->text();
    inputs.RangeStart = PickedTime(startDatePicker, startTimePicker);
    inputs.RangeEnd = PickedTime(endDatePicker, endTimePicker);
    inputs.Mode = modeList->currentIndex();
    inputs.LowerText = lowerEdit->text();
    inputs.UpperText = upperEdit->text();
    return inputs;
}

void TDigiForm::HandlePacket(const TDigiPacket& packet)
{
    // Packets are dropped while the digitizer is in its message state, before the status bar or
    // the inputs are touched.
    if (digitizer.State() == TDigitizer::MessageShown)
        return;
    ShowPosition(packet);
    // The state is noted beforehand because the digitizer may change it while handling the packet.
    const int stateBefore = digitizer.State();
    TDigiInputs inputs = Inputs();
    const int added = digitizer.HandlePacket(packet, inputs);
    if (digitizer.State() != stateBefore) {
        // The limit texts are written back from inputs only on a change of state. Doing it for
        // each packet would keep resetting the cursor in a field being edited.
        lowerEdit->setText(inputs.LowerText);
        upperEdit->setText(inputs.UpperText);
        UpdateControls();
    }
    // The graph is notified only when the packet changed the number of points, not for each
    // movement of the pen.
    if (added != 0 && context.TraceChanged)
        context.TraceChanged();
}

void TDigiForm::ShowPosition(const TDigiPacket& packet)
{
    double time = 0;
    float value = 0;
    // Outside capturing, or when the digitizer gives no position, the status bar keeps its last
    // text.
    if (digitizer.State() != TDigitizer::Capturing || !digitizer.Position(packet.X, packet.Y, time, value))
        return;
    statusBar->showMessage(DisplayDateTimeText(time) + QLatin1Char(' ') + FormatValue(value));
}

QString TDigiForm::FormatValue(double value) const
{
    // Without a formatter from the graph, the plain number text is used.
    return context.FormatValue ? context.FormatValue(value) : QString::number(value);
}

// Builds a new list on each call from two parallel lists, which must be equally long. Seconds
// count from the start of the range: a start of 45000.25 and 21600 seconds give 45000.5.
std::vector<TDigitizedPoint> TDigiForm::Trace() const
{
    std::vector<TDigitizedPoint> trace;
    const std::vector<int>& seconds = digitizer.Seconds();
    const std::vector<float>& values = digitizer.Values();
    trace.reserve(seconds.size());
    for (size_t i = 0; i < seconds.size(); ++i)
        trace.push_back({digitizer.RangeStart() + seconds[i] / 86400.0, values[i]});
    return trace;
}

// Returns false when nothing was removed, and the graph is then not notified.
bool TDigiForm::DeleteLastPoint()
{
    if (!digitizer.DeleteLastPoint())
        return false;
    if (context.TraceChanged)
        context.TraceChanged();
    return true;
}

void TDigiForm::StoreValues(TTmpSensorData& target, TSensorData* stored, double intervalDays, int mode)
{
    digitizer.StoreValues(target, stored, intervalDays, mode);
}

void TDigiForm::closeEvent(QCloseEvent* event)
{
    // The graph window drops this window once the close event is over.
    capture.reset();
    event->accept();
    // The callback may destroy this form, so it runs from the event loop after the close event has
    // returned. With the graph window as receiver, the call is dropped if that window is gone by
    // then; without one, the application object stands in.
    if (context.Closed)
        QTimer::singleShot(0, context.GraphWindow ? static_cast<QObject*>(context.GraphWindow) : qApp, context.Closed);
}

void TDigiForm::keyPressEvent(QKeyEvent* event)
{
    // A line edit that has the focus normally uses these keys for its own text, so they arrive
    // here when the focus is elsewhere. They are consumed even when there is no point to delete.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        DeleteLastPoint();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

class TDigitizeService : public IGraphDigitizeService {
public:
    // The tablet is checked before a form is built; without one the user gets a message and the
    // caller null. The caller owns the returned form, and destroying it ends the capture and saves
    // the settings.
    std::unique_ptr<IGraphDigitizer> Open(const TGraphDigitizeContext& context) override
    {
        if (!TabletPresent()) {
            ShowMessage(LangText(TabletMissingText));
            return nullptr;
        }
        auto form = std::make_unique<TDigiForm>(context);
        form->show();
        form->StartCapture();
        return form;
    }
};

} // namespace

void RegisterDigitizeService()
{
    // Static, because the registry is given a plain pointer that must stay valid after this
    // function returns.
    static TDigitizeService service;
    GraphDigitizeService::Register(&service);
}
