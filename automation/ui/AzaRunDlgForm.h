#pragma once

// The run window of a polling job ("Auto./Cyclic reading"): the run's status and limit status,
// the next call, and the station, sensor and value kind being read.

#include "automation/ui/CommRunWindow.h"

class TKAZRunDlgForm : public TCommRunWindow {
    Q_OBJECT
public:
    TKAZRunDlgForm(TJob& job, std::shared_ptr<const TRunTextsFeed> texts, QWidget* parent = nullptr);

    void ShowRunTexts(const TKomRuntimeText& texts) override;

private:
    QLabel* status;
    QLabel* limitStatus;
    QLabel* nextCallTime;
    QLabel* station;
    QLabel* sensor;
    QLabel* valueKind;
};
