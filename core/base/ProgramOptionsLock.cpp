#include "core/base/ProgramOptionsLock.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace {

std::shared_mutex& OptionsLock()
{
    static std::shared_mutex lock;
    return lock;
}

// Counts the changes, so a thread's copy is renewed only after one.
std::atomic<unsigned> OptionsChanges{0};

// A thread's copy of the options, the count of changes it reflects, and how many operations hold
// it fixed.
struct TThreadOptions {
    TProgramOptions Options;
    unsigned Changes = ~0u;
    int Fixed = 0;
};

TThreadOptions& ThreadOptions()
{
    thread_local TThreadOptions options;
    return options;
}

// Without an application there is no other thread that changes the options.
bool InOptionsOwnerThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

void Renew(TThreadOptions& own)
{
    const std::shared_lock lock(OptionsLock());
    own.Options = ProgramOptions;
    own.Changes = OptionsChanges.load();
}

} // namespace

void ChangeProgramOptions(const std::function<void(TProgramOptions&)>& change)
{
    const std::unique_lock lock(OptionsLock());
    change(ProgramOptions);
    ++OptionsChanges;
}

const TProgramOptions& CurrentProgramOptions()
{
    if (InOptionsOwnerThread())
        return ProgramOptions;
    TThreadOptions& own = ThreadOptions();
    if (own.Fixed == 0 && own.Changes != OptionsChanges.load())
        Renew(own);
    return own.Options;
}

TOperationOptions::TOperationOptions() : fixed(!InOptionsOwnerThread())
{
    if (!fixed)
        return;
    // Taken afresh, so an operation also sees what was set without a change being counted (the
    // settings before the start).
    TThreadOptions& own = ThreadOptions();
    if (own.Fixed++ == 0)
        Renew(own);
}

TOperationOptions::~TOperationOptions()
{
    if (fixed)
        --ThreadOptions().Fixed;
}
