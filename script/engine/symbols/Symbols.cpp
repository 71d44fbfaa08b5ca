/*
 * Describes the names and types of a script: their texts, their size in value slots, their initial
 * values and which types accept which. A symbol takes its size from its type on construction, so
 * types have to be complete before they are used. InitData and IsCompatible pass from values,
 * aliases, arrays and records down to the base types, which write the default value or consult the
 * compatibility table. Arrays and records lay their parts out one after another, and both filling
 * and comparing follow that layout.
 */
#include "script/engine/symbols/Symbols.h"

namespace {

// Rows: the type asked; columns: the type passed; Integer, Float, String, Boolean, DateTime, Variant.
constexpr bool BaseCompatibility[6][6] = {
    {1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 1, 1}, {0, 0, 1, 0, 0, 1},
    {0, 0, 0, 1, 0, 1}, {0, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1},
};

} // namespace

// Size is copied once: a type resized later does not change symbols already built with it. Without
// a type the size is 0.
TSymbol::TSymbol(const QString& name, TTypeSymbol* typ)
    : Name(name), Size(typ != nullptr ? typ->Size : 0), Typ(typ)
{
}

// Writes nothing, which suits symbols without data; kinds that have initial values override it.
void TSymbol::InitData(TData&, int) const {}

QString TypeCaption(const TSymbol* typ)
{
    return typ != nullptr ? typ->GetCaption() : QStringLiteral("???");
}

QString TValueSymbol::GetCaption() const
{
    return Name + QStringLiteral(": ") + TypeCaption(Typ);
}

// Uses the type's full description, so a record is spelled out with its members, where GetCaption
// gives just the member types.
QString TValueSymbol::GetDescription() const
{
    return Name + QStringLiteral(": ") + (Typ != nullptr ? Typ->GetDescription() : QStringLiteral("???"));
}

void TValueSymbol::InitData(TData& data, int offset) const
{
    if (Typ != nullptr) {
        Typ->InitData(data, offset);
    }
}

TConstSymbol::TConstSymbol(const QString& name, const TVariant& value, TTypeSymbol* typ)
    : TValueSymbol(name, typ), Data{value}
{
}

TConstSymbol::TConstSymbol(const QString& name, TData data, TTypeSymbol* typ)
    : TValueSymbol(name, typ), Data(std::move(data))
{
}

QString TConstSymbol::GetCaption() const
{
    return QStringLiteral("const ") + TValueSymbol::GetCaption();
}

QString TConstSymbol::GetDescription() const
{
    // Just the first slot is shown, even for a record or array constant; with no data the text
    // ends after " = ".
    const QString value = Data.empty() ? QString() : Data.front().ToString();
    return QStringLiteral("const ") + TValueSymbol::GetDescription() + QStringLiteral(" = ") + value;
}

QString TDataSymbol::GetDescription() const
{
    // The type's name keeps the text short where its description would spell out a whole record.
    return Typ != nullptr ? Name + QStringLiteral(": ") + Typ->Name : Name;
}

QString TParamSymbol::GetDescription() const
{
    return Name + QStringLiteral(": ") + (Typ != nullptr ? Typ->Name : QStringLiteral("???"));
}

QString TVarParamSymbol::GetDescription() const
{
    return QStringLiteral("var ") + GetCaption();
}

TAliasSymbol::TAliasSymbol(const QString& name, TTypeSymbol* typ) : TNameSymbol(name, typ) {}

void TAliasSymbol::InitData(TData& data, int offset) const
{
    // Typ is used unchecked here and in IsCompatible, so an alias must be built with a type.
    Typ->InitData(data, offset);
}

bool TAliasSymbol::IsCompatible(const TSymbol* typSym) const
{
    return Typ->IsCompatible(typSym);
}

TBaseSymbol::TBaseSymbol(const QString& name, const TVariant& defaultValue, TBaseTypeId id)
    : TNameSymbol(name, nullptr), DefaultValue(defaultValue), Id(id)
{
    // The base constructor left 0, as a base type has no Typ to take a size from; its value fills
    // one slot.
    Size = 1;
}

void TBaseSymbol::InitData(TData& data, int offset) const
{
    // The caller must have sized data already; nothing grows here.
    data[static_cast<size_t>(offset)] = DefaultValue;
}

bool TBaseSymbol::IsCompatible(const TSymbol* typSym) const
{
    // One step is enough to reach the real type, as an alias does not name another alias.
    if (const auto* alias = dynamic_cast<const TAliasSymbol*>(typSym)) {
        typSym = alias->Typ;
    }
    const auto* other = dynamic_cast<const TBaseSymbol*>(typSym);
    // Ids start at 1, the table at 0. Float expected and Integer passed reads row 1, column 0,
    // which is 0: refused. DateTime expected and Float passed reads row 4, column 1: accepted. A
    // null or non-base type is refused before the table is read.
    return other != nullptr && BaseCompatibility[static_cast<int>(Id) - 1][static_cast<int>(other->Id) - 1];
}

