#pragma once

// The script functions of the context's one serial link: open it by its open text, write to it
// and close it.
void RegisterLinkFunctions();
