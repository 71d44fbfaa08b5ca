#include "graph/ui/GraphDateField.h"

#include <cmath>

TGraphDateField::TGraphDateField(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, &TGraphDateField::TakeTypedText);
}

void TGraphDateField::SetDate(TDateTime day)
{
    date = std::floor(day);
    setText(DisplayDateText(date));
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
