#pragma once

// Declaring classes of the unit "Classes": methods with their parameters and host handlers,
// properties, and further classes that higher layers of the program add to the unit.

#include "script/engine/units/ScriptUnit.h"

#include <functional>
#include <initializer_list>
#include <vector>

struct TParamDecl {
    const char* Name;
    const char* Type;
    bool IsVar = false;
};

TvsClass& AddClass(TvsUnit& unit, const char* name, const char* ancestor);
TvsMethod& AddMethod(TvsClass& cls, const char* name, const char* resultType, std::initializer_list<TParamDecl> params,
                     TMethodEvalEvent handler, TMethodKind kind = TMethodKind::mkProcedure);
TvsMethod& AddMethod(TvsClass& cls, const char* name, const char* resultType, const std::vector<TParamDecl>& params,
                     TMethodEvalEvent handler, TMethodKind kind = TMethodKind::mkProcedure);
void AddField(TvsClass& cls, const char* name, const char* type);

// Declares further classes in every unit "Classes" made from now on (the system's classes,
// added by the script environment at start).
void AddClassesExtension(std::function<void(TvsUnit&)> declare);
