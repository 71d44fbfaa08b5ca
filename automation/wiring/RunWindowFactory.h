#pragma once

// The run windows of polling and alarm jobs belong to the user interface, which sets the factory
// at start-up; the run services hand it the job and the feed of its run's texts. Without a
// factory, runs go on without a window.

#include "automation/jobs/Job.h"
#include "comm/records/RunTextsFeed.h"

#include <functional>
#include <memory>

using TRunWindowFactory = std::function<IJobView*(TJob& job, std::shared_ptr<const TRunTextsFeed> texts)>;

void SetRunWindowFactory(TRunWindowFactory factory);
// The window made for the job, or null without a factory.
IJobView* OpenRunWindow(TJob& job, std::shared_ptr<const TRunTextsFeed> texts);
