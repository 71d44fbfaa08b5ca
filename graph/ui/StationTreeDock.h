#pragma once

// The main window's station tree lent to a graph window (its "Tree" button): the tree moves into
// the window's side and back to its place in the main window, at the latest when the window
// closes, so the tree is never destroyed with a graph window.

class QBoxLayout;
class QWidget;

namespace StationTreeDock {

// Back to the main window when host holds the tree; otherwise into host's layout (first place).
// Nothing happens without a main window tree.
void Toggle(QWidget& host, QBoxLayout& layout);
// Back to the main window when host holds the tree.
void Release(QWidget& host);
bool HeldBy(const QWidget& host);

} // namespace StationTreeDock
