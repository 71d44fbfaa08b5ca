#include "script/env/ScriptDebugSteps.h"

#include "core/base/DateHelpers.h"
#include "core/base/DateTexts.h"
#include "core/base/TextHelpers.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/symbols/SymbolTable.h"
#include "script/engine/symbols/Symbols.h"
#include "script/engine/tree/Program.h"

namespace {

// A date in the system's short format, optionally followed by a blank and a time of day.
bool TryDateTimeText(const QString& text, double& value)
{
    TDateTime date = 0;
    QString timePart;
    if (!TryLeadingDateSystem(text, date, timePart) || (!timePart.isEmpty() && !IsValidTimeText(timePart))) {
        return false;
    }
    value = date + (timePart.isEmpty() ? 0.0 : TimeTextToSeconds(timePart) / 86400.0);
    return true;
}

} // namespace

bool TDebugStepRequests::Pauses(int line, bool breakpoint)
{
    bool pause = breakpoint;
    if (SingleStep) {
        SingleStep = false;
        pause = true;
    }
    if (RunToLine > 0 && line >= RunToLine) {
        RunToLine = 0;
        pause = true;
    }
    return pause;
}

bool ConvertWatchValue(const QString& text, TVarKind kind, TVariant& value)
{
    switch (kind) {
    case TVarKind::Integer: {
        int number = 0;
        if (!TryStrToInt(text, number)) {
            return false;
        }
        value = TVariant(std::int32_t(number));
        return true;
    }
    case TVarKind::Float: {
        double number = 0;
        if (!TryStrToFloatLocal(text, number)) {
            return false;
        }
        value = TVariant(number);
        return true;
    }
    case TVarKind::Date: {
        double days = 0;
        if (!TryDateTimeText(text, days)) {
            return false;
        }
        value = TVariant::FromDate(days);
        return true;
    }
    case TVarKind::String:
        value = TVariant(text);
        return true;
    case TVarKind::Unassigned: // a row not read yet: nothing tells what the text is
        return false;
    default:
        value = TVariant(std::int32_t(0));
        return true;
    }
}

TVariant* TScopeVariables::Slot(const QString& name) const
{
    const TProgram* program = scope != nullptr ? scope : &run.Program();
    auto* data = dynamic_cast<TDataSymbol*>(program->Table->FindSymbol(name));
    if (!run.IsOpen() || data == nullptr || data->Size != 1) {
        return nullptr;
    }
    TStack& stack = run.Stack();
    try {
        // As the compiled code reaches it: a variable of the running routine through the frame,
        // one of an enclosing routine or of the main program through its level's base.
        const int base = data->Level == program->Level() ? stack.BasePointer : stack.LevelBase(data->Level);
        qsizetype address = base + data->StackAddr;
        if (address >= 0 && address < qsizetype(stack.Data.size()) && dynamic_cast<TVarParamSymbol*>(data) != nullptr) {
            address = stack.Data[size_t(address)].ToInt();
        }
        return address >= 0 && address < qsizetype(stack.Data.size()) ? &stack.Data[size_t(address)] : nullptr;
    } catch (const std::exception&) {
        return nullptr; // a routine that is not running has no frame
    }
}

TVariant TScopeVariables::Read(const QString& name) const
{
    const TVariant* slot = Slot(name);
    return slot != nullptr ? *slot : TVariant();
}

bool TScopeVariables::Write(const QString& name, const TVariant& value)
{
    TVariant* slot = Slot(name);
    if (slot == nullptr) {
        return false;
    }
    *slot = value;
    return true;
}
