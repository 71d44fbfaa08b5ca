/*
 * Builds the class types of a script, checks them and sets up the data of their instances.
 * InheritFrom comes first, then fields, methods and properties are added, and Initialize checks
 * the finished class. InstanceSize ties the steps together: it starts at the ancestor's size,
 * AddField raises it while handing out offsets, and TScriptObj allocates that many slots.
 * Inheritance tests and the search for a destroy event follow the Parent links upwards.
 */
#include "script/engine/symbols/ClassSymbols.h"

QString TPropertySymbol::GetCaption() const
{
    return QStringLiteral("property ") + TValueSymbol::GetCaption();
}

QString TPropertySymbol::GetDescription() const
{
    return QStringLiteral("property ") + TValueSymbol::GetDescription();
}

TClassOfSymbol::TClassOfSymbol(const QString& name, TClassSymbol* classSym) : TTypeSymbol(name, classSym)
{
    Size = 1;
}

// The cast relies on the constructor, which accepts only a TClassSymbol as the type.
TClassSymbol* TClassOfSymbol::Class() const
{
    return static_cast<TClassSymbol*>(Typ);
}

QString TClassOfSymbol::GetCaption() const
{
    return Typ != nullptr ? QStringLiteral("class of ") + Typ->Name : QStringLiteral("class of ???");
}

void TClassOfSymbol::InitData(TData& data, int offset) const
{
    data[static_cast<size_t>(offset)] = TVariant(QString());
}

// Follows the rule for instances: "class of X" accepts the metaclass of X or of a descendant of X.
bool TClassOfSymbol::IsCompatible(const TSymbol* typSym) const
{
    const auto* other = dynamic_cast<const TClassOfSymbol*>(typSym);
    return other != nullptr && Typ != nullptr && Typ->IsCompatible(other->Typ);
}

// Size is the single slot a variable of this class takes; the room for the fields is counted
// separately in InstanceSize.
TClassSymbol::TClassSymbol(const QString& name)
    : TTypeSymbol(name, nullptr),
      ClassOf(std::make_unique<TClassOfSymbol>(QStringLiteral("class of ") + name, this))
{
    Size = 1;
}

QString TClassSymbol::GetDescription() const
{
    QString text = Parent != nullptr
                       ? Name + QStringLiteral(" = class (") + Parent->Name + QStringLiteral(")\r\n")
                       : Name + QStringLiteral(" = class\r\n");
    for (int i = 0; i < Members.Count(); ++i) {
        text += QStringLiteral("   ") + Members.Symbol(i)->GetDescription() + QStringLiteral(";\r\n");
    }
    return text + QStringLiteral("end");
}

void TClassSymbol::InitData(TData& data, int offset) const
{
    data[static_cast<size_t>(offset)] = TVariant(0);
}

// A class counts as its own descendant. A null cls gives false, because the walk stops before null
// is compared.
bool TClassSymbol::InheritsFrom(const TClassSymbol* cls) const
{
    for (const TClassSymbol* c = this; c != nullptr; c = c->Parent) {
        if (c == cls) {
            return true;
        }
    }
    return false;
}

// This class is the receiving side: nil and descendants fit, an ancestor does not.
bool TClassSymbol::IsCompatible(const TSymbol* typSym) const
{
    if (dynamic_cast<const TNilSymbol*>(typSym) != nullptr) {
        return true;
    }
    const auto* other = dynamic_cast<const TClassSymbol*>(typSym);
    return other != nullptr && other->InheritsFrom(this);
}

void TClassSymbol::Initialize()
{
    if (IsForward) {
        throw ESymbolError(QStringLiteral("Class \"%1\" isn't defined completely").arg(GetCaption()));
    }
    for (int i = 0; i < Members.Count(); ++i) {
        auto* method = dynamic_cast<TMethodSymbol*>(Members.Symbol(i));
        if (method == nullptr) {
            continue;
        }
        // An abstract method may go without an executable; it is then skipped below as well.
        if (!method->IsAbstract && method->Executable == nullptr) {
            throw ESymbolError(QStringLiteral("Method \"%1\" of class \"%2\" not implemented")
                                   .arg(method->GetCaption(), GetCaption()));
        }
        if (method->Executable != nullptr) {
            method->Executable->InitSymbol(method);
        }
    }
}

