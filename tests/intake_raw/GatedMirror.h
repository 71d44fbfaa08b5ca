#pragma once

// The central database as a worker meets it while the program closes: a gate holds the worker's
// call until the test opens it (a mirroring under way; a frozen server keeps it shut).

#include "intake/raw/RawOracleExport.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class TGate {
public:
    void Pass()
    {
        std::unique_lock lock(mutex);
        reached = true;
        opened.wait(lock, [this] { return open; });
    }
    void Open()
    {
        const std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    bool Reached()
    {
        const std::lock_guard lock(mutex);
        return reached;
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool reached = false;
    bool open = false;
};

// Mirrors every value; the first one waits at the gate.
class TGatedMirror : public IRawOracleExportService {
public:
    bool ExportEnabled() override { return true; }
    bool IsExcluded(int, const QString&, const QString&) override { return false; }
    QString WriteValue(int, const QString&, const QString&, int, int, double, double) override
    {
        if (written++ == 0)
            gate.Pass();
        return {};
    }
    int Written() const { return written; }

    TGate gate;

private:
    std::atomic<int> written{0};
};
