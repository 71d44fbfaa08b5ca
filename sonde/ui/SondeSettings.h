#pragma once

#include <QString>

// The password of the sondes' highest login, kept protected in the sonde settings (value
// SondeMasterPassword of the Quorvane key); "4162-0" while none is stored or it cannot be read.
QString SondeMasterPassword();
