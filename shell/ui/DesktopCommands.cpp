/*
 * Runs the desktop command server together with the topic that executes its macros, both held in
 * one object that lives from a successful start until StopDesktopCommands. A received macro goes
 * through MacroHandler to the topic, whose callbacks find, select or evaluate nodes of the main
 * window's tree. The topic's item is then handed back to the server.
 */
#include "shell/ui/DesktopCommands.h"

#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "platform/ipc/IpcServer.h"
#include "shell/command/SelectTopic.h"
#include "shell/ui/StationTreePanel.h"
#include "shell/ui/Vantor3Form.h"

#include <memory>

namespace {

struct TDesktopCommands {
    TIpcServer Server;
    TSelectTopic Topic;
};

std::unique_ptr<TDesktopCommands> Commands;

void JoinToMainWindow(TSelectTopic& topic)
{
    topic.FindStation = [](int workspace, const QString& station) -> TTreeNode* {
        TStationTree* tree = MainStationTree();
        return tree ? FindStationNode(*tree, workspace, station) : nullptr;
    };
    topic.Select = [](TTreeNode* node) {
        if (Vantor3Form)
            Vantor3Form->StationTreePanel().View()->SelectNode(node);
    };
    topic.Evaluate = [](TTreeNode* node) {
        const TSensor* sensor = node->DataAs<TSensor>();
        if (!sensor)
            return;
        TShellWindowRequest request;
        request.Workspace = 1;
        request.Node = node;
        // A sensor without a station still opens the window, with an empty station number.
        request.Station = sensor->Station ? sensor->Station->Number : QString();
        request.Sensor = sensor->Number;
        OpenShellWindow(TShellWindow::EvaluateSensor, request);
    };
}

}  // namespace

bool StartDesktopCommands()
{
    Commands = std::make_unique<TDesktopCommands>();
    JoinToMainWindow(Commands->Topic);
    TDesktopCommands* commands = Commands.get();
    // The raw pointer stays valid because the handler is a member of the very object it points to.
    // Handler and callbacks are set before Start, so the first macro already finds them.
    commands->Server.MacroHandler = [commands](const QStringList& lines) {
        commands->Topic.ExecuteMacro(lines);
        commands->Server.SetServerItem(commands->Topic.ServerItem());
    };
    QString error;
    if (commands->Server.Start(error))
        return true;
    LogProgramLine(QStringLiteral("Desktop commands not available: ") + error);
    Commands.reset();
    return false;
}

void StopDesktopCommands()
{
    Commands.reset();
}