// The offset is the size before the field is added: with 3 inherited slots, a one-slot field gets
// offset 3 and InstanceSize becomes 4. A field without a type takes no room.
void TClassSymbol::AddField(std::unique_ptr<TFieldSymbol> field)
{
    field->Offset = InstanceSize;
    InstanceSize += field->Typ != nullptr ? field->Typ->Size : 0;
    field->ClassSymbol = this;
    Members.AddSymbol(std::move(field));
}

void TClassSymbol::AddMethod(std::unique_ptr<TMethodSymbol> method)
{
    // Both flags are read before the move, which leaves method null.
    const bool abstract = method->IsAbstract;
    const bool overridesAbstract =
        method->IsOverride && method->ParentMeth != nullptr && method->ParentMeth->IsAbstract;
    Members.AddSymbol(std::move(method));
    if (abstract) {
        IsAbstract = true;
    } else if (overridesAbstract) {
        // Overriding one abstract method is not enough to make the class concrete: the flag is set
        // again if the table still holds another abstract one.
        IsAbstract = false;
        for (int i = 0; i < Members.Count(); ++i) {
            if (auto* m = dynamic_cast<TMethodSymbol*>(Members.Symbol(i)); m != nullptr && m->IsAbstract) {
                IsAbstract = true;
            }
        }
    }
}

void TClassSymbol::AddProperty(std::unique_ptr<TPropertySymbol> prop)
{
    Members.AddSymbol(std::move(prop));
}

// Must run before the first AddField: it overwrites InstanceSize, so own fields added earlier
// would share offsets with the inherited ones.
void TClassSymbol::InheritFrom(TClassSymbol* ancestor)
{
    Members.AddParent(&ancestor->Members);
    InstanceSize = ancestor->InstanceSize;
    Parent = ancestor;
}

bool TNilSymbol::IsCompatible(const TSymbol* typSym) const
{
    return dynamic_cast<const TClassSymbol*>(typSym) != nullptr ||
           dynamic_cast<const TNilSymbol*>(typSym) != nullptr;
}

namespace {

// A script class derived from a unit's class frees the unit's host object like the unit's class.
TObjectDestroyEvent InheritedDestroyEvent(const TClassSymbol* cls)
{
    // The nearest class with an event wins, so a derived class can replace its ancestor's event.
    for (; cls != nullptr; cls = cls->Parent) {
        if (cls->OnObjectDestroy) {
            return cls->OnObjectDestroy;
        }
    }
    return {};
}

} // namespace

// The event is copied into the object, so a later change to the class does not reach existing
// instances.
TScriptObj::TScriptObj(TClassSymbol* classSym)
    : ClassSym(classSym), Data(static_cast<size_t>(classSym->InstanceSize)),
      OnObjectDestroy(InheritedDestroyEvent(classSym))
{
    // The walk covers the ancestors too, as their fields lie in the same Data at the lower
    // offsets.
    for (const TClassSymbol* cls = classSym; cls != nullptr; cls = cls->Parent) {
        for (int i = 0; i < cls->Members.Count(); ++i) {
            if (const auto* field = dynamic_cast<const TFieldSymbol*>(cls->Members.Symbol(i))) {
                field->Typ->InitData(Data, field->Offset);
            }
        }
    }
}

TScriptObj::~TScriptObj()
{
    // Runs before the members are destroyed, so the event can still read Data. ExternalObject is
    // null if the host attached nothing.
    if (OnObjectDestroy) {
        OnObjectDestroy(this, ExternalObject);
    }
}
