#pragma once

// What the run windows of polling and alarm jobs share: the job's name, rows of captioned value
// labels, the protocol button and the status bar. A window follows its run's texts from the
// user-interface thread by a short timer, so the worker never reaches it; closing it unlinks it
// from its job, and the job closes it when it no longer has a run to show.

#include "automation/jobs/Job.h"
#include "comm/records/RunTextsFeed.h"
#include "core/ui/FormTranslation.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;
class QStatusBar;

class TCommRunWindow : public QWidget, public IJobView, public TTranslatableForm {
    Q_OBJECT
public:
    ~TCommRunWindow() override;

    // The job's name, shown when the window is opened from the job manager.
    void SetJobName(const QString& name);
    // Shows the texts published since the last look.
    void ShowStatus();
    virtual void ShowRunTexts(const TKomRuntimeText& texts) = 0;

    void JobChanged(TJob&) override {}
    void JobFreed(TJob& job) override;
    void ApplyLanguage() override;

protected:
    struct TLook {
        const char* ObjectName;
        int CaptionText;
        int ProtocolText;
        const char* ProtocolCaption;
    };
    TCommRunWindow(TJob& job, std::shared_ptr<const TRunTextsFeed> texts, const TLook& look, QWidget* parent);

    // A captioned value label in a new row; AddBeside puts another value label next to it.
    QLabel* AddRow(const char* captionName, int textId, const char* caption, const char* valueName);
    QLabel* AddBeside(const char* valueName);
    // Adds the protocol button and status bar and shows the run's texts (last in a constructor).
    void FinishLayout();
    void ShowStatusBarText(const QString& text);

private:
    TJob* job;
    std::shared_ptr<const TRunTextsFeed> texts;
    std::uint64_t seen = 0;
    int captionText;
    QTimer poll;
    QGridLayout* grid;
    QLabel* jobName;
    QPushButton* protocol;
    QStatusBar* statusBar;
};

// A date and time, or "---" when there is none.
QString RunTimeText(double time);
