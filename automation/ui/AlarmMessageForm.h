#pragma once

// The alarm pop-up: a small window on top of all others with a bold message, optional red
// blinking, a sound repeated at an interval, an automatic close, and a button that acknowledges
// the alarm (and logs that in the alarm archive when asked). All open pop-ups share one
// one-second timer, which runs while at least one is open.

#include "automation/messaging/AlarmPopupTicks.h"
#include "core/base/Services.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

class TAlarmMessageForm : public QWidget {
    Q_OBJECT
public:
    // Starts a sound file playing (replaced by tests).
    using TSoundPlayer = std::function<void(const QString& file)>;

    TAlarmMessageForm(const TAlarmMessageRequest& request, QWidget* owner, TSoundPlayer player);

    // One tick of the shared timer.
    void Tick();
    void AckButtonClick();

    const TAlarmPopupTicker& Ticker() const { return ticker; }
    bool ShowsAlarmColour() const { return alarmColour; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetAlarmColour(bool on);

    TAlarmMessageRequest request;
    TAlarmPopupTicker ticker;
    TSoundPlayer player;
    bool alarmColour = false;
    QLabel* label1;
    QPushButton* ackButton;
};

// The shared timer of the pop-ups: it runs while one is open.
bool AlarmMessageTimerActive();

// Opens a pop-up, placed at the screen's centre and moved 30 pixels right and down for every
// pop-up already open, kept inside the screen. User-interface thread.
TAlarmMessageForm* ShowAlarmMessageForm(const TAlarmMessageRequest& request,
                                        TAlarmMessageForm::TSoundPlayer player = {});

// Registers the pop-ups as IAlarmMessageService (at start-up).
void RegisterAlarmMessageService();
