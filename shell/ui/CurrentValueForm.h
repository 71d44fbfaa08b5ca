#pragma once

// The current values of a station, opened by a click on its map symbol: one line per sensor with
// its name and newest value and time, coloured by the sensor's alarm level. A click on a name
// opens that sensor's graph. The lines are fixed when the window is built; their texts and colours
// follow new values. The window closes itself when its station leaves the station tree.

#include <QMap>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class TMS;
class TSensor;
class TTreeNode;

class TCurrentValueForm : public QWidget {
    Q_OBJECT
public:
    explicit TCurrentValueForm(QWidget* parent = nullptr);
    ~TCurrentValueForm() override;

    void ShowStation(TTreeNode* stationNode);
    void RefreshSensorValue(const QString& sensorNumber);

private:
    void PanelClick(const QString& sensorNumber);
    void WatchTree();
    TTreeNode* SensorNode(const QString& upperNumber) const;

    TTreeNode* stationNode = nullptr;
    std::weak_ptr<TMS> station;
    QString stationNumber;
    int workspace = 0;
    QMap<QString, QLabel*> namePanels;  // by upper-cased sensor number
    QMap<QString, QLabel*> valuePanels;
};

// Makes a click on a station symbol open its current values, and new values refresh them.
void RegisterCurrentValueForm();
// The new-value road's refresh of an open window (any other object is left alone).
void RefreshCurrentValueWindow(QObject* window, const TSensor& sensor);
