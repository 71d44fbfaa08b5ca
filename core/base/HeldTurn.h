#pragma once

// A thread may hold a turn that others wait for while it works: a web script page holds the one
// turn of page scripts, so that pages run one at a time, as under an interpreter lock. Where such
// a thread waits on something outside itself (a sleep, a peer, the user-interface thread), it
// gives the turn up for the wait and takes it back after, so the others go on meanwhile; its own
// work never runs without the turn.

#include <functional>

// While it lives, this thread holds a turn: giveUp and takeBack are called around its outside
// waits. Made and destroyed in the same thread; an inner one stands for the outer while it lives.
class THeldTurn {
public:
    THeldTurn(std::function<void()> giveUp, std::function<void()> takeBack);
    ~THeldTurn();
    THeldTurn(const THeldTurn&) = delete;
    THeldTurn& operator=(const THeldTurn&) = delete;

private:
    std::function<void()> giveUp;
    std::function<void()> takeBack;
    THeldTurn* outer;
    bool waiting = false;
    friend class TOutsideWait;
};

// Marks a wait of this thread on something outside it for its lifetime: a turn the thread holds
// is given up for it and taken back when it ends (a wait within a wait gives it up once).
class TOutsideWait {
public:
    TOutsideWait();
    ~TOutsideWait();
    TOutsideWait(const TOutsideWait&) = delete;
    TOutsideWait& operator=(const TOutsideWait&) = delete;

private:
    THeldTurn* turn = nullptr; // the turn it gave up
};
