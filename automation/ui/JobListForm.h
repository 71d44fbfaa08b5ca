#pragma once

// The stored jobs of one job table (script, export or batch): new, edit, delete, and start in
// the scheduler. Entries drag onto a configuration window's trigger list. The windows that
// New, Edit and Start open are asked for through signals; the job windows' opener wires them.

#include "automation/jobadmin/StoredJobs.h"
#include "core/ui/FormTranslation.h"

#include <QWidget>

class TJobDragList;
class TJobScheduler;

class TJobListForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    TJobListForm(int kind, TJobScheduler& scheduler, QWidget* parent = nullptr);

    int Kind() const { return kind; }
    // Refills the list from the kind's table.
    void FillList();
    void ApplyLanguage() override;

    void StartSelected();
    void DeleteSelected();

signals:
    void ConfigurationRequested(int kind, int jobIndex, bool editMode);
    void ManagerRequested();

private:
    const TStoredJob* selected() const;

    int kind;
    TJobScheduler& scheduler;
    QList<TStoredJob> jobs;
    TJobDragList* list;
};
