#pragma once

// The built-in pages of the web server: the login pages, the station tree and data pages and the
// monitoring pages, behind the session gate (while web users are defined, every page but the
// login pages needs a valid "sid").

#include "automation/web/WebPages.h"

// The job pages, served by the job side, which registers them at start-up (TService); while
// none is registered their paths match nothing. User-interface thread.
class IWebJobPages {
public:
    virtual ~IWebJobPages() = default;
    virtual QByteArray BuildJobsPage(const QByteArray& sid) = 0;
    virtual QByteArray BuildJobProtocolPage(const QString& jobId, const QByteArray& sid) = 0;
    // Empty for a job that is not a polling job.
    virtual QByteArray BuildEditJobPage(const QString& jobId, const QByteArray& sid) = 0;
    // type "limit" (any case) sets the limit cycle, anything else the standard cycle.
    virtual void SetWebJobCycle(const QString& type, const QString& cycle, const QString& jobId) = 0;
    virtual void TriggerWebJob(const QString& jobId) = 0;
};

class TBuiltInWebPages : public IWebPageService {
public:
    std::optional<TWebPageReply> BuildPage(const TWebPageRequest& request) override;
    std::optional<TWebPageReply> AnswerAtOnce(const TWebPageRequest& request) override;
};

// Fills (true) or empties (false) the IWebPageService slot.
void RegisterWebPageService(bool on);
