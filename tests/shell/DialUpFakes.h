#pragma once

#include "core/base/Services.h"
#include "platform/dialup/DialUp.h"

#include <QStringList>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

// The serial-port table as the dial-up and SMS users see it: listed ports are busy.
struct TFakePortClaims : IComPortClaimService {
    std::set<int> busy;
    std::map<int, int> owners;
    QStringList log;
    std::mutex mutex;
    bool ClaimComPort(int port, int owner) override
    {
        std::lock_guard lock(mutex);
        if (busy.count(port) || owners.count(port))
            return false;
        owners[port] = owner;
        log << QStringLiteral("claim %1:%2").arg(port).arg(owner);
        return true;
    }
    void ReleaseComPort(int port, int owner) override
    {
        std::lock_guard lock(mutex);
        if (owners.count(port) && owners[port] == owner) {
            owners.erase(port);
            log << QStringLiteral("release %1:%2").arg(port).arg(owner);
        }
    }
};

// A dial-up service whose dial ends at once with the given error (0: connected).
struct TFakeDialUpLink : IDialUpLink {
    QStringList active;
    int dialError = 0;      // reported through the handler
    int immediateError = 0; // returned by Dial itself
    QStringList log;
    int Dial(const QString& entry, const QString&, const QString&, TStateHandler handler) override
    {
        log << QStringLiteral("dial ") + entry;
        if (immediateError != 0)
            return immediateError;
        if (dialLater) {
            pendingDials.push_back(handler);
            return 0;
        }
        handler(dialError == 0 ? DialStateConnected : DialStateDisconnected, dialError);
        return 0;
    }
    void HangUp(const QString& entry) override { log << QStringLiteral("hang up ") + entry; }
    void AskConnectionActive(const QString& entry, std::function<void(bool)> answer) override
    {
        if (answerLater)
            pendingAnswers.push_back(
                [this, entry, answer] { answer(active.contains(entry, Qt::CaseInsensitive)); });
        else
            answer(active.contains(entry, Qt::CaseInsensitive));
    }
    // With dialLater, the dials wait in pendingDials until a test ends them.
    bool dialLater = false;
    std::vector<TStateHandler> pendingDials;
    // With answerLater, the questions wait in pendingAnswers until a test answers them.
    bool answerLater = false;
    std::vector<std::function<void()>> pendingAnswers;
    QString ErrorText(int error) const override { return QStringLiteral("error %1").arg(error); }
};
