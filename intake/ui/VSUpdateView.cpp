#include "intake/ui/VSUpdateView.h"

#include "core/base/LangTexts.h"
#include "core/ui/ScreenFit.h"
#include "intake/ui/VSCalculatingForm.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace {

// Runs f in the user-interface thread and waits for it.
template <class F> void InUserInterfaceThread(F f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        f();
    else
        QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

} // namespace

IVSProgress* TVSUpdateView::ShowProgress(const QString& station, const QString& sensor)
{
    TVSCalculatingForm* form = nullptr;
    InUserInterfaceThread([&] {
        form = new TVSCalculatingForm;
        // The work it shows runs in a worker: closing the main window still ends the event
        // loop, and the program's closing gives the work its bound.
        form->setAttribute(Qt::WA_QuitOnClose, false);
        form->SetSensor(station, sensor);
        form->show();
    });
    return form;
}

void TVSUpdateView::ReleaseProgress(IVSProgress* progress)
{
    if (auto* form = dynamic_cast<TVSCalculatingForm*>(progress))
        form->deleteLater();
}

bool TVSUpdateView::ConfirmFullRecompute(const QString& sensorId)
{
    bool confirmed = false;
    InUserInterfaceThread([&] {
        const QString text = LangText1(473, sensorId) + QLatin1Char('\n') + LangText(474);
        confirmed = QMessageBox::warning(MessageBoxOwner(), QStringLiteral("VANTOR 3"), text,
                                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    });
    return confirmed;
}

void RegisterVirtualSensorViews()
{
    static TVSUpdateView view;
    TService<IVSUpdateView>::Register(&view);
}
