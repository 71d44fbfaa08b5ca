#pragma once

// The status window of one running export job: its name, its latest status text, and Break.
// It follows the job as one of its views and frees itself when closed or when the job goes.

#include "automation/jobs/Job.h"
#include "core/ui/FormTranslation.h"

#include <QWidget>

class QLabel;

class TJobStatusForm : public QWidget, public IJobView, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TJobStatusForm(TJob& job, QWidget* parent = nullptr);
    ~TJobStatusForm() override;

    void JobChanged(TJob& job) override;
    void JobFreed(TJob& job) override;
    void ApplyLanguage() override;

private:
    void showJob();

    TJob* job;
    QLabel* jobNameLabel;
    QLabel* messageLabel;
    QLabel* stateLabel;
};
