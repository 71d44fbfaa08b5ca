#pragma once

// The window that writes the single values a graph shows into the binary minute file of a
// tide-analysis program. German texts only, as the program it feeds.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSensorData;

// What the graph window hands over: its sensor, its period and its cursor.
struct TTideExportSource {
    QString RegionNumber;
    QString RegionName;
    QString StationNumber;
    QString StationName;
    QString SensorNumber;
    QString SensorName;
    double Start = 0;
    double End = 0;
    bool SingleValues = true;
    TSensorData* Cursor = nullptr;
};

class TExportUnitForm : public QDialog {
public:
    explicit TExportUnitForm(QWidget* owner = nullptr);

    // Fills the labels and the default target below homeFolder and shows the window; a graph
    // that does not show single values is refused with a message (false).
    bool ShowFor(const TTideExportSource& source, const QString& homeFolder);
    // Writes the file (an existing one only when the user agrees) and closes the window.
    void StartClick();

private:
    TTideExportSource source;
    QLabel* regionLabel;
    QLabel* stationLabel;
    QLabel* sensorLabel;
    QLabel* periodLabel;
    QLineEdit* targetEdit;
    QCheckBox* hundredBox;
    QPushButton* startButton;
    QPushButton* cancelButton;
};
