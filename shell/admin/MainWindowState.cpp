#include "shell/admin/MainWindowState.h"

#include "core/db/DatabaseUtils.h"
#include "core/series/NewValues.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "shell/ShellState.h"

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
        CurrentRights = TAccessRights::FromValue(0);
    }
}

bool WorkspaceShowsLiveValues(int workspace)
{
    const QString folder = WorkspaceFolder(workspace);
    return (!folder.isEmpty() && StoredFileExists(folder, QStringLiteral("live_map.txt"))) ||
           ProgramOptions.Display_all_values;
}

QList<QRect> ArrangedWindowPlaces(int count, const QRect& screen)
{
    const int left = screen.left();
    const int top = screen.top();
    const int w = screen.width();
    const int h = screen.height();
    switch (count) {
    case 2:
        return {{left, top, w, h / 2}, {left, top + h / 2, w, h / 2}};
    case 3:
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

void RefreshMapValues(int workspace)
{
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty() || !StoredFileExists(folder, QStringLiteral("QUICKCFG3.DB")))
        return;
    auto summary = OpenWorkspaceTable(folder, QStringLiteral("QUICKCFG3"), workspace, TOpenMode::ReadOnly);
    if (!summary)
        return;
    for (summary->First(); !summary->Eof(); summary->Next()) {
        const double time = summary->FieldByName("LASTTIME").AsDateTime();
        if (time > 0)
            ProcessNewValue(workspace, summary->FieldByName("MS_NR").AsString(), summary->FieldByName("SS_NR").AsString(),
                            static_cast<float>(summary->FieldByName("LASTVALUE").AsFloat()), time, false, true);
    }
}
