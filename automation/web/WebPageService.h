#pragma once

// The built-in pages of the web server: the login pages and the station tree pages, behind the
// session gate (while web users are defined, every page but the login pages needs a valid "sid").

#include "automation/web/WebPages.h"

class TBuiltInWebPages : public IWebPageService {
public:
    std::optional<TWebPageReply> BuildPage(const TWebPageRequest& request) override;
};

// Fills (true) or empties (false) the IWebPageService slot.
void RegisterWebPageService(bool on);
