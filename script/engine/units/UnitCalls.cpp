/*
 * Runs a unit's host handlers and variable accesses when a script calls them. Arguments and
 * results pass through the TProgramInfo, by the names Self, Value and Result. A plain variable
 * keeps its slots in the read function, and the write function stores into them; an object made on
 * first read is remembered by its number.
 */
#include "script/engine/units/UnitCalls.h"

#include "script/engine/runtime/ProgramRun.h"

void TvsFunctionCall::Execute(TProgramInfo& info)
{
    if (OnEval) {
        OnEval(info);
    }
}

void TvsMethodCall::Execute(TProgramInfo& info)
{
    if (!OnEval) {
        return;
    }
    const TVariant self = info.ReadVar(QStringLiteral("Self"));
    TScriptObj* obj = self.Kind() == TVarKind::Integer ? info.Run().FindScriptObj(self.ToInt()) : nullptr;
    // Whatever the handler stores in none is dropped after the call, as there is no object to keep
    // it.
    if (obj == nullptr) {
        void* none = nullptr;
        OnEval(info, none);
        return;
    }
    info.SetScriptObj(obj);
    OnEval(info, obj->ExternalObject);
}

// At least one slot is kept, even for a type of Size 0, so Execute can rely on Value.front().
TReadVarFunc::TReadVarFunc(const TTypeSymbol* typ) : Value(static_cast<size_t>(std::max(1, typ->Size)))
{
    typ->InitData(Value, 0);
}

void TReadVarFunc::Execute(TProgramInfo& info)
{
    if (Value.size() == 1) {
        info.SetResult(Value.front());
    } else {
        info.WriteData(QStringLiteral("Result"), Value);
    }
}

void TWriteVarFunc::Execute(TProgramInfo& info)
{
    Target.Value = info.ReadData(QStringLiteral("Value"));
}

void TReadVarEventFunc::Execute(TProgramInfo& info)
{
    TVariant value;
    if (OnReadVar) {
        OnReadVar(value);
    }
    info.SetResult(value);
}

void TWriteVarEventFunc::Execute(TProgramInfo& info)
{
    if (OnWriteVar) {
        OnWriteVar(info.ReadVar(QStringLiteral("Value")));
    }
}

void TInstantiateFunc::Execute(TProgramInfo& info)
{
    TProgramRun& run = info.Run();
    // Number 0 means no object yet; a number that this run does not know also leads to a new
    // object.
    if (*CachedId == 0 || run.FindScriptObj(*CachedId) == nullptr) {
        auto obj = std::make_shared<TScriptObj>(Class);
        // The object may outlive this function (the program frees its objects last).
        obj->OnObjectDestroy = [cachedId = CachedId, cleanUp = CleanUp](TScriptObj* destroyed,
                                                                        void* external) {
            *cachedId = 0;
            if (cleanUp) {
                cleanUp(destroyed, external);
            }
        };
        TScriptObj* raw = obj.get();
        *CachedId = run.AddScriptObj(std::move(obj));
        if (OnInstantiate) {
            OnInstantiate(raw->ExternalObject);
        }
    }
    info.SetResult(*CachedId);
}
