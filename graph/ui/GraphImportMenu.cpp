/*
 * Builds the import submenu and carries a chosen file to the registered import service. Each item
 * holds a function that names its road; a click asks for the file, then calls that function and
 * the target function, and hands the service's result to the caller's callback. The file question
 * goes through one replaceable chooser shared by the whole program. ChooseFileToImport does the
 * checks before it, so other import commands can use it as well.
 */
#include "graph/ui/GraphImportMenu.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/ui/FormTranslation.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

namespace {

// A local static, created on first use, so it is ready however early SetImportFileChooser is
// called.
TImportFileChooser& Chooser()
{
    static TImportFileChooser chooser;
    return chooser;
}

QString ChooseImportFile(QWidget* parent)
{
    // An empty chooser means Qt's own open dialog.
    return Chooser() ? Chooser()(parent) : QFileDialog::getOpenFileName(parent);
}

// A text file has date or time columns as the text import options say.
TDroppedFileRoad TextRoad()
{
    return ProgramOptions.ImportWith_Date || ProgramOptions.ImportWith_Time ? TDroppedFileRoad::Text
                                                                              : TDroppedFileRoad::TextValuesOnly;
}

} // namespace

// The service and the import right are checked before the dialog opens. In those two cases file
// stays untouched; after a cancelled dialog it is empty.
IGraphFileImportService* ChooseFileToImport(QWidget* parent, QString& file)
{
    IGraphFileImportService* importer = TService<IGraphFileImportService>::Get();
    if (!importer)
        return nullptr;
    if (!importer->ImportAllowed()) {
        ShowMessage(LangText(629));
        return nullptr;
    }
    file = ChooseImportFile(parent);
    return file.isEmpty() ? nullptr : importer;
}

// The swap returns the previous chooser, so a caller can put it back later; passing an empty one
// brings back the normal dialog.
TImportFileChooser SetImportFileChooser(TImportFileChooser chooser)
{
    std::swap(Chooser(), chooser);
    return chooser;
}

void AddGraphImportMenu(QMenu& extras, QWidget* parent, std::function<TGraphImportTarget()> target,
                        std::function<void(const std::optional<TImportedDays>& stored)> imported)
{
    QMenu* menu = extras.addMenu(LangMenuText(179));
    menu->setObjectName(QStringLiteral("ExtrasImportMenuItem"));
    // The menu and its action share the name, so a search by name finds either one by its type.
    menu->menuAction()->setObjectName(menu->objectName());
    SetTag(menu, 179);
    auto add = [&](QMenu* into, const char* name, const QString& caption, std::function<TDroppedFileRoad()> road) {
        QAction* action = into->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        // The callbacks are copied into the handler because this function's parameters are gone
        // when the item is clicked. With menu as the context, the connection ends with the menu.
        QObject::connect(action, &QAction::triggered, menu, [parent, target, imported, road] {
            QString file;
            if (IGraphFileImportService* importer = ChooseFileToImport(parent, file)) {
                // Target and road are asked for only after the file is chosen, so they reflect the
                // state at that moment. The callback also runs when the service returns no days.
                imported(importer->ImportDroppedFile(target(), file, road()));
            }
        });
        return action;
    };
    // Captions in the interface's language carry their text number; format names stand as they are.
    auto addText = [&](QMenu* into, const char* name, int textId, std::function<TDroppedFileRoad()> road) {
        SetTag(add(into, name, LangMenuText(textId), std::move(road)), textId);
    };
    // Wraps a constant road as a function, the form that add expects.
    auto fixed = [](TDroppedFileRoad road) { return [road] { return road; }; };
    // TextRoad is passed as a function, not called here, so a later change of the text import
    // options takes effect without rebuilding the menu.
    addText(menu, "ImportTextdateiMenuItem", 9858, TextRoad);
    add(menu, "ImportUVF1MenuItem", QStringLiteral("&UVF"), fixed(TDroppedFileRoad::Uvf));
    add(menu, "GW1KlartextImportMenuItem", QStringLiteral("GW-1 Klartext"), fixed(TDroppedFileRoad::Gw1Text));
    addText(menu, "ImportRawdataMenuItem", 365, fixed(TDroppedFileRoad::RawFile));
    QMenu* deltair = menu->addMenu(QStringLiteral("Deltair"));
    deltair->setObjectName(QStringLiteral("Deltair1"));
    addText(deltair, "DeltairLevel", 5163, fixed(TDroppedFileRoad::DeltairLevel));
    addText(deltair, "DeltairTemperatur", 9861, fixed(TDroppedFileRoad::DeltairTemperature));
}
