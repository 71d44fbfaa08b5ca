#pragma once

// Rules of the sensor dialog's parameter, status and redundancy sheets that need no widgets:
// the time windows of the redundancy comparison and its input check, the stored status options,
// the address-list entry of a stored destination, and the value format of the display sheet.

#include "core/db/WorkspaceRows.h"

#include <QString>
#include <optional>

// What the redundant-sensor sheet shows, as typed.
struct TRedundancyTexts {
    QString Partner;  // station "/" sensor, or empty
    float Diff1 = 0;
    float Diff2 = 0;
    QString Diff2Text;
    QString Window1;  // "hh:mm:ss"
    QString Window2;
};

// "hh:mm:ss" of exactly 8 characters, hours below 100, minutes and seconds below 60.
bool ValidTimeWindow(const QString& text);
// The redundancy part of the input check (texts 761, 763, 705, 764); empty when it passes.
QString RedundancyProblem(const TRedundancyTexts& texts);

// StatusOptions: 1 when read with the sensor status, plus 2 when "not ready" marks values.
int StatusOptionsOf(bool readWithStatus, bool markNotForStatistics);

// The index of the entry whose object is the destination id; -1 when the id is not above 0 or
// no entry has it.
int DestinationIndex(const TObjectItemList& addresses, int destination);
// The destination of an entry: its object when above 0, else 0 (header lines and no choice).
int DestinationOfEntry(const TObjectItemList& addresses, int index);
// The name shown for a destination id: its entry's text without the list's indent; empty when the
// id is not above 0 or no entry has it.
QString DestinationName(const TObjectItemList& addresses, int destination);
// The destination a typed or picked name stands for: 0 for an empty text, else the id of the entry
// of that name (indent and surrounding blanks aside); none when no entry with an id has it.
std::optional<int> DestinationNamed(const TObjectItemList& addresses, const QString& name);

// The alarm level whose colour marks a row of a limits grid: level 1 at the highest upper and
// at the lowest lower limit (the grids list each side highest first).
int AlarmLevelOfRow(bool upper, int row, int sideCount);

// A stored single in the form "0." followed by as many "#" as decimals (at most 11): its shortest
// decimal with up to that many decimals, trailing zeros dropped (SingleToText).
QString FormatSensorValue(float value, int decimals);

class TTreeNode;
// Whether a dragged node may become a source or the redundant partner of the dialog's sensor: a
// sensor node of the dialog's workspace other than the sensor itself (station and own number).
bool DraggedSensorAccepted(const TTreeNode* node, int workspace, const QString& station, const QString& ownNumber);
// The label text of a dragged sensor node: its station, "/", its number.
QString DraggedSensorLabel(const TTreeNode* node);
