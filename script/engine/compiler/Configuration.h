#pragma once

#include "script/engine/symbols/SymbolTable.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IAdapter;
class IScriptUnit;

enum TCompilerOption : std::uint8_t { coOptimize = 1 };
using TCompilerOptions = std::uint8_t;

// Called for an include file: may fill scriptSource with the file's text.
using TIncludeEvent = std::function<void(const QString& scriptName, QString& scriptSource)>;

// What the compiler works with: options, limits, include folders, the adapter, the script units
// and the system table every script sees (base types, TObject, Exception, EHostException, Param,
// ParamStr, ParamCount). It may serve many compilations; its system table is only read by them.
class TConfiguration {
public:
    TConfiguration();
    ~TConfiguration();
    TConfiguration(const TConfiguration&) = delete;
    TConfiguration& operator=(const TConfiguration&) = delete;

    // Copies options, data size, folders and time-out; nothing else.
    void Assign(const TConfiguration& other);
    // Folders searched for include files; each gets a trailing "/".
    void SetScriptPaths(const QStringList& paths);
    const QStringList& ScriptPaths() const { return Paths; }
    TSymbolTable* SystemTable() const { return System.get(); }

    TCompilerOptions CompilerOptions = 0;
    // Largest data stack in bytes (16 per value); 0 for no limit.
    std::int64_t MaxDataSize = 0;
    int Timeout = 0;
    IAdapter* Adapter = nullptr;
    // Units loaded into every compilation, by name, in this order unless their dependencies say
    // otherwise. Not owned.
    std::vector<IScriptUnit*> Units;
    TIncludeEvent OnInclude;

private:
    QStringList Paths;
    std::unique_ptr<TSymbolTable> System;
};
