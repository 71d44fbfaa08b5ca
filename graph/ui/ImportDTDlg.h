#pragma once

// The start date, start time and step of a file of bare values dropped onto a graph window. A
// sensor with a storage interval steps by it and needs the start on its grid; only an aperiodic
// sensor's step can be chosen.

#include "graph/window/GraphFiles.h"

#include <QDialog>
#include <optional>

class QDateEdit;
class QLabel;
class QTimeEdit;

class TImportDTDlg : public QDialog {
public:
    TImportDTDlg(QWidget* parent, const QString& fileName, int intervalTenths, double today);

    // "OK": closes with OK when the start fits the sensor, else says why (text 427) and puts the
    // focus on the start time.
    void OKBtnClick();
    // The times chosen; set once OK closed the dialog.
    std::optional<TValuesOnlyTimes> Times() const { return times; }

private:
    int intervalTenths;
    std::optional<TValuesOnlyTimes> times;
    QDateEdit* dateEdit;
    QTimeEdit* startTimeEdit;
    QTimeEdit* stepTimeEdit;
    QLabel* stepLabel;
};
