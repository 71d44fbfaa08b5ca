#pragma once

// The information replication window: sensors dropped from the station tree (or the whole
// workspace), a time range and a mirrored destination workspace; Start copies the entries of the
// range while Abbrechen may stop the run before the next sensor.

#include "core/ui/ProgramEnd.h"
#include <QWidget>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;
class TTreeNode;

class TReplicateInfoForm : public QWidget, public IWindowCloseQuery {
public:
    // The workspace is the source; destination and start come from the last run.
    TReplicateInfoForm(QWidget* owner, int workspace);

    // Asks for the destination folder; empty cancels. Replaceable for tests.
    std::function<QString()> AskFolder;

    // A sensor node of the source lists the sensor, a station node all its sensors (each once);
    // a node of another workspace makes that workspace the destination. False for anything else.
    bool TakeDroppedNode(const TTreeNode* node);
    void RemoveSelectedSensor();
    QStringList SensorIds() const;
    void StartClick();
    void CancelClick() { cancelled = true; }
    bool Running() const { return running; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static const TTreeNode* DraggedNode(const QDropEvent* event);
    void SetRunning(bool value);

    int workspace;
    QString sourceFolder;
    bool cancelled = false;
    bool running = false;
    QListWidget* sensorList;
    QCheckBox* wholeWorkspace;
    QDateEdit* startDate;
    QTimeEdit* startTime;
    QDateEdit* endDate;
    QTimeEdit* endTime;
    QLineEdit* destinationEdit;
    QLabel* statusLabel;
    QPushButton* startButton;
    QPushButton* cancelButton;
};

void RegisterReplicateInfoForm();
