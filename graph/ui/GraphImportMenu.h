#pragma once

// The Import submenu of the graph window's Extras menu: a file chosen in the open dialog goes
// into the window's sensor through the registered import service, by the road of its item.

#include "graph/window/GraphFiles.h"

#include <functional>

class QMenu;
class QWidget;

// The open dialog of the Import items; tests replace it. Empty when cancelled.
using TImportFileChooser = std::function<QString(QWidget* parent)>;
TImportFileChooser SetImportFileChooser(TImportFileChooser chooser);
// The registered import service and the file chosen in the open dialog; none without a service,
// without the user's import right (after text 629) or when the dialog was cancelled.
IGraphFileImportService* ChooseFileToImport(QWidget* parent, QString& file);

// Adds the submenu "ExtrasImportMenuItem" to extras (the plug-in menu of import scripts holds the
// plain name); the window enables it and shows its German formats by ExtrasMenuStates. imported
// runs after a file went to the service, with the days it stored.
void AddGraphImportMenu(QMenu& extras, QWidget* parent, std::function<TGraphImportTarget()> target,
                        std::function<void(const std::optional<TImportedDays>& stored)> imported);
