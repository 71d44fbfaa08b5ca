#pragma once

// A date field of the graph window's period panel: it shows the date with a four-digit year and
// takes a date typed as a whole ("3/1/2024", "1.3.24") in the system's field order. A text that
// is no date gives the date shown before back.

#include "core/base/DisplayDates.h"

#include <QLineEdit>

class TGraphDateField : public QLineEdit {
public:
    explicit TGraphDateField(QWidget* parent = nullptr);

    // Whole days (midnight).
    TDateTime Date() const { return date; }
    void SetDate(TDateTime day);

private:
    void TakeTypedText();

    TDateTime date = 0;
};
