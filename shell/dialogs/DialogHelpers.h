#pragma once

// Small lookups the station and sensor dialogs share.

#include <QString>
#include <functional>

class TTreeNode;

// The child of parent whose object has exactly that number; null when none (or no parent).
TTreeNode* ChildNumbered(TTreeNode* parent, const QString& number);

// The last character of text that allowed refuses; empty when there is none.
QString LastRefusedChar(const QString& text, const std::function<bool(QChar)>& allowed);
