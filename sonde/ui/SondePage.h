#pragma once

// A page of the sonde window: it shows what the connection read, follows the login level and
// does its part of the window's timer tick.

#include "sonde/window/SondeWindowState.h"

#include <QWidget>

class QLabel;
class QPushButton;

class TSondePage : public QWidget {
    Q_OBJECT
public:
    TSondePage(TSondeWindowState& windowState, QWidget* parent) : QWidget(parent), state(windowState) {}
    // After the connect sequence, with the sonde's records at hand.
    virtual void ShowSonde() {}
    // The login level changed.
    virtual void UpdateLevel() {}
    // The timer's step while this page is shown and the sonde is idle.
    virtual void Tick() {}
    // The window's texts were translated: texts that follow the page's state are set again.
    virtual void ApplyLanguage() {}

protected:
    TSondeWindowState& state;
};

// Controls of the sonde pages, named and tagged in one go (tag 0: a caption of its own).
QPushButton* SondeButton(QWidget* parent, const char* name, int tag, const QString& caption = {});
QLabel* SondeLabel(QWidget* parent, const char* name, int tag, const QString& caption = {});
// Runs work on the sonde's worker; done runs afterwards only while the window still exists.
void RunWhileOpen(TSondeWindowState& state, QWidget* window, std::function<void(TQuorvaneSonde&)> work,
                  std::function<void()> done);
// The date and time of a date picker and a time picker, to the second.
TDateTime PickedDateTime(const QDate& date, const QTime& time);
