#pragma once

#include "comm/manual/LinkSession.h"
#include "comm/manual/ManualCommRun.h"
#include "comm/records/CommRecords.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Opens the window of a manual run's link in the user-interface thread, modal while the run
// waits; the window closes the session when it closes.
void ShowLinkWindow(TLinkWindow window, TLinkSession& session, const TKomParameter& record, int workspace,
                    QWidget* parent);

// Has the run's thread do work on the link and hands its result to done in the user-interface
// thread, as long as the window still exists.
template <class TResult>
void PostToLink(TLinkSession& session, QObject* window, std::function<TResult(TKomObj&)> work,
                std::function<void(const TResult&)> done)
{
    QPointer<QObject> guard(window);
    session.Post([work = std::move(work), done = std::move(done), guard](TKomObj& kom) {
        TResult result = work(kom);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result] {
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}
