#include "graph/ui/GraphExportMenu.h"

#include "core/base/LangTexts.h"

#include <QAction>
#include <QMenu>

void AddGraphExportMenu(QMenu& extras, std::function<TGraphExportContext()> context)
{
    QMenu* menu = extras.addMenu(LangText(180));
    menu->setObjectName(QStringLiteral("ExtrasExportMenuItem"));
    for (const TGraphExportItem& item : GraphExportItems()) {
        QAction* action = menu->addAction(QString::fromUtf8(item.Caption));
        action->setObjectName(QString::fromLatin1(item.Name));
        QObject::connect(action, &QAction::triggered, menu, [code = item.Code, context] {
            if (IGraphExportService* service = GraphExportService::Get())
                service->Export(code, context());
        });
    }
    QObject::connect(&extras, &QMenu::aboutToShow, menu, [menu] {
        const IGraphExportService* service = GraphExportService::Get();
        const std::vector<TGraphExportItem>& items = GraphExportItems();
        const QList<QAction*> actions = menu->actions();
        for (qsizetype i = 0; i < actions.size() && i < qsizetype(items.size()); ++i)
            actions[i]->setEnabled(service && service->Available(items[size_t(i)].Code));
    });
}
