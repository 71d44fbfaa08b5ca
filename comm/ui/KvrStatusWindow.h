#pragma once

// The KVR7000 transfer status window: one program-wide tool window, created on demand, that shows
// the running transfer (status text, progress, attempts), the logger's status lamps and the
// run's closing information. Runs reach it through the driver's status display, which queues
// every update into the user-interface thread, so a transfer never waits for the window.

#include "core/ui/ProgramEnd.h"
#include "comm/kvr7000/KvrTransfer.h"

#include <QPointer>
#include <QWidget>
#include <array>

class QCloseEvent;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QSlider;
class QTimeEdit;

class TKvrStatusWindow : public QWidget, public IWindowCloseQuery {
    Q_OBJECT
public:
    static constexpr int LampCount = 7;

    explicit TKvrStatusWindow(QWidget* parent = nullptr);

    void ShowWindow();
    // Red lamps for the bits set in the logger's status byte, green for the others.
    void ShowStatusFlags(int statusByte);
    // Today's date and the current time in the (hidden) clock group.
    void ShowClock();
    // The closing information of a run, in place of the transfer group.
    void ShowInfo(const QString& text);
    void ShowTransfer(const TKvrTransferState& state);
    void SetCaption(const QString& caption);
    // While a run talks to the logger the window stays open and on top, over the communication
    // window that started the run.
    void SetRunning(bool running);
    bool Running() const { return running; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool MayCloseWindow() override;

private:
    QGroupBox* BuildClockGroup();
    QGroupBox* BuildStatusGroup();
    QGroupBox* BuildTransferGroup();
    QGroupBox* BuildInfoGroup();
    void FollowRunOwner(QWidget* owner);
    bool RunOwnerOnTop() const;
    void KeepOnTop(bool onTop);

    bool running = false;
    QPointer<QWidget> runOwner;
    QDateEdit* datePicker = nullptr;
    QTimeEdit* timePicker = nullptr;
    std::array<QLabel*, LampCount> lamps{};
    QGroupBox* transferGroup = nullptr;
    QLabel* statusLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QSlider* attemptBar = nullptr;
    QGroupBox* infoGroup = nullptr;
    QPlainTextEdit* infoMemo = nullptr;
};

// The program-wide window; created and shown when create is set, else nullptr while there is none.
TKvrStatusWindow* KvrStatusWindow(bool create);

// Runs show their progress in the window, and the main window's menu opens it; off: neither, and
// the window goes.
void RegisterKvrStatusWindow(bool on);
