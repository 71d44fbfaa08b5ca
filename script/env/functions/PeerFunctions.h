#pragma once

// Script functions on the peer installations the main window's alive check watches: their
// number, addresses and states, and having a peer run a script file or script code.

void RegisterPeerFunctions();
