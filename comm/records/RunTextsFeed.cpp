/*
 * A counter under one mutex tells a reader whether the texts changed; publications it missed are
 * overwritten, not queued.
 */
#include "comm/records/RunTextsFeed.h"

void TRunTextsFeed::Publish(const TKomRuntimeText& texts)
{
    std::lock_guard guard(lock);
    latest = texts;
    ++serial;
}

bool TRunTextsFeed::TakeIfNewer(std::uint64_t& seen, TKomRuntimeText& texts) const
{
    std::lock_guard guard(lock);
    if (serial == seen)
        return false;
    seen = serial;
    texts = latest;
    return true;
}
