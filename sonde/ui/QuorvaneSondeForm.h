#pragma once

// The sonde window: operates one water-quality sonde on one COM port. Its first timer tick
// connects and logs in; afterwards every tick does the shown page's step. Every sonde exchange
// runs on the sonde's worker (TSondeSession), so the window stays responsive while it waits.

#include "core/ui/ProgramEnd.h"
#include "core/base/Services.h"
#include "core/ui/FormTranslation.h"
#include "sonde/window/SondeWindowState.h"

#include <QWidget>
#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class TSondePage;
class TSondeProgressPanel;
class TSondeLogFilesPage;
class TSondeOnlinePage;
class TSondeParameterValuesPage;
class TSondeSensorSetupPage;
class TSondeSoftwarePage;
class TSondeSettingsPage;
class TSondeSystemPage;

class TQuorvaneSondeForm : public QWidget, public TTranslatableForm, public IWindowCloseQuery {
    Q_OBJECT
public:
    explicit TQuorvaneSondeForm(const TSondeWindowInputs& inputs, QWidget* parent = nullptr);
    ~TQuorvaneSondeForm() override;

    void ApplyLanguage() override;
    TSondeWindowState& State() { return state; }
    bool Connected() const { return state.Connected; }
    // One tick of the window's timer.
    void TimerTick();
    // The level buttons: level 0 and levels without a password open at once, others ask.
    void LoginLevel(int level);
    // The level passwords dialog (window-modal); the controls follow when it closes.
    void SetPasswords();
    // Asks the password of a level; nothing when the user cancels. Replaceable for tests.
    std::function<std::optional<QString>(int level)> AskPassword;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Space on the Online Monitoring page in a manual run: a capture; F6: the next window, with
    // Shift the main window. True when the key was the window's.
    bool FormKeyDown(const QKeyEvent& key);
    QWidget* LoginGroup();
    void StartConnect();
    void TakeConnection(const TSondeConnection& connection);
    void UpdateLoginControls();
    void ClearProgress();
    void EndSession(bool logout);
    // Ends this window and opens the next one (the terminal, or a fresh sonde window) on its port.
    void HandOverPort(TShellWindow next);
    QList<TSondePage*> Pages() const;

    TSondeWindowState state;
    QTabWidget* pages;
    TSondeSystemPage* systemPage;
    TSondeSettingsPage* settingsPage;
    TSondeLogFilesPage* logFilesPage;
    TSondeOnlinePage* onlinePage;
    TSondeParameterValuesPage* setupPage;
    TSondeParameterValuesPage* calibrationPage;
    TSondeSensorSetupPage* sensorSetupPage;
    TSondeSoftwarePage* softwarePage;
    QPushButton* levelButtons[4];
    QLabel* levelMarkers[4];
    QPushButton* passwordsButton;
    QLabel* statusText;
    TSondeProgressPanel* progress;
    QLabel* clockPanel;
    QTimer* timer;
    bool connecting = false;
    bool loggedIn = false;
};
