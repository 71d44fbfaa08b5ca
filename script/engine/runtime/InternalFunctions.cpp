/*
 * Keeps the process-wide list of host functions and offers it to compilations as the unit
 * "Internal". RegisterInternalFunction appends to one shared TInternalUnit, and GetUnitTable
 * builds a fresh symbol table from the list on each call, so a function registered later is
 * missing from tables built before. A sorted list of signatures is maintained beside it for the
 * editor. The call watch is separate: one atomic pointer, not covered by the unit's mutex.
 */
#include "script/engine/runtime/InternalFunctions.h"

#include "script/engine/runtime/ProgramRun.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <mutex>

// Reads the texts in pairs: "@x", "Integer" becomes a var parameter x of type Integer. A last name
// without a type is ignored.
TParamList ConvertFuncParams(const QStringList& params)
{
    TParamList list;
    for (int i = 0; i + 1 < params.size(); i += 2) {
        const bool isVar = params[i].startsWith(QLatin1Char('@'));
        list.push_back({isVar, isVar ? params[i].mid(1) : params[i], params[i + 1]});
    }
    return list;
}

namespace {

struct TRegistration {
    std::shared_ptr<TInternalFunction> Function;
    QString Name;
    QStringList Params;
    QString ResultType;
};

// For F with a, Integer, @b, Float and result Float this gives "F=( a Integer, @b Float):Float";
// the "@" is kept.
QString SignatureOf(const QString& name, const QStringList& params, const QString& resultType)
{
    QString text = name + QStringLiteral("=(");
    for (int i = 0; i < params.size(); ++i) {
        text += QLatin1Char(' ') + params[i];
        if (i % 2 == 1 && i + 1 < params.size()) {
            text += QLatin1Char(',');
        }
    }
    text += QLatin1Char(')');
    if (!resultType.isEmpty()) {
        text += QLatin1Char(':') + resultType;
    }
    return text;
}

// Registrations come from libraries on any thread and are read by every compilation.
class TInternalUnit : public IScriptUnit {
public:
    QString GetUnitName() const override { return QStringLiteral("Internal"); }
    QStringList GetDependencies() const override { return {}; }

    std::unique_ptr<TSymbolTable> GetUnitTable(TSymbolTable* systemTable, TSymbolTable*) override
    {
        auto table = std::make_unique<TSymbolTable>(systemTable);
        // Held for the whole loop, since Add may reallocate Registrations from another thread.
        const std::lock_guard lock(Mutex);
        for (const TRegistration& reg : Registrations) {
            try {
                auto func = TFuncSymbol::CreateFromParams(*table, reg.Name, reg.ResultType,
                                                          ConvertFuncParams(reg.Params));
                func->Params.AddParent(table.get());
                // A bare pointer: the shared_ptr in Registrations keeps the function alive, and
                // entries are never removed.
                func->Executable = reg.Function.get();
                table->AddSymbol(std::move(func));
            } catch (const std::exception& error) {
                // One registration that fails stops the whole table; the new error names it.
                throw ESymbolError(QStringLiteral("AddInternalFunctions failed on %1\r\n%2")
                                       .arg(reg.Name, QString::fromUtf8(error.what())));
            }
        }
        return table;
    }

    void Add(TRegistration reg)
    {
        const std::lock_guard lock(Mutex);
        // The first signature of a name is listed, in order: hundreds of functions register at
        // start-up, so the list is kept sorted as it grows. Script names ignore case, so does
        // the list (the editor offers its completions in this order).
        if (const QString key = reg.Name.toLower(); !SignedNames.contains(key)) {
            SignedNames.insert(key);
            QString signature = SignatureOf(reg.Name, reg.Params, reg.ResultType);
            const auto place = std::lower_bound(Signatures.begin(), Signatures.end(), signature,
                                                [](const QString& a, const QString& b) {
                                                    return a.compare(b, Qt::CaseInsensitive) < 0;
                                                });
            Signatures.insert(place, std::move(signature));
        }
        Registrations.push_back(std::move(reg));
    }

    QStringList SignatureLines() const
    {
        const std::lock_guard lock(Mutex);
        return Signatures;
    }

private:
    // Guards the three containers below; mutable so that the const SignatureLines can lock it and
    // copy the list.
    mutable std::mutex Mutex;
    std::vector<TRegistration> Registrations;
    QSet<QString> SignedNames;
    QStringList Signatures;
};

// Built on first use, so registration also works from static initialisers in other source files.
TInternalUnit& TheInternalUnit()
{
    static TInternalUnit unit;
    return unit;
}

} // namespace

namespace {
std::atomic<const TInternalCallWatch*> CallWatch{nullptr};
} // namespace

void SetInternalCallWatch(const TInternalCallWatch* watch)
{
    CallWatch.store(watch);
}

const TInternalCallWatch* InternalCallWatch()
{
    // Pairs with the store in SetInternalCallWatch: whoever sees the pointer also sees the fields
    // written before it was set.
    return CallWatch.load(std::memory_order_acquire);
}

void RegisterInternalFunction(std::shared_ptr<TInternalFunction> function, const QString& name,
                              const QStringList& params, const QString& resultType)
{
    TheInternalUnit().Add({std::move(function), name, params, resultType});
}

QStringList InternalFunctionSignatures()
{
    return TheInternalUnit().SignatureLines();
}

IScriptUnit& InternalUnit()
{
    return TheInternalUnit();
}
