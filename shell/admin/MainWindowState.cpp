/*
 * Holds the state shared by the main window's parts and works out user rights, live-value display
 * and window places from it. LoadAccessRights overwrites CurrentRights for whichever workspace it
 * is given, so it has to be called with the one that is becoming current. ArrangedWindowPlaces
 * tries a fixed table, then tilings with more and more columns, then a cascade, and takes the
 * first that leaves the windows large enough. RefreshMapValues replays stored last values through
 * ProcessNewValue instead of drawing anything itself.
 */
#include "shell/admin/MainWindowState.h"

#include "core/db/DatabaseUtils.h"
#include "core/series/NewValues.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "shell/ShellState.h"

#include <algorithm>
#include <stdexcept>

TTreeNode* SelectedNode = nullptr;
TTreeNode* CurrentWorkspaceNode = nullptr;
TTreeNode* DragTreeNode = nullptr;
bool LiveValuesInMap = false;
bool ShiftHeld = false;
TAccessRights CurrentRights;

void LoadAccessRights(int workspace)
{
    try {
        CurrentRights = TAccessRights::FromValue(GetAccessRights(WorkspaceFolder(workspace), InstallationId, CurrentUserName));
    } catch (const std::exception&) {
        // The rights are replaced even when the read fails; otherwise those of the previous
        // workspace would stay in force in this one.
        CurrentRights = TAccessRights::FromValue(0);
    }
}

bool WorkspaceShowsLiveValues(int workspace)
{
    const QString folder = WorkspaceFolder(workspace);
    // Without a folder there is no place to look for the file, so the program option alone
    // decides.
    return (!folder.isEmpty() && StoredFileExists(folder, QStringLiteral("live_map.txt"))) ||
           ProgramOptions.Display_all_values;
}

namespace {

// Where windows too large for the arrangement's places overlap: each one this much further right
// and down than the one before, so that every title bar stays in reach.
constexpr int CascadeStep = 32;

QList<QRect> TablePlaces(int count, const QRect& screen)
{
    const int left = screen.left();
    const int top = screen.top();
    const int w = screen.width();
    const int h = screen.height();
    switch (count) {
    case 2:
        return {{left, top, w, h / 2}, {left, top + h / 2, w, h / 2}};
    case 3:
        // The third top is 2 * h / 3, not twice h / 3, so rounding is not doubled: with h = 1001
        // the tops lie at 0, 333 and 667, each window 333 high.
        return {{left, top, w, h / 3}, {left, top + h / 3, w, h / 3}, {left, top + 2 * h / 3, w, h / 3}};
    case 4:
        return {{left, top, w / 2, h / 2},
                {left, top + h / 2, w / 2, h / 2},
                {left + w / 2, top, w / 2, h / 2},
                {left + w / 2, top + h / 2, w / 2, h / 2}};
    default:
        return {};
    }
}

bool Holds(const QList<QRect>& places, const QSize& smallest)
{
    return std::all_of(places.begin(), places.end(), [&](const QRect& place) {
        return place.width() >= smallest.width() && place.height() >= smallest.height();
    });
}

// count windows in columns side by side, filled from the left and top down; each column's windows
// share its height.
QList<QRect> ColumnPlaces(int count, int columns, const QRect& screen)
{
    QList<QRect> places;
    const int width = screen.width() / columns;
    for (int column = 0, placed = 0; column < columns; ++column) {
        // The windows still to place, divided by the columns still to fill and rounded up, so the
        // left columns take the surplus: 3 windows in 2 columns give (3 + 1) / 2 = 2 rows, then 1.
        const int rows = (count - placed + columns - column - 1) / (columns - column);
        for (int row = 0; row < rows; ++row)
            places << QRect(screen.left() + column * width, screen.top() + row * (screen.height() / rows),
                            width, screen.height() / rows);
        placed += rows;
    }
    return places;
}

QList<QRect> CascadePlaces(int count, const QRect& screen, const QSize& smallest)
{
    // Leaves room for all the steps, but never goes below the smallest size or beyond the screen:
    // 3 windows on 1000 x 800 become 936 x 736.
    const QSize size = (screen.size() - QSize(CascadeStep, CascadeStep) * (count - 1))
                           .expandedTo(smallest)
                           .boundedTo(screen.size());
    // The step shrinks when the windows nearly fill the screen, so the last one still ends inside
    // it: at 980 of 1000 pixels wide, 3 windows step by 20 / 2 = 10. The division needs a count of
    // at least 2, which ArrangedWindowPlaces ensures by returning early for counts without a
    // table.
    const int stepX = std::min(CascadeStep, (screen.width() - size.width()) / (count - 1));
    const int stepY = std::min(CascadeStep, (screen.height() - size.height()) / (count - 1));
    // The first window goes to the front: it takes the last place, below the others' title bars.
    QList<QRect> places;
    for (int i = count - 1; i >= 0; --i)
        places << QRect(screen.topLeft() + QPoint(i * stepX, i * stepY), size);
    return places;
}

} // namespace

QList<QRect> ArrangedWindowPlaces(int count, const QRect& screen, const QSize& smallest)
{
    const QList<QRect> table = TablePlaces(count, screen);
    if (table.isEmpty() || Holds(table, smallest))
        return table;
    // Fewer columns come first because they keep the windows wide; at columns == count each window
    // has the full height.
    for (int columns = 1; columns <= count; ++columns) {
        const QList<QRect> tiled = ColumnPlaces(count, columns, screen);
        if (Holds(tiled, smallest))
            return tiled;
    }
    return CascadePlaces(count, screen, smallest);
}

void RefreshMapValues(int workspace)
{
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty() || !StoredFileExists(folder, QStringLiteral("QUICKCFG3.DB")))
        return;
    auto summary = OpenWorkspaceTable(folder, QStringLiteral("QUICKCFG3"), workspace, TOpenMode::ReadOnly);
    if (!summary)
        return;
    for (summary->First(); !summary->Eof(); summary->Next()) {
        // A time of 0 marks a sensor without a last value; feeding it on would put a value on the
        // map that was never measured.
        const double time = summary->FieldByName("LASTTIME").AsDateTime();
        if (time > 0)
            ProcessNewValue(workspace, summary->FieldByName("MS_NR").AsString(), summary->FieldByName("SS_NR").AsString(),
                            static_cast<float>(summary->FieldByName("LASTVALUE").AsFloat()), time, false, true);
    }
}
