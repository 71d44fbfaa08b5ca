#pragma once

// SendMessage of scripts reaches the program's message queue and address book through this.
void RegisterScriptMessageService(bool on);
