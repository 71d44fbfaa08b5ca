#pragma once

#include <functional>

// Shows a message that a worker thread posted to the user-interface thread, after every posted
// message that is still open: a box opened from inside another box's event loop would cover it,
// and a self-closing one would close unread beneath it. User-interface thread only.
void ShowPostedInTurn(std::function<void()> show);
