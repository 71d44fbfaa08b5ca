#pragma once

// The scripts' registrations for events: OnJobDone under a key "KIND:NAME" and OnNewValue under a
// key of workspace (2), station (10) and sensor (4) characters, blanks matching any. An entry
// lives as long as its program. A handler is called only in the thread its program registered
// from, so a program is never run by two threads at once; a call from another thread is skipped.

#include "core/series/NewValueServices.h"

#include <QString>
#include <QStringList>
#include <vector>

class TProgramRun;

void AddJobDoneHandler(TProgramRun& program, const QString& key);
void AddNewValueHandler(TProgramRun& program, const QString& key);

// The OnJobDone keys in the order registered.
QStringList JobDoneHandlerKeys();
// Calls OnJobDone(kind, name) of the program of entry index when it declares it.
void CallJobDoneHandler(int index, const QString& kind, const QString& name);

// The OnNewValue registrations as the new-value road asks for them.
std::vector<TNewValueRegistration> NewValueRegistrations();
// Fills INewValueScriptService (on) or empties it.
void RegisterNewValueHandlers(bool on);
