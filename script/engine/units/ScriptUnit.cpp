/*
 * Attaches units to a script engine and turns a unit's declared items into the symbol table of one
 * compilation. GetUnitTable makes the table, links the dependencies and generates the items in a
 * fixed order. While it runs, items call back through GetSymbol for the names they need and
 * through KeepExecutable for the executables they make, and both work on CurrentTable, which is
 * set just for that time.
 */
#include "script/engine/units/ScriptUnit.h"

namespace {

// Owns an executable for as long as the table that holds it in its destruction list.
class TExecutableHolder : public TSymbol {
public:
    explicit TExecutableHolder(std::unique_ptr<IExecutable> executable)
        : TSymbol(QString(), nullptr), Executable(std::move(executable))
    {
    }
    std::unique_ptr<IExecutable> Executable;
};

template <class TItem>
void AppendItems(std::vector<TvsSymbol*>& items, const TvsCollection<TItem>& collection)
{
    for (const auto& item : collection) {
        items.push_back(item.get());
    }
}

} // namespace

TvsAbstractUnit::~TvsAbstractUnit()
{
    SetScript(nullptr);
}

void TvsAbstractUnit::SetScript(TScriptEngine* engine)
{
    // The old engine is left first, so a unit is registered with one engine at a time; null just
    // detaches.
    if (Engine != nullptr) {
        Engine->RemoveUnit(this);
        Engine->RemoveFreeNotification(this);
    }
    Engine = engine;
    if (Engine != nullptr) {
        Engine->FreeNotification(this);
        Engine->AddUnit(this);
    }
}

void TvsAbstractUnit::EngineDestroyed(TScriptEngine& engine)
{
    // The pointer is dropped without calling the engine, so the destructor's SetScript(nullptr)
    // does not touch a destroyed engine.
    if (Engine == &engine) {
        Engine = nullptr;
    }
}

TvsUnit::TvsUnit()
    : Arrays(*this), Classes(*this), Constants(*this), Forwards(*this), Functions(*this), Records(*this),
      Variables(*this)
{
}

void TvsUnit::SetUnitName(const QString& name)
{
    if (Script() != nullptr) {
        throw EGenerationError(
            QStringLiteral("Can't change UnitName while property \"Script\" is assigned!"));
    }
    UnitNameText = name;
}

std::vector<TvsSymbol*> TvsUnit::ItemsInOrder() const
{
    std::vector<TvsSymbol*> items;
    AppendItems(items, Forwards);
    AppendItems(items, Arrays);
    AppendItems(items, Classes);
    AppendItems(items, Records);
    AppendItems(items, Functions);
    AppendItems(items, Variables);
    AppendItems(items, Constants);
    return items;
}

std::unique_ptr<TSymbolTable> TvsUnit::GetUnitTable(TSymbolTable* systemTable, TSymbolTable* unitTable)
{
    auto table = std::make_unique<TSymbolTable>(systemTable);
    CurrentTable = table.get();
    // Clears CurrentTable on return and on a throw alike, since the table then belongs to the
    // caller or is gone.
    struct TForget {
        TSymbolTable*& Current;
        ~TForget() { Current = nullptr; }
    } forget{CurrentTable};
    if (UnitNameText.isEmpty()) {
        throw EGenerationError(QStringLiteral("Property TvsUnit.UnitName is undefined!"));
    }
    for (const QString& name : DependencyList) {
        auto* dependency = dynamic_cast<TUnitSymbol*>(unitTable->FindSymbol(name));
        if (dependency == nullptr) {
            throw EGenerationError(
                QStringLiteral("TvsUnit: \"%1\" -- Unit \"%2\" not found").arg(UnitNameText, name));
        }
        table->AddParent(dependency->Table);
        table->AddSymbol(std::make_unique<TUnitSymbol>(name, false, dependency->Table));
    }
    const std::vector<TvsSymbol*> items = ItemsInOrder();
    // The flags are reset before the first Generate, because generating one item may start others
    // further down the list.
    for (TvsSymbol* item : items) {
        item->IsGenerating = false;
        item->Generated = nullptr;
    }
    for (TvsSymbol* item : items) {
        // Already made on demand: an array whose element type is one of Records generates that
        // record early, and the record's own turn is skipped.
        if (item->IsGenerating) {
            continue;
        }
        try {
            item->Generate(*table, nullptr);
        } catch (const std::exception& error) {
            throw EGenerationError(
                QStringLiteral("TvsUnit: \"%1\" -- %2").arg(UnitNameText, QString::fromUtf8(error.what())));
        }
    }
    return table;
}

TSymbol* TvsUnit::GetSymbol(TSymbolTable& table, const QString& name)
{
    TSymbolTable& current = CurrentTable != nullptr ? *CurrentTable : table;
    if (TSymbol* sym = current.FindSymbol(name)) {
        return sym;
    }
    for (TvsSymbol* item : ItemsInOrder()) {
        if (item->Name.compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        // Started but not in the table yet, so it waits for itself: an array A with DataType A
        // ends here.
        if (item->IsGenerating) {
            throw EGenerationError(QStringLiteral("Circular reference to symbol \"%1\"").arg(name));
        }
        try {
            return item->Generate(current, nullptr);
        } catch (const std::exception& error) {
            // The text already names the failing item; this exception type lets the Generate calls
            // further out pass it on unchanged.
            throw EHandledGenerationError(QString::fromUtf8(error.what()));
        }
    }
    return nullptr;
}

IExecutable* TvsUnit::KeepExecutable(std::unique_ptr<IExecutable> executable)
{
    IExecutable* raw = executable.get();
    // Needs a running GetUnitTable, since CurrentTable is null otherwise.
    CurrentTable->AddToDestructionList(std::make_unique<TExecutableHolder>(std::move(executable)));
    return raw;
}
