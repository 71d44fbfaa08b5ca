#pragma once

#include "shell/search/DataOverview.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QFontMetrics;
class QListWidget;
class QPainter;
class QProgressBar;
class QPushButton;
class QRect;

// What a line needs to be drawn, beside the line itself.
struct TOverviewDrawing {
    int DaysShown = 3;
    int BarWidth = 0;
    bool MarkInvalid = false;
    bool Legend = false;  // the first line carries the colour legend
};

// Bar width of a line: on the list, its client width less the text and date columns; on a
// picture (clientWidth 0), the picture's fixed width less the date column.
int OverviewBarWidth(const QFontMetrics& metrics, int clientWidth);
// Draws one line into rect: its text, the day bars and the last valid time of a sensor line.
void DrawOverviewLine(QPainter& painter, const TOverviewLine& line, const QRect& rect, const TOverviewDrawing& drawing);

// The search window's data overview page: per found sensor a row of coloured day bars, built on
// the first visit after a search or by "Refresh", with progress and "Cancel" between entries. A
// click on a bar opens the sensor's graph around that day; Ctrl+S saves the overview as
// DBOverview.gif in the program folder and opens it.
// The build runs in slices of a few entries from the window's own event loop, never in a loop of
// its own: the window may be closed, and the program ended, between two slices.
class TDataOverviewPage : public QWidget {
    Q_OBJECT
public:
    explicit TDataOverviewPage(QWidget* parent = nullptr);
    ~TDataOverviewPage() override;

    // New results: the overview is built again at the next visit.
    void SetResults(const QList<TSearchResult>& results);
    // A result added by a drop: listed from the next build on.
    void AddResult(const TSearchResult& result);
    // The page became visible: builds when not built since the last search.
    void PageShown();
    // Starts a build; nothing while one runs.
    void Build();
    bool SavePicture();
    // The choices go back into the options (the window writes them when it closes).
    void StoreChoices() const;

    const QList<TOverviewLine>& Lines() const { return lines; }
    int DaysShown() const { return daysShown; }
    bool Busy() const { return busy; }
    TOverviewDrawing Drawing(int lineIndex) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSlice();
    void FinishBuild();
    void ClickLine(int row, int x);
    int GapMinutes() const;

    QComboBox* daysCombo;
    QCheckBox* markGapsCheck;
    QComboBox* gapWidthCombo;
    QCheckBox* markInvalidCheck;
    QPushButton* refreshButton;
    QProgressBar* progressBar;
    QPushButton* breakButton;
    QListWidget* dataList;

    QList<TSearchResult> results;
    QList<TOverviewLine> lines;
    std::unique_ptr<TOverviewBuild> running;
    QTimer sliceTimer;
    bool waitCursor = false;  // the build of a page visit shows the hourglass until it ends
    int daysShown = 3;
    bool built = false;
    bool busy = false;
    bool breakRequested = false;
};
