/*
 * Searches a node's direct children by number and a text for refused characters.
 */
#include "shell/dialogs/DialogHelpers.h"

#include "core/stations/StationTree.h"

TTreeNode* ChildNumbered(TTreeNode* parent, const QString& number)
{
    // A null parent ends the loop at once, so calls can be nested without a check between them.
    for (int i = 0; parent && i < parent->Count(); ++i)
        if (parent->Item(i)->Data() && parent->Item(i)->Data()->Number == number)
            return parent->Item(i);
    return nullptr;
}

QString LastRefusedChar(const QString& text, const std::function<bool(QChar)>& allowed)
{
    QString found;
    for (QChar c : text)
        if (!allowed(c))
            found = c;
    return found;
}
