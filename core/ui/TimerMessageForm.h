#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTimer;

// A message that closes itself after some seconds (or on "OK"), with the result OK either way.
class TTimerMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TTimerMessageForm(QWidget* parent = nullptr);

    // Adds text as a line, sets the caption and starts the timer; ShowFor then shows the window
    // modally until the button or the timer closes it.
    void Prepare(const QString& caption, const QString& text, int seconds);
    int ShowFor(const QString& caption, const QString& text, int seconds);

private:
    void CloseByOk();

    QPlainTextEdit* memo;
    QPushButton* okButton;
    QTimer* timer;
};

// Creates the window without owner, shows it for the given seconds and frees it.
void ShowTimedMessage(const QString& caption, const QString& text, int seconds);
