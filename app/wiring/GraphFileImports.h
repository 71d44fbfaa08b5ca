#pragma once

// The graph window's import of dropped files, where the import engine, the raw-data transfer and
// the user's import right meet: registered at start-up in the graph window's import slot.

#include "graph/window/GraphFiles.h"

#include <functional>
#include <optional>

class QWidget;

// Asks the start and step of a file of bare values (the window's dialog); tests replace it.
using TValuesOnlyQuestion = std::function<std::optional<TValuesOnlyTimes>(const QString& fileName, int intervalTenths)>;
TValuesOnlyQuestion SetValuesOnlyQuestion(TValuesOnlyQuestion question);

void RegisterGraphFileImports(bool registering);
