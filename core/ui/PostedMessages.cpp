#include "core/ui/PostedMessages.h"

#include <deque>

namespace {

std::deque<std::function<void()>> waiting;
bool showing = false;

}  // namespace

void ShowPostedInTurn(std::function<void()> show)
{
    waiting.push_back(std::move(show));
    if (showing)
        return;  // the open box's caller shows it once that box is closed
    showing = true;
    struct TDone {
        ~TDone() { showing = false; }
    } done;
    while (!waiting.empty()) {
        const std::function<void()> next = std::move(waiting.front());
        waiting.pop_front();
        next();
    }
}
