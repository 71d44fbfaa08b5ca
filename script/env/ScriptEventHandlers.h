#pragma once

// The scripts' registrations for events: OnJobDone under a key "KIND:NAME", OnNewValue under a
// key of workspace (2), station (10) and sensor (4) characters, blanks matching any, and the
// events of a window a program was attached to. An entry
// lives as long as its program. A handler is called only in the thread its program registered
// from, so a program is never run by two threads at once; a call from another thread is skipped.

#include "core/series/NewValueServices.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TProgramRun;
class TVariant;

void AddJobDoneHandler(TProgramRun& program, const QString& key);
void AddNewValueHandler(TProgramRun& program, const QString& key);

// A program that hears a window's events (a graph plug-in left running); the number names it.
std::uint64_t AddWindowEventProgram(TProgramRun& program);
// Calls function of that program when it is still there and declares it, then lets its context
// close the script windows marked for closing.
void CallWindowEvent(std::uint64_t program, const QString& function, const std::vector<TVariant>& args);

// The OnJobDone keys in the order registered.
QStringList JobDoneHandlerKeys();
// Calls OnJobDone(kind, name) of the program of entry index when it declares it.
void CallJobDoneHandler(int index, const QString& kind, const QString& name);

// The OnNewValue registrations as the new-value road asks for them.
std::vector<TNewValueRegistration> NewValueRegistrations();
// Fills INewValueScriptService (on) or empties it.
void RegisterNewValueHandlers(bool on);
