#pragma once

#include <QFrame>

class QLabel;

// The splash window shown while the program starts: borderless, on top, centred, white, with the
// program's logo (ProgramDir + "/logo.jpg"; without it the program's name as text) and its
// version.
class TSplashForm : public QFrame {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* parent = nullptr);

private:
    QLabel* image;
    QLabel* versionLabel;
};

// The splash window as Info shows it: on its own, closing itself after milliseconds.
void ShowInfoSplash(int milliseconds);
