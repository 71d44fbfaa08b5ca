#pragma once

// The KVR7000 driver as the station dialog sees it (IKvr7000Service): link settings of a
// station and the registration of a logger. The settings last used are kept in "KVR.ini" in the
// program folder and serve as the defaults of a station without a row.

#include "KvrTransfer.h"

// The link settings last used ("KVR.ini"), the built-in defaults where the file or a key is
// missing or unreadable.
TKvrLinkSettings LoadLastLinkSettings();
void SaveLastLinkSettings(const TKvrLinkSettings& link);

void RegisterKvr7000Service();
