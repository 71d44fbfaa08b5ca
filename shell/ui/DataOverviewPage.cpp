/*
 * Turns search results into overview lines and draws them, with one coloured bar per day for each
 * sensor, in a list or in a GIF picture. Build starts a run over the results, a timer drives
 * BuildSlice through it, and FinishBuild takes over the lines and fills the list. List row i
 * always stands for lines[i], which both the delegate and ClickLine rely on. The gap and
 * invalid-value rules are fixed when a build starts, while the number of days and the bar width
 * are read at each drawing. A click on a sensor's line selects it in the station tree and opens
 * its evaluation for the period around the clicked day.
 */
#include "shell/ui/DataOverviewPage.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/picture/GifWriter.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/ui/FormTranslation.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/NamedControl.h"
#include "shell/ui/StationTreePanel.h"
#include "shell/ui/Vantor3Form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int LineHeight = 16;
constexpr int TextColumn = 200;  // the bar area starts this far right of the line's left edge
constexpr int PictureWidth = 1024;
// Equals 1024 - 200 - 10, so the picture's bars follow the same sum as a list 1024 pixels wide.
constexpr int PictureBarArea = 814;
constexpr int NoDataText = 850;
constexpr int HasGapsText = 1247;
constexpr int MissingText = 1248;
constexpr int InvalidValuesText = 1249;
constexpr int FileNotWrittenText = 9402;
constexpr int SliceMilliseconds = 50;  // a slice of the build takes no further entry after this long

const QColor PresentColour(0, 128, 0);
const QColor MissingColour(255, 0, 0);
const QColor GapColour(255, 200, 32);
const QColor InvalidColour(0, 255, 255);

QColor ColourOf(TDayState state)
{
    switch (state) {
    case TDayState::Present:
        return PresentColour;
    case TDayState::Missing:
        return MissingColour;
    case TDayState::Gap:
        return GapColour;
    case TDayState::Invalid:
        return InvalidColour;
    }
    return PresentColour;
}

