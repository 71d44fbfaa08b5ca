#pragma once

#include "script/engine/units/ScriptUnit.h"

#include <memory>

// The script unit "Classes": TList, TStrings, TStringList, THashtable, TIntegerHashtable,
// TStringHashtable, TStack and TQueue with the constants dupIgnore, dupError and dupAccept. Each
// script object of these classes carries a host container that its constructor makes and its
// destructor (or the object's end) frees. A library serves one engine at a time.
class TvsClassesLib {
public:
    TvsClassesLib();
    TScriptEngine* Script() const { return ClassesUnit.Script(); }
    // Attaches the unit to engine (none detaches it); it leaves its engine when it is destroyed.
    void SetScript(TScriptEngine* engine) { ClassesUnit.SetScript(engine); }
    TvsUnit& Unit() { return ClassesUnit; }

private:
    TvsUnit ClassesUnit;
};

// What the script runs call for every engine they make: a class library attached to engine, to be
// kept while the engine compiles.
std::unique_ptr<TvsClassesLib> AttachClassesLib(TScriptEngine& engine);
