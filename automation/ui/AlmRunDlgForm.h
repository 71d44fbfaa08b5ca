#pragma once

// The window of an alarm job ("Alarm processing"): the run's status, the time of the last alarm
// and the station and sensor of the last alarm record.

#include "automation/ui/CommRunWindow.h"

class TKAlmRunDlgForm : public TCommRunWindow {
    Q_OBJECT
public:
    TKAlmRunDlgForm(TJob& job, std::shared_ptr<const TRunTextsFeed> texts, QWidget* parent = nullptr);

    void ShowRunTexts(const TKomRuntimeText& texts) override;

private:
    QLabel* status;
    QLabel* lastCallTime;
    QLabel* station;
    QLabel* sensor;
};
