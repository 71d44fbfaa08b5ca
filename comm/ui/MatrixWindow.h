#pragma once

#include "comm/manual/RemoteDisplay.h"
#include "core/ui/FormTranslation.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TLinkSession;

// Remote operation of a logger with keypad and display: the logger's display as it sends it and
// its keys, over the run's link. The 100 ms tick takes what the run's thread received and sends
// the waiting key; a key pressed while another waits is dropped and says so.
class TUV3KMatrixDlgFrm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    TUV3KMatrixDlgFrm(TLinkSession& session, bool satellite, QWidget* parent = nullptr);
    ~TUV3KMatrixDlgFrm() override;

    void ApplyLanguage() override;
    void Press(TRemoteDisplay::TKey key, char code = 0, bool shift = false, bool ctrl = false);
    const TRemoteDisplay& Display() const { return display; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Started(const QByteArray& answer);
    void Tick();
    void ShowDisplay();
    void EnableButtons(bool enabled);
    void EndSession();

    TLinkSession& session;
    bool satellite;
    TRemoteDisplay display;
    bool started = false;
    bool sessionEnded = false;
    QPlainTextEdit* memo = nullptr;
    QList<QPushButton*> buttons;
    QLabel* keyState = nullptr;
    QTimer* timer = nullptr;
};
