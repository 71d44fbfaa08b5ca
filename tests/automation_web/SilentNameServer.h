#pragma once

// A name server that does not answer: its reverse queries wait until Answer() (at most a minute,
// so a test that waits on one fails rather than hangs), then give name, which maps back to
// address. The lookups that ask it may outlive the test; they keep its state alive.

#include "automation/web/WebBase.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class TSilentNameServer {
public:
    TSilentNameServer(QByteArray name, uint32_t address) : state(std::make_shared<TState>())
    {
        state->Name = std::move(name);
        state->Address = address;
    }
    ~TSilentNameServer() { Answer(); }
    TSilentNameServer(const TSilentNameServer&) = delete;
    TSilentNameServer& operator=(const TSilentNameServer&) = delete;

    THostCache::TResolver Resolver() const
    {
        return {[state = state](uint32_t) -> std::optional<QByteArray> {
                    std::unique_lock lock(state->Lock);
                    ++state->Queries;
                    state->Changed.wait_for(lock, std::chrono::minutes(1), [&] { return state->Answering; });
                    return state->Name;
                },
                [state = state](const QByteArray&) -> std::optional<uint32_t> { return state->Address; }};
    }
    void Answer()
    {
        std::lock_guard lock(state->Lock);
        state->Answering = true;
        state->Changed.notify_all();
    }
    int Queries() const
    {
        std::lock_guard lock(state->Lock);
        return state->Queries;
    }

private:
    struct TState {
        QByteArray Name;
        uint32_t Address = 0;
        std::mutex Lock;
        std::condition_variable Changed;
        bool Answering = false;
        int Queries = 0;
    };
    std::shared_ptr<TState> state;
};
