#include "core/base/ProgramClosing.h"

#include "core/base/MessageService.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// How long one pass of the loop runs before ended is asked again: the parts tell their end in
// many ways (a thread that finished, a counter), not all of them by an event.
constexpr qint64 PassMs = 20;

} // namespace

bool ServeEventsUntil(const std::function<bool()>& ended, const QDeadlineTimer& deadline)
{
    // What is pending is served even when everything has ended already: a peer's bytes that
    // arrived before the closing began are read, and its refused request answered.
    QCoreApplication::processEvents();
    while (!ended()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop pass;
        QTimer::singleShot(int(std::clamp<qint64>(deadline.remainingTime(), 1, PassMs)), &pass, &QEventLoop::quit);
        pass.exec();
    }
    return true;
}

void LeaveWithWorkRunning(int result)
{
    LogProgramLine(QStringLiteral("Closing: work still running after %1 s; the program ends without waiting for it")
                       .arg(ProgramClosingBoundMs / 1000));
    std::fflush(nullptr);
    std::_Exit(result);
}
