#pragma once

// The job manager: every job the scheduler holds, timed jobs in one list (sorted by their next
// run) and alarm and event-triggered jobs in the other, with break, kill, trigger, configuration,
// details and protocol. It watches the scheduler and each job and updates their rows in the
// user-interface thread. The job list and configuration windows are asked for through signals.

#include "automation/jobs/JobScheduler.h"
#include "core/ui/FormTranslation.h"

#include <QMainWindow>
#include <QTimer>
#include <unordered_map>

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TJobManagerForm : public QMainWindow, public IJobListView, public IJobView, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TJobManagerForm(TJobScheduler& scheduler, QWidget* parent = nullptr);
    ~TJobManagerForm() override;

    void AddJobItem(TJob& job);
    void ClearJobLists();
    void FillJobLists();
    // The job of the selected row of one list, or null.
    TJob* SelectedJob(bool eventList) const;

    void JobAdded(TJob& job) override { AddJobItem(job); }
    void JobsRebuilt() override;
    void JobChanged(TJob& job) override;
    void JobFreed(TJob& job) override;
    void ApplyLanguage() override;

signals:
    void JobListRequested(int kind);
    void ConfigurationRequested(int kind, int jobIndex, bool editMode);

private:
    struct TListPanel {
        bool EventList = false;
        QTreeWidget* List = nullptr;
        QPushButton* Break = nullptr;
        QPushButton* Configuration = nullptr;
        QPushButton* Details = nullptr;
        QPushButton* Protocol = nullptr;
        QPushButton* Kill = nullptr;
    };

    QWidget* buildPanel(TListPanel& panel, const char* listName, const char* const buttonNames[5]);
    void buildMenu();
    void showRow(TJob& job, QTreeWidgetItem& row);
    void refreshRows();
    void showButtons(const TListPanel& panel);
    TListPanel& panelOf(const TJob& job);
    void configure(TJob& job);
    void showDetails(TJob& job);
    void showProtocol(const TJob& job);
    void showTime();

    TJobScheduler& scheduler;
    TListPanel timedPanel;
    TListPanel eventPanel;
    QPushButton* triggerButton;
    QLabel* timeLabel;
    QMenu* fileMenu;
    QTimer clock;
    std::unordered_map<const TJob*, QTreeWidgetItem*> rows;
};
