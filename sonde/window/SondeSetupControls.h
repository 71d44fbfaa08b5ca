#pragma once

// The controls the sonde window builds from the sonde's own description of a variable or
// calibration value (its option text, format letters, name, unit and value), and the value an
// entry in such a control stands for.

#include "core/base/DateHelpers.h"

#include <QByteArray>
#include <QStringList>
#include <functional>

enum class TSetupControlKind { None, CheckBox, Edit, DateTime, List };

struct TSetupControl {
    TSetupControlKind Kind = TSetupControlKind::None;
    QString Caption;      // check box, the edit's group box, the list's label
    QString Text;         // the edit's value
    QString Explanation;  // the edit's translated option text
    QStringList Lines;    // the list's entries
    int Selected = -1;    // the list entry of the value, -1 when none
    bool Checked = false;
    TDateTime Time = 0;   // the pickers' date and time
};

using TSondeTextTranslator = std::function<QString(const QString&)>;

// The control for one value. An option text "Rate (1:Slow 2:Medium 3:Fast)" is an inline list;
// one line with "(", "ON" and "OFF" and a "U" format a check box; a "U" or "F" format an edit; a
// "T" format date and time pickers; two lines or more a list.
TSetupControl DescribeSetupControl(const QString& options, const QString& format, const QString& name, const QString& unit,
                                   const QByteArray& value, const TSondeTextTranslator& translate);

// The value (16 bytes) an entry stands for: an edit's trimmed text encoded with the format, a
// list entry by its first character, a check box as 1 or 0 in the first byte of the old value;
// pickers and unknown kinds keep the old value. Raises EConvertError for an unreadable text.
QByteArray SetupEntryValue(TSetupControlKind kind, const QString& format, const QByteArray& old, const QString& text,
                           bool checked);

// The number of a parameter's picture "Images/QV<number>_c.bmp": its handle, or the handle whose
// picture a group of related parameters shares.
int SondePictureNumber(int handle);

// A sensor's setup value as its edit shows it: up to six decimals, in exponent form ("5E-4") when
// it is not 0 and below 0.001 or above 1000 in size.
QString SensorValueText(float value);
