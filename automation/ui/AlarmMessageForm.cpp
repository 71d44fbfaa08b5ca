/*
 * Shows alarm messages as cascading pop-ups. The service queues each request to the user-interface
 * thread, where ShowAlarmMessageForm() places and shows a new form. A shared timer then calls
 * Tick() on every open form; the form's ticker decides about colour, sound and closing, and the
 * form carries that out. No list of pop-ups is kept: OpenPopups() finds them among the
 * application's top-level widgets, and both the timer's stop and the cascade rely on its answer.
 */
#include "automation/ui/AlarmMessageForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/ui/ScreenFit.h"
#include "platform/sound/WaveSound.h"
#include "shell/AlarmList.h"
#include "shell/ui/NamedControl.h"
#include "shell/ui/Vantor3Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int AcknowledgeText = 5606;
constexpr QSize PopupSize(362, 149);
constexpr int CascadeStep = 30;

QList<TAlarmMessageForm*> OpenPopups()
{
    QList<TAlarmMessageForm*> found;
    // A closed form lives on until the event loop deletes it; the hidden attribute keeps such
    // forms, and forms not yet shown, out of the list.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TAlarmMessageForm*>(widget); form && !form->testAttribute(Qt::WA_WState_Hidden))
            found.append(form);
    return found;
}

QTimer& AlarmMessageTimer()
{
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance());
        t->setInterval(1000);
        QObject::connect(t, &QTimer::timeout, [] {
            // Works on a copied list, and a form that closes itself in Tick() is deleted only
            // later, so the pointers stay usable throughout the loop.
            for (TAlarmMessageForm* form : OpenPopups())
                form->Tick();
        });
        return t;
    }();
    return *timer;
}

class TPopupService : public IAlarmMessageService {
public:
    // The request is captured by value because the caller goes on before the window is made.
    void ShowAlarmMessage(const TAlarmMessageRequest& request) override
    {
        // Scripts run in worker threads too; the window is made in the user-interface thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [request] { ShowAlarmMessageForm(request); },
                                  Qt::QueuedConnection);
    }
};

}  // namespace

// An empty player is replaced by PlayWaveFile, so Tick() can call it without a check.
TAlarmMessageForm::TAlarmMessageForm(const TAlarmMessageRequest& request, QWidget* owner, TSoundPlayer player)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint),
      request(request),
      ticker({request.Flash, request.SoundFile, request.SoundInterval, request.RepeatSound, request.DisplayTime}),
      player(player ? std::move(player) : TSoundPlayer(PlayWaveFile))
{
    setObjectName("AlarmMessageForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setWindowTitle(request.Caption);
    setFixedSize(PopupSize);
    label1 = Named(new QLabel, "Label1");
    label1->setTextFormat(Qt::PlainText);  // a message is shown as written, markup included
    label1->setText(request.Text);
    QFont bold = label1->font();
    bold.setBold(true);
    label1->setFont(bold);
    label1->setAlignment(Qt::AlignCenter);
    label1->setWordWrap(true);
    label1->setAutoFillBackground(true);
    ackButton = Named(new QPushButton(LangText(AcknowledgeText)), "AckButton");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1, 1);
    layout->addWidget(ackButton, 0, Qt::AlignHCenter);
    connect(ackButton, &QPushButton::clicked, this, &TAlarmMessageForm::AckButtonClick);
    MarkClosesItself(*this);
    // Shared by every open pop-up: started again, it would put off the tick of all of them.
    if (!AlarmMessageTimer().isActive())
        AlarmMessageTimer().start();
}

// During its close event a form still counts as open. With two pop-ups the list has two entries
// and the timer runs on; for the last one it holds just this form, and the timer stops.
void TAlarmMessageForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The shared timer stops with the last pop-up.
    const QList<TAlarmMessageForm*> open = OpenPopups();
    if (open.isEmpty() || (open.size() == 1 && open.front() == this))
        AlarmMessageTimer().stop();
}

// Starts from the application's palette each time, so switching off restores the normal colours.
// The label fills its own background and therefore needs the palette too.
void TAlarmMessageForm::SetAlarmColour(bool on)
{
    alarmColour = on;
    QPalette colours = QApplication::palette(this);
    if (on)
        colours.setColor(QPalette::Window, Qt::red);
    setPalette(colours);
    label1->setPalette(colours);
}

void TAlarmMessageForm::Tick()
{
    const TAlarmPopupStep step = ticker.Tick();
    if (step.Colour != TAlarmPopupStep::TColour::Unchanged)
        SetAlarmColour(step.Colour == TAlarmPopupStep::TColour::Alarm);
    if (!step.PlaySound.isEmpty())
        player(step.PlaySound);
    // Closing comes last, so a colour change or sound in the same step is still carried out.
    if (step.Close)
        close();
}

// Only the button writes the acknowledgement; a pop-up closed by its ticker or from the title bar
// leaves no entry.
void TAlarmMessageForm::AckButtonClick()
{
    if (request.LogAck && AlarmList)
        AlarmList->AppendAlarmArchive(0, 0, NowDateTime(), request.Workspace, 0, request.Station, request.Sensor,
                                      label1->text());
    close();
}

bool AlarmMessageTimerActive()
{
    return AlarmMessageTimer().isActive();
}

TAlarmMessageForm* ShowAlarmMessageForm(const TAlarmMessageRequest& request, TAlarmMessageForm::TSoundPlayer player)
{
    const QList<TAlarmMessageForm*> open = OpenPopups();
    const QSize size = open.isEmpty() ? PopupSize : open.last()->size();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On a 1920 by 1040 screen area starting at 0,0 the first pop-up goes to (778, 445) and the
    // third to (838, 505).
    QPoint place = screen.center() - QPoint(size.width() / 2, size.height() / 2) +
                   QPoint(CascadeStep, CascadeStep) * int(open.size());
    // QRect::right() is the last pixel inside, hence the + 1. In that example x stops at 1558 and
    // y at 891, so from the sixteenth pop-up on the cascade only moves right.
    place.setX(std::min(place.x(), screen.right() + 1 - size.width()));
    place.setY(std::min(place.y(), screen.bottom() + 1 - size.height()));
    // Owned by the main window: a pop-up must not go with another window that happened to be active.
    auto* form = new TAlarmMessageForm(request, Vantor3Form, std::move(player));
    form->move(place);
    form->show();
    return form;
}

void RegisterAlarmMessageService()
{
    static TPopupService service;
    TService<IAlarmMessageService>::Register(&service);
}
