#include "graph/ui/GraphExportMenu.h"

#include "core/base/LangTexts.h"
#include "core/stations/StationRecords.h"
#include "core/ui/FormTranslation.h"

#include <QAction>
#include <QMenu>

void AddGraphExportMenu(QMenu& extras, std::function<TGraphExportContext()> context)
{
    QMenu* menu = extras.addMenu(LangMenuText(180));
    menu->setObjectName(QStringLiteral("ExtrasExportMenuItem"));
    SetTag(menu, 180);
    for (const TGraphExportItem& item : GraphExportItems()) {
        QAction* action = menu->addAction(item.TextId ? LangMenuText(item.TextId) : QString::fromUtf8(item.Caption));
        action->setObjectName(QString::fromLatin1(item.Name));
        SetTag(action, item.TextId);
        QObject::connect(action, &QAction::triggered, menu, [code = item.Code, context] {
            if (IGraphExportService* service = GraphExportService::Get())
                service->Export(code, context());
        });
    }
    QObject::connect(&extras, &QMenu::aboutToShow, menu, [menu, context] {
        const IGraphExportService* service = GraphExportService::Get();
        const TGraphExportContext shown = context();
        TGraphExportMenuInput in;
        in.LanguageOffset = LanguageOffset();
        in.StatusSensor = shown.Params && shown.Params->UsageType == 1;
        in.SensorCount = int(shown.Curves.size());
        in.OracleFolderSet = service && service->Available(gxOracleText);
        const std::vector<TGraphExportItem>& items = GraphExportItems();
        const QList<QAction*> actions = menu->actions();
        for (qsizetype i = 0; i < actions.size() && i < qsizetype(items.size()); ++i) {
            const TGraphExportItem& item = items[size_t(i)];
            actions[i]->setVisible(GraphExportItemShown(item, in));
            actions[i]->setEnabled(service && service->Available(item.Code));
        }
    });
}
