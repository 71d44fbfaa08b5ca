/*
 * Links the turns a thread holds through a thread-local pointer, so that a wait finds the
 * innermost one without being handed it.
 */
#include "core/base/HeldTurn.h"

#include <utility>

namespace {

thread_local THeldTurn* ThisThreadTurn = nullptr;

} // namespace

THeldTurn::THeldTurn(std::function<void()> giveUp, std::function<void()> takeBack)
    : giveUp(std::move(giveUp)), takeBack(std::move(takeBack)), outer(std::exchange(ThisThreadTurn, this))
{
}

THeldTurn::~THeldTurn()
{
    ThisThreadTurn = outer;
}

TOutsideWait::TOutsideWait()
{
    THeldTurn* held = ThisThreadTurn;
    // When an enclosing wait has given the turn up already, turn stays null and this destructor
    // does nothing.
    if (held == nullptr || held->waiting)
        return;
    held->giveUp();
    held->waiting = true;
    turn = held;
}

TOutsideWait::~TOutsideWait()
{
    if (turn == nullptr)
        return;
    turn->takeBack();
    turn->waiting = false;
}