// Written into the bar area of a line, at fixed offsets from its left edge. The entries are 95
// pixels wide at offsets 5, 100 and 200, so they do not overlap; the fourth, at 300, appears only
// when invalid values are marked. The pen goes back to black for whatever is drawn next.
void DrawLegend(QPainter& painter, int x0, int top, bool markInvalid)
{
    const QList<std::tuple<int, QString, QColor>> entries = {
        {5, QStringLiteral("OK"), PresentColour},
        {100, LangText(HasGapsText), GapColour},
        {200, LangText(MissingText), MissingColour},
    };
    for (const auto& [offset, text, colour] : entries) {
        painter.setPen(colour);
        painter.drawText(QRect(x0 + offset, top, 95, LineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    if (markInvalid) {
        painter.setPen(InvalidColour);
        painter.drawText(QRect(x0 + 300, top, 150, LineHeight), Qt::AlignLeft | Qt::AlignVCenter, LangText(InvalidValuesText));
    }
    painter.setPen(Qt::black);
}

// Needs DaysShown above zero, as it divides by it, and at least that many entries in line.States,
// which are read without a check.
void DrawBars(QPainter& painter, const TOverviewLine& line, int x0, int top, int bottom, const TOverviewDrawing& drawing)
{
    for (int day = 0; day < drawing.DaysShown; ++day) {
        const TBarSpan bar = OverviewDayBar(day, drawing.DaysShown, drawing.BarWidth);
        // The right end of a span is exclusive but the rectangle's corner points are inclusive,
        // hence the - 1: a span from 0 to 10 fills pixels 0 to 9.
        painter.fillRect(QRect(QPoint(x0 + bar.Left, top), QPoint(x0 + bar.Right - 1, bottom)),
                         ColourOf(line.States[static_cast<size_t>(day)]));
    }
    // Separators are drawn only where a day gets at least 4 whole pixels, otherwise they would
    // hide much of the colour. With 180 days, a width of 720 gives 4 and draws them; 700 gives 3
    // and does not.
    if (drawing.BarWidth / drawing.DaysShown < 4)
        return;
    painter.setPen(Qt::black);
    for (int k = 1; k <= drawing.DaysShown; ++k) {
        // Each separator is rounded from the full width, so rounding errors do not add up: 700
        // pixels for 3 days put them at 233, 467 and 700.
        const int x = x0 + std::min(drawing.BarWidth, static_cast<int>(std::lround(double(k) / drawing.DaysShown * drawing.BarWidth)));
        painter.drawLine(x, top, x, bottom);
    }
}

// A sample of the text right of the bars, used only to measure how much width to reserve for it.
// Its age has three digits.
QString ReferenceDateText()
{
    return DisplayDateTimeText(38000.5) + QStringLiteral(" [100d]");
}

class TOverviewDelegate : public QStyledItemDelegate {
public:
    explicit TOverviewDelegate(TDataOverviewPage* page) : QStyledItemDelegate(page), page(page) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // While a build runs, rows are left unpainted, because FinishBuild adds the items before
        // it clears the busy flag. The row test guards the access to lines.
        if (page->Busy() || index.row() >= page->Lines().size())
            return;
        painter->save();
        // The base class is not called, so a selected row looks like any other.
        painter->fillRect(option.rect, option.palette.base());
        DrawOverviewLine(*painter, page->Lines()[index.row()], option.rect, page->Drawing(index.row()));
        painter->restore();
    }
    // The height must stay LineHeight, since DrawOverviewLine lays out its text and bars for
    // exactly that.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {PictureWidth, LineHeight}; }

private:
    TDataOverviewPage* page;
};

} // namespace

// A client width of zero or less asks for the picture's width. With a date column of 150, a list
// 1000 wide leaves 1000 - 200 - 150 - 10 = 640 for the bars, and the picture 814 - 150 = 664. A
// very narrow list gives a negative result, which DrawOverviewLine catches.
int OverviewBarWidth(const QFontMetrics& metrics, int clientWidth)
{
    const int dateColumn = metrics.horizontalAdvance(ReferenceDateText());
    return clientWidth > 0 ? clientWidth - TextColumn - dateColumn - 10 : PictureBarArea - dateColumn;
}

void DrawOverviewLine(QPainter& painter, const TOverviewLine& line, const QRect& rect, const TOverviewDrawing& drawing)
{
    const int x0 = rect.left() + TextColumn;
    const int top = rect.top();
    painter.setPen(Qt::black);
    painter.drawText(QRect(rect.left(), top, rect.width(), LineHeight), Qt::AlignLeft | Qt::AlignVCenter, line.Text);
    if (line.Kind == TOverviewLineKind::Sensor) {
        // A sensor with a last value but no room for bars shows its name alone; the no-data text
        // is kept for sensors without any valid value.
        if (line.LastValid && drawing.BarWidth > 0 && drawing.DaysShown > 0) {
            DrawBars(painter, line, x0, top + 1, top + LineHeight - 2, drawing);
            const QString time = DisplayDateTimeText(*line.LastValid);
            const int textLeft = x0 + drawing.BarWidth + 5;
            painter.drawText(QRect(textLeft, top, 400, LineHeight), Qt::AlignLeft | Qt::AlignVCenter, time);
            // Measured before the font turns bold, because the time was drawn in the normal font
            // and the age has to follow it directly.
            const int ageLeft = textLeft + painter.fontMetrics().horizontalAdvance(time);
            QFont bold = painter.font();
            bold.setBold(true);
            painter.setFont(bold);
            // Both times are cut to whole days first, so the age counts midnights and not spans of
            // 24 hours: a value at 100.99 seen at 101.01 is 1 day old.
            const int age = static_cast<int>(std::floor(NowDateTime()) - std::floor(*line.LastValid));
            painter.drawText(QRect(ageLeft, top, 200, LineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral(" [%1d]").arg(age));
            // SavePicture draws all lines with one painter, so bold must not carry over to the
            // next line or to the legend.
            bold.setBold(false);
            painter.setFont(bold);
        } else if (!line.LastValid) {
            painter.drawText(QRect(x0 + 5, top, 400, LineHeight), Qt::AlignLeft | Qt::AlignVCenter, LangText(NoDataText));
        }
    }
    if (drawing.Legend)
        DrawLegend(painter, x0, top, drawing.MarkInvalid);
}

TDataOverviewPage::TDataOverviewPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DataTabSheet"));
    SetTag(this, 1154);
    auto label = [](const char* name, int textId) {
        auto* l = Named(new QLabel, name);
        SetTag(l, textId);
        return l;
    };
    daysCombo = Named(new QComboBox, "DaysComboBox");
    // DaysOfItem reads the number of days back from these texts, so a new entry has to keep their
    // form.
    daysCombo->addItems({"1d", "3d", "7d", "14d", "28d", "60d", "90d", "180d"});
    markGapsCheck = Named(new QCheckBox, "MarkGapsInDaysCheckBox");
    SetTag(markGapsCheck, 1243);
    gapWidthCombo = Named(new QComboBox, "GapWidthComboBox");
    gapWidthCombo->addItems({"5 min", "10 min", "15 min", "20 min", "30 min"});
    for (int hours = 1; hours <= 23; ++hours)
        gapWidthCombo->addItem(QStringLiteral("%1 h").arg(hours));
    markInvalidCheck = Named(new QCheckBox, "MarkInvalidValuesCheckBox");
    SetTag(markInvalidCheck, 1246);
    refreshButton = Named(new QPushButton, "RefreshButton");
    SetTag(refreshButton, 649);
    progressBar = Named(new QProgressBar, "ProgressBar");
    progressBar->setRange(0, 100);
    progressBar->hide();
    breakButton = Named(new QPushButton, "BreakButton");
    SetTag(breakButton, 47);
    breakButton->hide();
    dataList = Named(new QListWidget, "DataListBox");
    dataList->setUniformItemSizes(true);
    dataList->setItemDelegate(new TOverviewDelegate(this));
    dataList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse presses arrive at the viewport and key presses at the list itself, so both need the
    // filter.
    dataList->viewport()->installEventFilter(this);
    dataList->installEventFilter(this);

    auto* panel = Named(new QWidget, "DataViewPanel");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label("DaysLabel", 1169));
    row->addWidget(daysCombo);
    row->addWidget(markGapsCheck);
    row->addWidget(label("GapWidthLabel", 1244));
    row->addWidget(gapWidthCombo);
    row->addWidget(markInvalidCheck);
    row->addStretch();
    row->addWidget(refreshButton);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progressBar, 1);
    progressRow->addWidget(breakButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(progressRow);
    layout->addWidget(dataList, 1);

    // The choices of the last session.
    markGapsCheck->setChecked(ProgramOptions.MarkDataGaps);
    markInvalidCheck->setChecked(ProgramOptions.MarkInvalidValues);
    // If the stored minutes match no entry, nothing stays selected, and GapMinutes then returns 0.
    gapWidthCombo->setCurrentIndex(-1);
    for (int i = 0; i < gapWidthCombo->count(); ++i)
        if (GapWidthMinutes(gapWidthCombo->itemText(i)) == ProgramOptions.DataGapMinutes) {
            gapWidthCombo->setCurrentIndex(i);
            break;
        }
    // The drawing follows daysShown and not the combo box, so a stored number without an entry of
    // its own still applies.
    daysShown = std::clamp(ProgramOptions.SelectionShowDays, 1, OverviewDayCount);
    for (int i = 0; i < daysCombo->count(); ++i)
        if (DaysOfItem(daysCombo->itemText(i)) == daysShown)
            daysCombo->setCurrentIndex(i);

    // The handlers are connected only after the stored choices are set; otherwise restoring them
    // would write the options again.
    auto repaint = [this] { dataList->viewport()->update(); };
    connect(daysCombo, &QComboBox::currentTextChanged, this, [this, repaint](const QString& text) {
        // The number of days needs only a repaint. Unlike the other choices it is not stored here
        // but in StoreChoices.
        daysShown = DaysOfItem(text);
        repaint();
    });
    connect(markGapsCheck, &QCheckBox::toggled, this, [repaint](bool on) {
        ChangeProgramOptions([on](TProgramOptions& options) { options.MarkDataGaps = on; });
        repaint();
    });
    connect(markInvalidCheck, &QCheckBox::toggled, this, [repaint](bool on) {
        ChangeProgramOptions([on](TProgramOptions& options) { options.MarkInvalidValues = on; });
        repaint();
    });
    connect(gapWidthCombo, &QComboBox::currentIndexChanged, this, [this] {
        ChangeProgramOptions([minutes = GapMinutes()](TProgramOptions& options) { options.DataGapMinutes = minutes; });
    });
    connect(refreshButton, &QPushButton::clicked, this, &TDataOverviewPage::Build);
    // With an interval of zero the timer fires each time the event loop has handled what is
    // waiting, which keeps the window responsive during a build.
    sliceTimer.setInterval(0);
    connect(&sliceTimer, &QTimer::timeout, this, &TDataOverviewPage::BuildSlice);
    connect(breakButton, &QPushButton::clicked, this, [this] { breakRequested = true; });
}

