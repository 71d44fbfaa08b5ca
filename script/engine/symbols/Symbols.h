#pragma once

#include "script/engine/base/Variant.h"
#include "script/engine/symbols/SymbolTable.h"

#include <QString>
#include <stdexcept>

class TTypeSymbol;

// A symbol that cannot be built or completed; the compiler reports its text as a compile error.
class ESymbolError : public std::runtime_error {
public:
    explicit ESymbolError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Every name a script can use. Size counts value slots and is taken from the type.
class TSymbol {
public:
    TSymbol(const QString& name, TTypeSymbol* typ);
    virtual ~TSymbol() = default;
    TSymbol(const TSymbol&) = delete;
    TSymbol& operator=(const TSymbol&) = delete;

    virtual QString GetCaption() const { return Name; }
    virtual QString GetDescription() const { return GetCaption(); }
    // Writes the initial value of a value of this type into data from offset on.
    virtual void InitData(TData& data, int offset) const;
    // End-of-compilation check and set-up.
    virtual void Initialize() {}
    // Whether a value of type typSym is acceptable where this type is expected.
    virtual bool IsCompatible(const TSymbol* typSym) const { return typSym == this; }

    QString Name;
    int Size = 0;
    TTypeSymbol* Typ;
};

// Caption of a type that may be missing ("???").
QString TypeCaption(const TSymbol* typ);

class TValueSymbol : public TSymbol {
public:
    using TSymbol::TSymbol;
    QString GetCaption() const override;
    QString GetDescription() const override;
    void InitData(TData& data, int offset) const override;
};

class TConstSymbol : public TValueSymbol {
public:
    // A single value, or the whole data of a record or array constant.
    TConstSymbol(const QString& name, const TVariant& value, TTypeSymbol* typ);
    TConstSymbol(const QString& name, TData data, TTypeSymbol* typ);
    QString GetCaption() const override;
    QString GetDescription() const override;
    TData Data;
};

class TDataSymbol : public TValueSymbol {
public:
    using TValueSymbol::TValueSymbol;
    QString GetDescription() const override;
    int Level = 0;
    int StackAddr = 0;
};

class TParamSymbol : public TDataSymbol {
public:
    using TDataSymbol::TDataSymbol;
    QString GetDescription() const override;
};

// Passed by reference: its one slot holds the address of the caller's variable.
class TVarParamSymbol : public TParamSymbol {
public:
    TVarParamSymbol(const QString& name, TTypeSymbol* typ) : TParamSymbol(name, typ) { Size = 1; }
    QString GetDescription() const override;
};

class TTypeSymbol : public TSymbol {
public:
    using TSymbol::TSymbol;
};

class TNameSymbol : public TTypeSymbol {
public:
    using TTypeSymbol::TTypeSymbol;
};

// Another name of a type; Typ is the aliased type, never an alias itself.
class TAliasSymbol : public TNameSymbol {
public:
    TAliasSymbol(const QString& name, TTypeSymbol* typ);
    void InitData(TData& data, int offset) const override;
    bool IsCompatible(const TSymbol* typSym) const override;
};

enum class TBaseTypeId : std::int32_t { Integer = 1, Float, String, Boolean, DateTime, Variant };

class TBaseSymbol : public TNameSymbol {
public:
    TBaseSymbol(const QString& name, const TVariant& defaultValue, TBaseTypeId id);
    void InitData(TData& data, int offset) const override;
    bool IsCompatible(const TSymbol* typSym) const override;
    TVariant DefaultValue;
    TBaseTypeId Id;
};

class TArraySymbol : public TTypeSymbol {
public:
    TArraySymbol(const QString& name, int lowBound, int highBound, TTypeSymbol* elementType);
    void SetBounds(int low, int high);
    QString GetCaption() const override;
    void InitData(TData& data, int offset) const override;
    bool IsCompatible(const TSymbol* typSym) const override;
    int HighBound = 0;
    int LowBound = 0;
    int ElementCount = 0;
};

class TMemberSymbol : public TValueSymbol {
public:
    using TValueSymbol::TValueSymbol;
    int Offset = 0;
};

class TRecordSymbol : public TTypeSymbol {
public:
    explicit TRecordSymbol(const QString& name);
    void AddMember(std::unique_ptr<TMemberSymbol> member);
    QString GetCaption() const override;
    QString GetDescription() const override;
    void InitData(TData& data, int offset) const override;
    bool IsCompatible(const TSymbol* typSym) const override;
    TSymbolTable Members;
};

// The type of nil: nameless, one slot, accepted by every class.
class TNilSymbol : public TTypeSymbol {
public:
    TNilSymbol();
    QString GetCaption() const override { return QStringLiteral("nil"); }
    bool IsCompatible(const TSymbol* typSym) const override;
};

// A script unit's symbols under its name; the table is owned only when IsTableOwner is set.
class TUnitSymbol : public TNameSymbol {
public:
    TUnitSymbol(const QString& name, bool isTableOwner, TSymbolTable* table);
    ~TUnitSymbol() override;
    bool IsTableOwner;
    TSymbolTable* Table;
};
