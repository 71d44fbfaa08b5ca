#pragma once

// The alarm trigger groups A to E: the table KAlmAZAC in the program data folder assigns
// automatic-polling configurations (by name) to the groups whose limit cycle an alarm call
// triggers. A configuration may be in several groups.

#include "core/base/DateHelpers.h"

#include <QStringList>
#include <array>

constexpr int TriggerGroupCount = 5;
using TTriggerGroups = std::array<QStringList, TriggerGroupCount>;  // index 0 is group A

QString TriggerGroupTableName();
bool TriggerGroupTableExists();
// The five lists; the table is created when missing. Rows of other group numbers are skipped.
TTriggerGroups LoadTriggerGroups();
// Replaces the table's content with the lists A to E in one transaction.
void SaveTriggerGroups(const TTriggerGroups& groups);
// Adds the name to group (0-4) and saves; false (nothing saved) when the group holds it already.
bool AddToTriggerGroup(TTriggerGroups& groups, int group, const QString& name);
// Deletes the row of group (0-4) with the name (case-insensitive) and reloads the lists.
void RemoveFromTriggerGroup(TTriggerGroups& groups, int group, const QString& name);

// The names of the polling configurations in the groups whose bit (1 A, 2 B, 4 C, 8 D, 16 E) is
// set; empty when no bit is set or the table is missing.
QStringList TriggeredPollingConfigs(int groupBits);

// Marks polling configuration n as limit-triggered in its header row and returns its next
// limit-cycle time after now.
TDateTime MarkAzaLimitTriggered(int number, TDateTime now);
