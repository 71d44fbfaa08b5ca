#pragma once

// The day information window of a graph window: the header of one stored day block of the
// active sensor (flags, counts, interval, mean, sum, extremes), with the momentary extremes and
// two block flags corrected and written back into the block's header.

#include "graph/window/DayHeader.h"

#include <QTime>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimeEdit;
class TGraphForm;
struct TGraphSensor;

class TDayInfoForm : public QWidget {
public:
    // A window of the graph window (it closes with it); it frees itself when closed.
    explicit TDayInfoForm(TGraphForm& form);

    // Fills the window with the day of the stamp t (midnight belongs to the day before); false,
    // after the message "Tag nicht vorhanden!", when the day has no block (the caller drops the
    // window then).
    bool ShowDay(double t);
    bool Modified() const { return modified; }
    // Writes the corrected header; false (after a message) when nothing was written.
    bool Save();

private:
    TGraphForm& form;
    double day = 0;
    std::int64_t offset = 0;
    TDayHeaderBytes readBytes{};
    bool modified = false;
    bool filling = false;
    QString shownMomMin, shownMomMax;
    QTime shownMomMinTime, shownMomMaxTime;

    QLabel* valuesLabel = nullptr;
    QLabel* meanLabel = nullptr;
    QLabel* totalLabel = nullptr;
    QLabel* flagsLabel = nullptr;
    QLabel* intervalLabel = nullptr;
    QLabel* minimumLabel = nullptr;
    QLabel* maximumLabel = nullptr;
    QCheckBox* momsValidCheckBox = nullptr;
    QLineEdit* momMinEdit = nullptr;
    QLineEdit* momMaxEdit = nullptr;
    QTimeEdit* momMinPicker = nullptr;
    QTimeEdit* momMaxPicker = nullptr;
    QCheckBox* virtualCheckBox = nullptr;

    TGraphSensor& Sensor() const;
    QString FormatValue(double value) const;
    void BuildControls();
    void ShowPopup(QPoint global);
    void contextMenuEvent(QContextMenuEvent* event) override;
};
