#include "core/base/ProgramOptionsLock.h"

#include <mutex>
#include <shared_mutex>

namespace {

std::shared_mutex& OptionsLock()
{
    static std::shared_mutex lock;
    return lock;
}

} // namespace

TProgramOptions ProgramOptionsCopy()
{
    const std::shared_lock lock(OptionsLock());
    return ProgramOptions;
}

void ChangeProgramOptions(const std::function<void(TProgramOptions&)>& change)
{
    const std::unique_lock lock(OptionsLock());
    change(ProgramOptions);
}
