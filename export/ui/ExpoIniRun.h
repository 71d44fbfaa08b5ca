#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Runs an EXPO.INI section in the user-interface thread as its user sees it, whether the batch
// export dialog or a job started it: the sensor in work in the main window's status bar, what went
// wrong in a "Log" window, a beep at the end. Returns the log's lines.
QStringList RunExpoIniSectionShown(QWidget* owner, const QString& workspacePath, int section, double start,
                                   double end);
