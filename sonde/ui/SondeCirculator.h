#pragma once

// The sonde's circulator as its buttons show it: a Start and a Stop button on the System page and
// on the Online Monitoring page, all four following one running state (the "Circltr" setting).

#include <QObject>
#include <QPointer>
#include <utility>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QWidget;
class TSondeWindowState;

class TSondeCirculator : public QObject {
    Q_OBJECT
public:
    TSondeCirculator(TSondeWindowState& state, QObject* parent);
    // A row with a Start and a Stop button on parent, under the names given; both disabled until
    // the sonde's setting is known.
    QHBoxLayout* AddButtons(QWidget* parent, const char* startName, const char* stopName);
    // After the connection: every Start button enabled when the circulator stands, every Stop
    // button when it runs; without the setting the buttons are left alone.
    void ShowSetting();

private:
    // A Start or Stop button: the setting is written (a failure is not reported) and every
    // button follows.
    void Switch(bool on);
    void Show(bool running);

    TSondeWindowState& state;
    std::vector<std::pair<QPointer<QPushButton>, QPointer<QPushButton>>> buttons;
};
