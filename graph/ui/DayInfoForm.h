#pragma once

// The day information window of a graph window: the header of one stored day block of the
// active sensor (flags, counts, interval, mean, sum, extremes), with the momentary extremes and
// two block flags corrected and written back into the block's header. The day, or a range of days
// (a command shown after Ctrl+D), can be deleted from the sensor's day index; Ctrl+E writes the
// headers of all days into a text file.

#include "graph/window/DayHeader.h"

#include <QTime>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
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
    // Deletes the shown day, or the days from a first to a last asked day, from the sensor's day
    // index after one question (text 647); the graph window then reads its series anew and this
    // window closes. Nothing for a sensor that shows another's series.
    void DeleteDay();
    void DeleteMultipleDays();
    // Writes the headers of all stored days into a file the user chooses.
    void DumpDayHeaders();
    // The popup menu: save, delete and, while switched on by Ctrl+D, the range delete.
    std::unique_ptr<QMenu> CreatePopup();

    // A day asked with the date dialog under the caption text; false on Cancel (tests replace it).
    std::function<bool(int captionId, double& day)> AskDay;
    // The file of the header dump; empty on Cancel (tests replace it).
    std::function<QString()> AskDumpFile;

private:
    TGraphForm& form;
    double day = 0;
    std::int64_t offset = 0;
    TDayHeaderBytes readBytes{};
    bool modified = false;
    bool filling = false;
    bool multipleDaysShown = false;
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
    // Deletes firstDay..lastDay after the question; the graph reads its series anew.
    void DeleteDays(double firstDay, double lastDay);
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
