#pragma once

#include <QString>
#include <functional>

// Warnings and errors show their own icon. They go through a sink of their own, and without one
// to the message sink of MessageService.h, as a plain message.
enum class TMessageIcon { Information, Warning, Error };
// caption: the box's caption where its owner fixes one; empty gives the program's title.
void ShowWithIcon(TMessageIcon icon, const QString& text, const QString& caption = {});
void ShowWarning(const QString& text);
void ShowError(const QString& text, const QString& caption = {});
using TMessageIconSink = std::function<void(TMessageIcon icon, const QString& text, const QString& caption)>;
// Installs a sink and returns the one it replaces.
TMessageIconSink SetMessageIconSink(TMessageIconSink sink);
