#pragma once

// The small progress window of virtual-sensor updates and other long operations: the sensor,
// what is being done, the period, the day in work and a bar. It cannot be closed by the user;
// Escape asks the work to stop; a language switch re-translates it while it is open. The setters
// of IVSProgress may be called from the worker thread that does the work: they are carried out
// in the window's own thread.

#include "core/ui/FormTranslation.h"
#include "intake/virtual/VSProgress.h"

#include <QDialog>
#include <atomic>

class QLabel;
class QProgressBar;

class TVSCalculatingForm : public QDialog, public IVSProgress, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TVSCalculatingForm(QWidget* parent = nullptr);

    void SetSensor(const QString& station, const QString& sensor);
    // The progress line and the info line as free texts (runs over several sensors).
    void SetProgressText(const QString& text);
    void SetInfoText(const QString& text);

    void SetTitle(const QString& text) override;
    void SetFunctionText(const QString& text) override;
    void SetPeriod(double from, double to) override;
    void SetProgress(int percent, double day) override;
    bool CancelRequested() const override { return cancelRequested.load(); }
    // After a language switch; a caption or action text set by the caller stays as it was set.
    void ApplyLanguage() override;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void reject() override {} // not closed by Escape or the window manager

private:
    // Runs f in the window's thread, now when called there.
    template <class F> void InWindowThread(F f);

    QLabel* nrLabel;
    QLabel* fktLabel;
    QLabel* vonLabel;
    QLabel* bisLabel;
    QLabel* progressLabel;
    QLabel* infoLabel;
    QProgressBar* progressBar;
    std::atomic<bool> cancelRequested{false};
};
