#pragma once

// The message tables (queue, address book, groups and their member tables) live in the shared
// message folder and are opened in the shared session.

#include <QString>
#include <memory>

class TTable;

// Opens one of them; null when it cannot be opened (reported when showMessages is set).
std::unique_ptr<TTable> OpenMessageTable(const QString& folder, const QString& name, bool showMessages,
                                         bool exclusive = false);
