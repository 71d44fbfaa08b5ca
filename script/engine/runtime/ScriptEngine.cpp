/*
 * Builds the configuration that scripts are compiled against and wraps each compiled program in a
 * TProgramRun. Construction lists the internal unit, binds the parameter functions in the system
 * table and then makes the engine its own adapter, which also lists the engine as a unit. Compile
 * passes the text and that configuration to the compiler. For the engine's unit, GetUnitTable
 * declares the print functions, whose executables append to the result of the run that calls them.
 */
#include "script/engine/runtime/ScriptEngine.h"

#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ScriptFormats.h"

#include <algorithm>

namespace {

// Floats and dates are written as the run's script context formats them; anything else as its
// plain text.
QString PrintText(const TProgramInfo& info, const TVariant& value)
{
    switch (value.Kind()) {
    case TVarKind::Float:
        // The empty format selects the context's ValueFormat: under the picture 0.00, the value
        // 2.5 prints with two decimals.
        return FormatScriptFloat(QString(), ScriptFormatsOf(info.Run()), value.ToFloat());
    case TVarKind::Date:
        return FormatScriptDateTime(ScriptFormatsOf(info.Run()), value.ToFloat());
    default:
        return value.ToString();
    }
}

// Print and PrintLn append the text of their argument to the running program's result.
class TPrintFunction : public TInternalFunction {
public:
    explicit TPrintFunction(bool newLine) : NewLine(newLine) {}
    void Execute(TProgramInfo& info) override
    {
        // The name must match the parameter that GetUnitTable declares for both print functions.
        QString text = PrintText(info, info.ReadVar(QStringLiteral("v")));
        if (NewLine) {
            text += QStringLiteral("\r\n");
        }
        info.Run().AppendOutput(text);
    }

private:
    bool NewLine;
};

// The program parameters of the system table. The system's runs hand no parameters to a
// program: ParamCount is 0, and every index is out of range, for which Param answers Unassigned
// and ParamStr an empty text.
void ParamCountBody(TProgramInfo& info)
{
    info.SetResult(TVariant(0));
}

void ParamBody(TProgramInfo& info)
{
    info.SetResult(TVariant());
}

void ParamStrBody(TProgramInfo& info)
{
    info.SetResult(TVariant(QString()));
}

void BindProgramParameterFunctions(TSymbolTable& system)
{
    // Static, so the pointers stored in the table stay valid after this function returns; engines
    // of one process share these three objects.
    static TPlainFunction paramCount(ParamCountBody);
    static TPlainFunction param(ParamBody);
    static TPlainFunction paramStr(ParamStrBody);
    const std::pair<const char*, IExecutable*> functions[] = {
        {"ParamCount", &paramCount}, {"Param", &param}, {"ParamStr", &paramStr}};
    for (const auto& [name, executable] : functions) {
        // A name that the table lacks, or holds as something other than a function, is passed
        // over.
        if (auto* func = dynamic_cast<TFuncSymbol*>(system.FindLocal(QString::fromLatin1(name)))) {
            func->Executable = executable;
        }
    }
}

} // namespace

TScriptEngine::TScriptEngine()
    : PrintFunction(std::make_shared<TPrintFunction>(false)),
      PrintLnFunction(std::make_shared<TPrintFunction>(true))
{
    // Must come before SetAdapter: assigning the list afterwards would drop the engine's own unit,
    // which SetAdapter appends.
    Configuration.Units = {&InternalUnit()};
    BindProgramParameterFunctions(*Configuration.SystemTable());
    SetAdapter(nullptr);
}

TScriptEngine::~TScriptEngine()
{
    // A listener may remove itself while it is told.
    const std::vector<IEngineNotification*> listeners = Listeners;
    for (IEngineNotification* listener : listeners) {
        listener->EngineDestroyed(*this);
    }
}

void TScriptEngine::SetAdapter(IAdapter* adapter)
{
    CurrentAdapter = adapter;
    if (adapter != nullptr) {
        Configuration.Adapter = adapter;
        RemoveUnit(this);
    } else {
        Configuration.Adapter = this;
        AddUnit(this);
    }
}

void TScriptEngine::FreeNotification(IEngineNotification* listener)
{
    // Removing first keeps one entry per listener, so one that registers twice is still told once.
    RemoveFreeNotification(listener);
    Listeners.push_back(listener);
}

void TScriptEngine::RemoveFreeNotification(IEngineNotification* listener)
{
    Listeners.erase(std::remove(Listeners.begin(), Listeners.end(), listener), Listeners.end());
}

std::unique_ptr<TProgramRun> TScriptEngine::Compile(const QString& text)
{
    return std::make_unique<TProgramRun>(Compiler.Compile(text, Configuration));
}

void TScriptEngine::AddUnit(IScriptUnit* unit)
{
    // A unit already listed moves to the end: adding A to A, B gives B, A.
    RemoveUnit(unit);
    if (unit != nullptr) {
        Configuration.Units.push_back(unit);
    }
}

bool TScriptEngine::RemoveUnit(IScriptUnit* unit)
{
    auto& units = Configuration.Units;
    const auto found = std::find(units.begin(), units.end(), unit);
    if (found == units.end()) {
        return false;
    }
    units.erase(found);
    return true;
}

std::unique_ptr<TSymbolTable> TScriptEngine::GetUnitTable(TSymbolTable* systemTable, TSymbolTable*)
{
    auto table = std::make_unique<TSymbolTable>(systemTable);
    const std::pair<const char*, IExecutable*> functions[] = {{"Print", PrintFunction.get()},
                                                              {"PrintLn", PrintLnFunction.get()}};
    for (const auto& [name, executable] : functions) {
        auto func = TFuncSymbol::CreateFromParams(*table, QString::fromLatin1(name), QString(),
                                                  {{false, "v", "Variant"}});
        // The symbol gets a plain pointer; ownership stays with the engine's shared_ptr members.
        func->Executable = executable;
        table->AddSymbol(std::move(func));
    }
    return table;
}
