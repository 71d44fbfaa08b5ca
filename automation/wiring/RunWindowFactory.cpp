/*
 * Keeps the one factory in a function-local static, so it exists from first use whatever the
 * start-up order.
 */
#include "automation/wiring/RunWindowFactory.h"

namespace {
TRunWindowFactory& Factory()
{
    static TRunWindowFactory factory;
    return factory;
}
}  // namespace

void SetRunWindowFactory(TRunWindowFactory factory) { Factory() = std::move(factory); }

IJobView* OpenRunWindow(TJob& job, std::shared_ptr<const TRunTextsFeed> texts)
{
    return Factory() ? Factory()(job, std::move(texts)) : nullptr;
}
