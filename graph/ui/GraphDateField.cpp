#include "graph/ui/GraphDateField.h"

#include <cmath>

TGraphDateField::TGraphDateField(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, &TGraphDateField::TakeTypedText);
}

void TGraphDateField::SetDate(TDateTime day)
{
    date = std::floor(day);
    // A live window shows its period again on every reading: an unchanged text stays as it is.
    const QString shown = DisplayDateText(date);
    if (text() != shown)
        setText(shown);
}

void TGraphDateField::TakeTypedText()
{
    TDateTime typed = 0;
    try {
        if (!TryStrToDateSystem(text(), typed))
            typed = date;
    } catch (const EConvertError&) {
        typed = date; // an impossible day such as 31 February
    }
    SetDate(typed);
}
