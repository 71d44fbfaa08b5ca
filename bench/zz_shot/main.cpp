/*
 * Opens a graph window on sensors of an example workspace for viewing by hand. The first argument
 * selects the workspace folder, the second the sensors, and the optional third and fourth a tab
 * index and a value-group button.
 */
#include "core/base/ProgramState.h"
#include "core/base/DateHelpers.h"
#include "graph/ui/GraphForm.h"
#include "shell/ExampleWorkspace.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include <QApplication>
#include <QTabBar>
#include <QRadioButton>
#include <QCheckBox>
#include <cstdio>
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    RegisterPeriodStatisticService();
    WorkspacePaths[1] = ExampleWorkspaceFolder(argv[1]);
    const QString mode = argv[2];
    QString error;
    // Only "rain" starts with sensor 0010; "multi" starts with 0001 like other modes, then adds
    // two more.
    auto g = OpenGraphSensor(1, "0000001002", mode == "rain" ? "0010" : "0001", true, error);
    if (!g) { std::printf("%s\n", qPrintable(error)); return 1; }
    auto* form = new TGraphForm(std::move(g));
    if (mode == "multi") {
        form->AddSensor(OpenGraphSensor(1, "0000001002", "0002", true, error));
        form->AddSensor(OpenGraphSensor(1, "0000001001", "0001", true, error));
    }
    form->show();
    if (argc > 3) form->findChild<QTabBar*>("PageControl1")->setCurrentIndex(atoi(argv[3]));
    // click() also emits clicked(), which setChecked() would not.
    if (argc > 4) form->findChild<QRadioButton*>(QString("ValueGroupItem") + argv[4])->click();
    form->findChild<QCheckBox*>("MittelCheck")->setChecked(true);
    form->findChild<QCheckBox*>("ExtremaCheck")->setChecked(true);
    return app.exec();
}