TDataOverviewPage::~TDataOverviewPage()
{
    // The override cursor belongs to the whole application, so a page destroyed in mid-build has
    // to take back its own.
    if (waitCursor)
        QApplication::restoreOverrideCursor();
}

void TDataOverviewPage::SetResults(const QList<TSearchResult>& newResults)
{
    // A build of the former results ends here with the lines made so far.
    if (running)
        FinishBuild();
    results = newResults;
    // No build starts here; clearing the flag makes the next PageShown start one.
    built = false;
}

void TDataOverviewPage::AddResult(const TSearchResult& result)
{
    // The built flag stays as it is, so on a page already built the entry shows up only with the
    // next refresh.
    results.append(result);
}

// Builds on the first showing after SetResults; later showings keep the lines.
void TDataOverviewPage::PageShown()
{
    if (built)
        return;
    Build();
    // Build starts no run for empty results, and then nothing would restore the cursor. The flag
    // tells FinishBuild and the destructor that there is one to restore.
    if (running) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor = true;
    }
}

int TDataOverviewPage::GapMinutes() const
{
    return gapWidthCombo->currentIndex() < 0 ? 0 : GapWidthMinutes(gapWidthCombo->currentText());
}

void TDataOverviewPage::Build()
{
    // A second call during a run is ignored, so the run and its progress are not restarted.
    if (running)
        return;
    TDayStateRules rules;
    rules.MarkGaps = markGapsCheck->isChecked();
    rules.MarkInvalid = markInvalidCheck->isChecked();
    // Times are counted in days, so minutes are divided by 1440: 15 minutes become about 0.0104.
    // Without gap marking the allowed gap is 0.
    rules.AllowedGap = rules.MarkGaps ? RoundToMilliseconds(GapMinutes() / 1440.0) : 0;
    lines.clear();
    dataList->clear();
    // Set even when there are no results, so that showing the page again does not repeat the
    // attempt.
    built = true;
    if (results.isEmpty())
        return;
    progressBar->setValue(0);
    progressBar->show();
    breakButton->show();
    refreshButton->setEnabled(false);
    breakRequested = false;
    // Kept apart from running, because FinishBuild releases the run first and the rows must stay
    // unpainted until the list is filled.
    busy = true;
    running = std::make_unique<TOverviewBuild>(results, rules, NowDateTime());
    sliceTimer.start();
}