TArraySymbol::TArraySymbol(const QString& name, int lowBound, int highBound, TTypeSymbol* elementType)
    : TTypeSymbol(name, elementType)
{
    SetBounds(lowBound, highBound);
}

void TArraySymbol::SetBounds(int low, int high)
{
    LowBound = low;
    HighBound = high;
    // Both bounds count: 1..4 has 4 elements, and with elements of 2 slots Size is 8. A high bound
    // one below the low one gives an empty array.
    ElementCount = high - low + 1;
    Size = ElementCount * (Typ != nullptr ? Typ->Size : 0);
}

QString TArraySymbol::GetCaption() const
{
    // A low bound of 0 is left out: 0..4 reads "array [4]", while 1..4 reads "array [1..4]".
    const QString bounds =
        LowBound == 0 ? QString::number(HighBound) : QStringLiteral("%1..%2").arg(LowBound).arg(HighBound);
    return QStringLiteral("array [") + bounds + QStringLiteral("] of ") + TypeCaption(Typ);
}

void TArraySymbol::InitData(TData& data, int offset) const
{
    if (Typ->Size == 0) {
        return; // elements without data (empty records) need no initial values, however many
    }
    // With offset 10 and elements of 2 slots, the elements start at 10, 12, 14 and so on.
    for (int i = 0; i < ElementCount; ++i) {
        Typ->InitData(data, offset + i * Typ->Size);
    }
}

bool TArraySymbol::IsCompatible(const TSymbol* typSym) const
{
    const auto* other = dynamic_cast<const TArraySymbol*>(typSym);
    // Lengths are compared, not bounds, so 0..3 accepts 1..4 if the element types agree.
    return other != nullptr && other->ElementCount == ElementCount && Typ->IsCompatible(other->Typ);
}

TRecordSymbol::TRecordSymbol(const QString& name) : TTypeSymbol(name, nullptr) {}

void TRecordSymbol::AddMember(std::unique_ptr<TMemberSymbol> member)
{
    // The offset is the size so far, so it must be set before Size grows: members of 1, 8 and 1
    // slots land at 0, 1 and 9, and the record takes 10.
    member->Offset = Size;
    Size += member->Typ != nullptr ? member->Typ->Size : 0;
    Members.AddSymbol(std::move(member));
}

QString TRecordSymbol::GetCaption() const
{
    QString caption = QStringLiteral("record");
    for (int i = 0; i < Members.Count(); ++i) {
        caption +=
            (i == 0 ? QStringLiteral(" ") : QStringLiteral(", ")) + TypeCaption(Members.Symbol(i)->Typ);
    }
    return caption + QStringLiteral(" end");
}

QString TRecordSymbol::GetDescription() const
{
    QString description = QStringLiteral("record");
    for (int i = 0; i < Members.Count(); ++i) {
        description += QStringLiteral(" ") + Members.Symbol(i)->GetDescription();
    }
    return description + QStringLiteral(" end");
}

void TRecordSymbol::InitData(TData& data, int offset) const
{
    for (int i = 0; i < Members.Count(); ++i) {
        // The cast relies on Members being filled through AddMember, which takes nothing but
        // member symbols.
        const auto* member = static_cast<const TMemberSymbol*>(Members.Symbol(i));
        member->Typ->InitData(data, offset + member->Offset);
    }
}

bool TRecordSymbol::IsCompatible(const TSymbol* typSym) const
{
    const auto* other = dynamic_cast<const TRecordSymbol*>(typSym);
    if (other == nullptr || other->Members.Count() != Members.Count()) {
        return false;
    }
    // Records match by structure: the types are compared position by position, and member names
    // play no part.
    for (int i = 0; i < Members.Count(); ++i) {
        if (!Members.Symbol(i)->Typ->IsCompatible(other->Members.Symbol(i)->Typ)) {
            return false;
        }
    }
    return true;
}

TNilSymbol::TNilSymbol() : TTypeSymbol(QString(), nullptr)
{
    // A nil value takes a slot although there is no type to take the size from.
    Size = 1;
}

TUnitSymbol::TUnitSymbol(const QString& name, bool isTableOwner, TSymbolTable* table)
    : TNameSymbol(name, nullptr), IsTableOwner(isTableOwner), Table(table)
{
}

TUnitSymbol::~TUnitSymbol()
{
    // A table that belongs to someone else must survive the unit symbol.
    if (IsTableOwner) {
        delete Table;
    }
}
