/*
 * Builds the export submenu once and connects it so that its state is worked out anew each time
 * the parent menu opens. Building creates one action per entry of the export item table. On
 * opening, a fresh context and the registered service decide which entries are visible and which
 * are enabled. A click asks for the service and the context again, so an export gets what is shown
 * at that moment, and nothing runs when no service is registered.
 */
#include "graph/ui/GraphExportMenu.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationRecords.h"
#include "core/ui/FormTranslation.h"

#include <QAction>
#include <QMenu>
#include <QProcess>

namespace {

// HZB-DAF is a submenu: the export and the configuration program of its target table.
QAction* AddHzbMenu(QMenu& menu, QAction* exportItem, const std::function<TGraphExportContext()>& context)
{
    QMenu* hzb = menu.addMenu(QStringLiteral("HZB-DAF"));
    hzb->setObjectName(QStringLiteral("HZDBExportMenu"));
    hzb->menuAction()->setObjectName(QStringLiteral("HZDBExportMenu"));
    exportItem->setText(QStringLiteral("Exportieren"));
    hzb->addAction(exportItem);
    QAction* config = hzb->addAction(QStringLiteral("Konfigurieren"));
    config->setObjectName(QStringLiteral("HZDBConfigMenuItem"));
    QObject::connect(config, &QAction::triggered, hzb, [context] {
        const TGraphExportContext shown = context();
        // Looked up at the click, so a program that has gone since the submenu opened starts
        // nothing.
        const QString program = HzbConfigProgram();
        if (!program.isEmpty())
            QProcess::startDetached(
                program, HzbConfigArguments(WorkspaceFolder(shown.Workspace), shown.Station, shown.Sensor));
    });
    QObject::connect(hzb, &QMenu::aboutToShow, config, [config] { config->setEnabled(!HzbConfigProgram().isEmpty()); });
    // The caller hides the submenu through this action; hiding only the export action would leave
    // the submenu with its configuration entry.
    return hzb->menuAction();
}

} // namespace

void AddGraphExportMenu(QMenu& extras, std::function<TGraphExportContext()> context)
{
    QMenu* menu = extras.addMenu(LangMenuText(180));
    menu->setObjectName(QStringLiteral("ExtrasExportMenuItem"));
    SetTag(menu, 180);
    // Each item with the action that shows it (a submenu's for HZB-DAF) and the one that runs it.
    struct TShownItem {
        TGraphExportItem Item;
        QAction* Shown;
        QAction* Run;
    };
    // Shared with the handler below, which still needs the list after this function has returned.
    auto items = std::make_shared<std::vector<TShownItem>>();
    for (const TGraphExportItem& item : GraphExportItems()) {
        // A text id of 0 means the item has no translated text and shows its fixed caption.
        QAction* action = new QAction(item.TextId ? LangMenuText(item.TextId) : QString::fromUtf8(item.Caption), menu);
        action->setObjectName(QString::fromLatin1(item.Name));
        SetTag(action, item.TextId);
        QObject::connect(action, &QAction::triggered, menu, [code = item.Code, context] {
            if (IGraphExportService* service = GraphExportService::Get())
                service->Export(code, context());
        });
        QAction* shown = action;
        if (item.Code == gxHzbDaf)
            shown = AddHzbMenu(*menu, action, context);
        else
            menu->addAction(action);
        items->push_back({item, shown, action});
    }
    QObject::connect(&extras, &QMenu::aboutToShow, menu, [items, context] {
        const IGraphExportService* service = GraphExportService::Get();
        const TGraphExportContext shown = context();
        TGraphExportMenuInput in;
        in.LanguageOffset = LanguageOffset();
        // Without sensor parameters the curve counts as no status sensor.
        in.StatusSensor = shown.Params && shown.Params->UsageType == 1;
        in.SensorCount = int(shown.Curves.size());
        in.OracleFolderSet = service && service->Available(gxOracleText);
        for (const TShownItem& item : *items) {
            item.Shown->setVisible(GraphExportItemShown(item.Item, in));
            // Independent of visibility: with no service registered, shown items stay in the menu
            // but are greyed.
            item.Run->setEnabled(service && service->Available(item.Item.Code));
        }
    });
}