void TDataOverviewPage::BuildSlice()
{
    // "Cancel" and everything else the window does are heard between slices of at most five
    // entries, fewer when their stores are long to walk.
    if (breakRequested) {
        FinishBuild();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    // The first entry of a slice is taken regardless of the time, so each slice makes progress.
    // The clock is read only between entries; a single long one is not interrupted.
    for (int i = 0; i < 5 && !running->AtEnd() && (i == 0 || !slice.hasExpired(SliceMilliseconds)); ++i) {
        // The position is read before the step, so with 12 entries the bar shows 25 when the entry
        // at position 3 begins.
        progressBar->setValue(static_cast<int>(std::lround(running->Position() * 100.0 / running->Count())));
        running->Step();
    }
    if (running->AtEnd())
        FinishBuild();
}

// The one end for a completed run, a cancelled one and one overtaken by new results; in each case
// the lines made so far are shown.
void TDataOverviewPage::FinishBuild()
{
    // The timer stops before the run is released, since BuildSlice uses running without a null
    // check.
    sliceTimer.stop();
    // The lines have to be fetched from the run before it is released.
    lines = running->Lines();
    running.reset();
    // One item per line in the same order keeps the row numbers valid as indexes into lines. The
    // delegate draws from lines, not from the item text.
    for (const TOverviewLine& line : lines)
        dataList->addItem(line.Text.trimmed());
    progressBar->hide();
    breakButton->hide();
    refreshButton->setEnabled(true);
    busy = false;
    dataList->viewport()->update();
    // Only a build started by PageShown set the cursor; one started by the refresh button did not.
    if (waitCursor) {
        QApplication::restoreOverrideCursor();
        waitCursor = false;
    }
}

// Worked out afresh for each row from the present controls and list width, so resizing needs no
// rebuild. The legend goes to the first line only.
TOverviewDrawing TDataOverviewPage::Drawing(int lineIndex) const
{
    TOverviewDrawing drawing;
    drawing.DaysShown = daysShown;
    drawing.BarWidth = OverviewBarWidth(dataList->fontMetrics(), dataList->viewport()->width());
    drawing.MarkInvalid = markInvalidCheck->isChecked();
    drawing.Legend = lineIndex == 0;
    return drawing;
}

bool TDataOverviewPage::SavePicture()
{
    // 40 lines give a height of 640. Without lines the height is 0, which makes a null image and
    // ends in false below.
    QImage picture(PictureWidth, LineHeight * static_cast<int>(lines.size()), QImage::Format_RGB32);
    if (picture.isNull())
        return false;
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the image is written to the file.
        QPainter painter(&picture);
        painter.setFont(dataList->font());
        for (int i = 0; i < lines.size(); ++i) {
            TOverviewDrawing drawing = Drawing(i);
            // Drawing supplies the list's bar width; the picture needs its own, whatever the
            // window's size.
            drawing.BarWidth = OverviewBarWidth(painter.fontMetrics(), 0);
            DrawOverviewLine(painter, lines[i], QRect(0, LineHeight * i, PictureWidth, LineHeight), drawing);
        }
    }
    const QString path = QDir(ProgramDir()).filePath(QStringLiteral("DBOverview.gif"));
    try {
        // When writing fails, the user sees the message and the viewer is not opened.
        SaveGraphicAsGif(picture, path);
    } catch (const EGifWriteError& error) {
        ShowMessage(QString::fromUtf8(error.what()));
        return false;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

void TDataOverviewPage::StoreChoices() const
{
    ChangeProgramOptions([this](TProgramOptions& options) {
        options.SelectionShowDays = daysShown;
        options.MarkDataGaps = markGapsCheck->isChecked();
        options.MarkInvalidValues = markInvalidCheck->isChecked();
        options.DataGapMinutes = GapMinutes();
    });
}

void TDataOverviewPage::ClickLine(int row, int x)
{
    // Row is -1 for a click below the last item. During a build both the list and lines are empty,
    // so clicks have no effect then.
    if (row < 0 || row >= lines.size())
        return;
    // A copy, so the calls below do not depend on lines staying unchanged.
    const TOverviewLine line = lines[row];
    if (line.Kind == TOverviewLineKind::Workspace)
        return;
    TStationTree* tree = MainStationTree();
    if (!tree)
        return;
    // The workspace is loaded before the search, so the sensor's node can be found in it. A line
    // that is neither a workspace nor a sensor stops after this step, leaving the workspace
    // loaded.
    if (!WorkspaceLoaded[static_cast<size_t>(line.Workspace)]) {
        TTreeNode* workspaceNode = FindWorkspaceNode(*tree, line.Workspace);
        if (!workspaceNode)
            return;
        LoadWorkspaceContent(tree, line.Workspace, workspaceNode);
    }
    if (line.Kind != TOverviewLineKind::Sensor)
        return;
    TTreeNode* node = FindSensorNode(*tree, line.Workspace, line.Station, line.Sensor);
    if (!node)
        return;
    if (Vantor3Form)
        Vantor3Form->StationTreePanel().View()->SelectNode(node);
    TShellWindowRequest request;
    request.Workspace = line.Workspace;
    request.Node = node;
    request.Station = line.Station;
    request.Sensor = line.Sensor;
    const TOverviewDrawing drawing = Drawing(row);
    // The same bar width and number of days as in the painting turn the pixel back into the day
    // drawn there: x = 500 is pixel 300 of the bar area. If there is no date for the position, the
    // request keeps its default start and end.
    if (const std::optional<double> date = OverviewDateAt(x - TextColumn, drawing.BarWidth, daysShown, NowDateTime())) {
        const TOverviewPeriod period = PeriodAroundDay(*date);
        request.Start = period.Start;
        request.End = period.End;
    }
    OpenShellWindow(TShellWindow::EvaluateSensor, request);
}

bool TDataOverviewPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dataList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The press is not consumed, so the list still handles it in its usual way.
        ClickLine(dataList->indexAt(position).row(), position.x());
    } else if (watched == dataList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl; with Shift added the key goes on to the list. A
        // match is consumed, whether or not the picture could be saved.
        if (key->key() == Qt::Key_S && key->modifiers() == Qt::ControlModifier) {
            SavePicture();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
