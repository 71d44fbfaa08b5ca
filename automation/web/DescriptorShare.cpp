#include "automation/web/DescriptorShare.h"

#include <algorithm>
#include <dirent.h>
#include <sys/resource.h>

namespace {

// Beyond this the limit is plenty for any share.
constexpr int64_t EnoughDescriptors = 1 << 20;
// A connection's socket and the file or pipe it serves from.
constexpr int64_t PerConnection = 2;

int64_t OpenDescriptors()
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return 0;
    int64_t open = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++open;
    closedir(folder);
    return open;
}

} // namespace

TDescriptorShare ShareDescriptors(int connections, int64_t descriptors, int64_t open, size_t held)
{
    const int64_t reserve = std::max<int64_t>(64, descriptors / 8);
    const int64_t usable = std::max<int64_t>(0, descriptors - open - reserve);
    // Two thirds to the connections, the rest to those held.
    TDescriptorShare share;
    share.Connections = int(std::clamp<int64_t>(usable / (PerConnection + 1), 1, std::max(1, connections)));
    share.Held = size_t(std::clamp<int64_t>(usable - PerConnection * share.Connections, 0, int64_t(held)));
    return share;
}

TDescriptorShare ShareProcessDescriptors(int connections, size_t held)
{
    rlimit files{};
    const int64_t descriptors = getrlimit(RLIMIT_NOFILE, &files) != 0 ? 1024
                                : files.rlim_cur == RLIM_INFINITY    ? EnoughDescriptors
                                                                     : int64_t(std::min<rlim_t>(files.rlim_cur, EnoughDescriptors));
    return ShareDescriptors(connections, descriptors, OpenDescriptors(), held);
}
