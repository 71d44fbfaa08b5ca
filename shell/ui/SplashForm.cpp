/*
 * Builds the start-up window and the variant that Info shows. The constructor places two child
 * labels at fixed positions, puts text in place of the picture when the image does not load, and
 * centres the window. ShowInfoSplash creates one without a parent and leaves its lifetime to Qt: a
 * timer closes it, and closing deletes it.
 */
#include "shell/ui/SplashForm.h"

#include "core/base/ProgramFolder.h"
#include "core/db/DatabaseUtils.h"
#include "shell/ShellState.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

TSplashForm::TSplashForm(QWidget* parent) : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setFixedSize(476, 472);

    image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(contentsRect());
    image->setAlignment(Qt::AlignCenter);
    QPixmap logo;
    if (logo.load(StoredFilePath(ProgramDir(), QStringLiteral("logo.jpg")))) {
        image->setPixmap(logo.scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // Without the picture the program still says what it is; the version label is below.
        image->setText(QStringLiteral("VANTOR 3"));
        QFont font = image->font();
        font.setPointSize(font.pointSize() * 2);
        font.setBold(true);
        image->setFont(font);
    }

    // Created after the picture label, so it is stacked above it.
    versionLabel = new QLabel(QStringLiteral("VERSION ") + ProgramVersion, this);
    versionLabel->setObjectName(QStringLiteral("VersionLabel"));
    versionLabel->move(30, 116);
    versionLabel->adjustSize();

    // The fixed size is already set, so rect() is final before the window is shown: its centre is
    // (237, 235) for 476 x 472.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ShowInfoSplash(int milliseconds)
{
    auto* splash = new TSplashForm;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    // The splash is also the timer's context object: if the user closes it earlier, its deletion
    // cancels the pending call.
    QTimer::singleShot(milliseconds, splash, &QWidget::close);
}
