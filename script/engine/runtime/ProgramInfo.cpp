/*
 * Lets host code reach a script program's variables, objects and routines by name. TProgramInfo
 * looks a symbol up, starting at the running function's parameters or the program's table, and
 * CreateInfo wraps its value in an information object suited to the type, while TInfoFunc wraps a
 * routine. Each value information works on a TPlace; when a data master stands behind it, reads
 * first refresh the place from the master and writes are passed on to it. Masters and TInfoFunc
 * run script routines through CallRoutine, which throws unless the program is open. Informations
 * and masters hold a plain reference to the run, so they must not outlive it.
 */
#include "script/engine/runtime/ProgramInfo.h"

#include "script/engine/runtime/CallNode.h"
#include "script/engine/runtime/DataNodes.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/symbols/ClassSymbols.h"

namespace {

// Follows a chain of aliases down to the real type. A null type ends the loop at once and comes
// back as null.
TTypeSymbol* Unaliased(TTypeSymbol* typ)
{
    while (auto* alias = dynamic_cast<TAliasSymbol*>(typ)) {
        typ = alias->Typ;
    }
    return typ;
}

void RequireOpen(const TProgramRun& run)
{
    if (!run.IsOpen()) {
        throw EInfoError(QStringLiteral("The program is not open: run it first"));
    }
}

// Data the host holds for a call: a temporary parameter, a value handed to a write function.
class THeldDataNode : public TRunDataNode {
public:
    // Shares ownership of the slots, so they stay alive until the call has written a var parameter
    // back, even if the caller keeps no pointer of its own.
    explicit THeldDataNode(std::shared_ptr<TData> data) : TRunDataNode(NullPos), Held(std::move(data)) {}
    TSlotRef Ref(TProgramRun&) override { return {Held.get(), 0}; }
    // The slots are in a vector of their own, so the address from Ref counts from its start and
    // not from a frame of the run's stack.
    bool IsStackData() const override { return false; }

private:
    std::shared_ptr<TData> Held;
};

// How one argument of a host call is passed: a var parameter through a copy that is written back
// into the held data after the call, a value of several slots whole, a value of one slot as is.
TArgPass PassHeld(const TParamSymbol* param, const std::shared_ptr<TData>& data)
{
    // Tested before the size, so that a var parameter keeps sharing the holder's data: what the
    // routine assigns can then be read there after the call.
    if (dynamic_cast<const TVarParamSymbol*>(param) != nullptr) {
        return {std::make_unique<THeldDataNode>(data), TPassKind::FieldCopy, 1};
    }
    // A parameter without a type falls through to the one-slot case below.
    if (param->Typ != nullptr && param->Typ->Size >= 2) {
        return {std::make_unique<THeldDataNode>(data), TPassKind::Data, param->Typ->Size};
    }
    // The value is copied into the constant, so the call cannot change the holder's data. Empty
    // data is passed as a default TVariant.
    return {std::make_unique<TConstNode>(NullPos, TData{data->empty() ? TVariant() : data->front()}),
            TPassKind::Value, 1};
}

// Calls a routine from host code, bound to an object or a class when it is a method; the result's
// slots, empty for a procedure. A procedure passes the step hook, so a stop request ends it.
TData CallRoutine(TProgramRun& run, TFuncSymbol* func, TScriptObj* obj, TClassSymbol* cls,
                  std::vector<TArgPass> args, void* externalObject)
{
    RequireOpen(run);
    TCallKind kind = TCallKind::Plain;
    // Stays null for plain routines, constructors and class methods, which are called without an
    // instance.
    TRunNodePtr base;
    if (auto* method = dynamic_cast<TMethodSymbol*>(func)) {
        if (func->Kind == TFuncKind::fkConstructor) {
            kind = TCallKind::Constructor;
        } else if (method->IsClassMethod) {
            kind = TCallKind::ClassMethod;
        } else {
            kind = func->Kind == TFuncKind::fkDestructor ? TCallKind::Destructor : TCallKind::Method;
            // The instance travels as its id in a constant node; without an object the id is 0.
            base = std::make_unique<TConstNode>(NullPos, TData{TVariant(obj != nullptr ? obj->Id : 0)});
        }
        // A class given by the caller wins, then the actual class of the object, then the class
        // that declares the method. The property masters pass null and so get the object's class.
        if (cls == nullptr) {
            cls = obj != nullptr ? obj->ClassSym : method->ClassSymbol;
        }
        if ((kind == TCallKind::Constructor || kind == TCallKind::ClassMethod) && cls == nullptr) {
            throw EInfoError(QStringLiteral("No class to call \"%1\" on").arg(func->Name));
        }
    }
    // A constructor yields a value even when its symbol has no Result: the one slot that refers to
    // the new object.
    const bool hasResult = func->Result != nullptr || kind == TCallKind::Constructor;
    TCallNode call(NullPos, func, kind, std::move(base), cls, std::move(args), !hasResult);
    call.ExternalObject = externalObject;
    if (!hasResult) {
        call.Exec(run);
        return {};
    }
    // Ref makes the call and tells where the result lies. The slots are copied out before
    // returning, because the place belongs to the call and not to the caller.
    const TSlotRef ref = call.Ref(run);
    // At least one slot is taken: a constructor without a Result symbol gives 1, a record result
    // of size 3 gives 3.
    const int size = func->Result != nullptr ? std::max(1, func->Result->Size) : 1;
    return TData(ref.Data->begin() + ref.Addr, ref.Data->begin() + ref.Addr + size);
}

// Where an information's value lives: in the stack (no holder), in an object's data or in data
// of its own (the holder keeps either alive), from Offset on; a data master may stand behind it.
struct TPlace {
    // The vector and an offset are kept instead of a pointer to a slot, so a place still finds its
    // slot after the vector has reallocated.
    TData* Data = nullptr;
    std::shared_ptr<TData> Holder;
    int Offset = 0;
    IDataMasterPtr Master;

    static TPlace Own(TData data, IDataMasterPtr master = nullptr)
    {
        // The raw address is fetched before the holder is moved from. Moving a shared_ptr leaves
        // the vector where it is, so the address stays right.
        auto holder = std::make_shared<TData>(std::move(data));
        TData* raw = holder.get();
        return {raw, std::move(holder), 0, std::move(master)};
    }
    // A part shares the holder and the master of the whole, so it keeps the data alive and its
    // writes reach the master too. The offset is absolute within Data, not relative to this place.
    TPlace At(int offset) const { return {Data, Holder, offset, Master}; }
};

// Declared ahead because the helpers and the information classes below create further informations
// for fields, members, elements and results.
IInfoPtr CreateInfo(TProgramRun& run, TTypeSymbol* typ, TPlace place);

// A field of an object; the information keeps the object alive.
IInfoPtr FieldInfo(TProgramRun& run, const std::shared_ptr<TScriptObj>& obj, const TFieldSymbol* field)
{
    if (obj == nullptr) {
        throw EInfoError(QStringLiteral("Object reference needed to read/write an object field"));
    }
    // The aliasing constructor of shared_ptr: the pointer leads to the object's Data but counts as
    // an owner of the whole object.
    auto data = std::shared_ptr<TData>(obj, &obj->Data);
    return CreateInfo(run, field->Typ, {data.get(), data, field->Offset, nullptr});
}

// A value kept by a data master: data of its own, starting with the type's initial value.
IInfoPtr MasteredInfo(TProgramRun& run, TTypeSymbol* typ, IDataMasterPtr master)
{
    // The slots must exist before the master is asked, since Read fills the vector in place and
    // does not resize it.
    TData initial(static_cast<size_t>(typ->Size));
    typ->InitData(initial, 0);
    return CreateInfo(run, typ, TPlace::Own(std::move(initial), std::move(master)));
}

// The base of all informations: each operation except TypeSym fails with an error, and a derived
// class overrides those that make sense for its kind of symbol.
class TInfo : public IInfo {
public:
    TInfo(TProgramRun& run, TTypeSymbol* typ, TPlace place) : Run(run), Typ(typ), Place(std::move(place)) {}

    IInfoPtr Call() override { Fail("Call"); }
    IInfoPtr Call(const std::vector<TVariant>&) override { Fail("Call"); }
    IInfoPtr Element(const std::vector<int>&) override { Fail("Element"); }
    IInfoPtr GetConstructor(const QString&, void*) override { Fail("GetConstructor"); }
    TData Data() override { Fail("Data"); }
    void* ExternalObject() override { Fail("ExternalObject"); }
    IInfoPtr Member(const QString&) override { Fail("Member"); }
    IInfoPtr Method(const QString&) override { Fail("Method"); }
    TScriptObj* Obj() override { Fail("Obj"); }
    IInfoPtr Parameter(const QString&) override { Fail("Parameter"); }
    TTypeSymbol* TypeSym() override { return Typ; }
    TVariant Value() override { Fail("Value"); }
    void SetData(const TData&) override { Fail("Data"); }
    void SetExternalObject(void*) override { Fail("ExternalObject"); }
    void SetValue(const TVariant&) override { Fail("Value"); }

protected:
    // Being noreturn lets the operations above that have a return type consist of this call alone.
    [[noreturn]] void Fail(const char* operation) const
    {
        throw EInfoError(QStringLiteral("Operation \"IInfo.%1\" not possible on a symbol of type \"%2\"!")
                             .arg(QString::fromLatin1(operation), TypeCaption(Typ)));
    }
    // Counts from the start of the place: with Offset 4, Slot(1) is element 5 of the vector. The
    // index is not checked, and the reference must not be kept across a call that may resize the
    // vector.
    TVariant& Slot(int i = 0) const { return (*Place.Data)[static_cast<size_t>(Place.Offset + i)]; }
    // Reads the whole mastered value, even for a place that is only a part of it. Without a master
    // the slots themselves are the truth and nothing happens.
    void Refresh() const
    {
        if (Place.Master) {
            Place.Master->Read(*Place.Data);
        }
    }

    TProgramRun& Run;
    // Already free of aliases when it comes from CreateInfo. TInfoFunc has none, and TInfoClassOf
    // replaces it by the class it finds.
    TTypeSymbol* Typ;
    TPlace Place;
};

// Reads and writes slots directly: Value for types of exactly one slot, Data for any size. The
// informations for records, arrays and classes build on it.
class TInfoData : public TInfo {
public:
    using TInfo::TInfo;

    TVariant Value() override
    {
        // Comes before the size check, so a property's read function runs even when the value then
        // turns out to be too large for Value.
        Refresh();
        if (Typ->Size != 1) {
            throw EInfoError(
                QStringLiteral("To read a value of complex type \"%1\" use .Data!").arg(TypeCaption(Typ)));
        }
        return Slot();
    }
    void SetValue(const TVariant& value) override
    {
        if (Typ->Size != 1) {
            throw EInfoError(
                QStringLiteral("To write values of type \"%1\" use .Data!").arg(TypeCaption(Typ)));
        }
        Slot() = value;
        // The master gets the whole vector, not just the changed slot, because a property or
        // external variable is written as one value.
        if (Place.Master) {
            Place.Master->Write(*Place.Data);
        }
    }
    TData Data() override
    {
        Refresh();
        const auto first = Place.Data->begin() + Place.Offset;
        return TData(first, first + Typ->Size);
    }
    void SetData(const TData& data) override
    {
        // The sizes must match exactly: a record of 3 slots takes neither 2 nor 4, so the copy
        // below stays within the value.
        if (static_cast<int>(data.size()) != Typ->Size) {
            throw EInfoError(QStringLiteral("Input data of invalid size: %1 instead of %2")
                                 .arg(data.size())
                                 .arg(Typ->Size));
        }
        std::copy(data.begin(), data.end(), Place.Data->begin() + Place.Offset);
        if (Place.Master) {
            // A master takes only complete values. For a member of 2 slots inside a property of 3
            // slots the sizes differ, and the error names the property whose Data should be used
            // instead.
            if (Place.Master->Size() != Typ->Size) {
                Run.Msgs().RaiseError(
                    QStringLiteral("Use the .Data property of the type \"%1\" instead of \"%2\"")
                        .arg(Place.Master->Caption(), TypeCaption(Typ)));
            }
            Place.Master->Write(*Place.Data);
        }
    }
};

// A routine ready to be called, perhaps bound to an object or a class. Arguments are either set
// beforehand through Parameter and used by Call without values, or handed over directly to the
// other Call.
class TInfoFunc : public TInfo {
public:
    TInfoFunc(TProgramRun& run, TFuncSymbol* func, std::shared_ptr<TScriptObj> obj, TClassSymbol* cls)
        : TInfo(run, nullptr, {}), Func(func), Object(std::move(obj)), Class(cls)
    {
    }

    IInfoPtr Call() override
    {
        // Parameters the host never touched are passed with their type's initial value.
        CreateTempParams();
        std::vector<TArgPass> args;
        for (const TTempParam& temp : TempParams) {
            // The data is shared with the call, so after it Parameter shows what a var parameter
            // was set to. The same data serves the next call again.
            args.push_back(PassHeld(temp.Param, temp.Data));
        }
        return ResultInfo(CallRoutine(Run, Func, Object.get(), Class, std::move(args), External));
    }

    IInfoPtr Call(const std::vector<TVariant>& values) override
    {
        const TScriptRunningScope scriptRunning;
        const bool wasRunning = Run.ExchangeRunning(true);
        // A destructor restores the flag, so the previous state returns on every way out,
        // including the exceptions thrown below.
        struct TRestore {
            TProgramRun& Run;
            bool WasRunning;
            ~TRestore() { Run.ExchangeRunning(WasRunning); }
        } restore{Run, wasRunning};
        // The count must match exactly; missing arguments are not filled in here.
        if (static_cast<int>(values.size()) != Func->ParamCount()) {
            throw EInfoError(WrongArgumentCountText(values.size(), *Func));
        }
        std::vector<TArgPass> args;
        for (size_t i = 0; i < values.size(); ++i) {
            TParamSymbol* param = Func->Param(static_cast<int>(i));
            // One TVariant fills one slot, so records and arrays of several slots cannot come in
            // this way.
            if (param->Typ != nullptr && param->Typ->Size > 1) {
                throw EInfoError(SeveralSlotsParameterText(*param, *Func));
            }
            // Each value gets a holder of its own that only the argument keeps; what a var
            // parameter is set to does not return to the caller's values.
            args.push_back(PassHeld(param, std::make_shared<TData>(TData{values[i]})));
        }
        return ResultInfo(CallRoutine(Run, Func, Object.get(), Class, std::move(args), External));
    }

    IInfoPtr Parameter(const QString& name) override
    {
        CreateTempParams();
        for (const TTempParam& temp : TempParams) {
            if (temp.Param->Name.compare(name, Qt::CaseInsensitive) == 0) {
                // The information works on the very data that Call without values passes, so
                // setting it sets the argument. Names are compared without regard to case.
                return CreateInfo(Run, temp.Param->Typ, {temp.Data.get(), temp.Data, 0, nullptr});
            }
        }
        throw EInfoError(
            QStringLiteral("No parameter \"%1\" found in function \"%2\"").arg(name, Func->GetCaption()));
    }

    void* ExternalObject() override { return External; }
    void SetExternalObject(void* externalObject) override { External = externalObject; }

private:
    // A temporary copy of one parameter, filled with its type's initial value.
    struct TTempParam {
        TParamSymbol* Param;
        std::shared_ptr<TData> Data;
    };

    void CreateTempParams()
    {
        // Created once and then kept; making them anew would lose the values set through
        // Parameter.
        if (!TempParams.empty() || Func->ParamCount() == 0) {
            return;
        }
        for (int i = 0; i < Func->ParamCount(); ++i) {
            TParamSymbol* param = Func->Param(i);
            auto data = std::make_shared<TData>(static_cast<size_t>(std::max(1, param->Typ->Size)));
            param->Typ->InitData(*data, 0);
            TempParams.push_back({param, std::move(data)});
        }
    }

    IInfoPtr ResultInfo(TData result) const
    {
        // A constructor's slot is typed with the class it was called on, so CreateInfo builds a
        // class information that looks up the new object from its id.
        if (Func->Kind == TFuncKind::fkConstructor) {
            auto* cls = Class != nullptr ? Class : Object != nullptr ? Object->ClassSym : nullptr;
            return CreateInfo(Run, cls, TPlace::Own(std::move(result)));
        }
        if (Func->Result == nullptr) {
            // The caller of a procedure gets a null information and must not use it.
            return nullptr;
        }
        return CreateInfo(Run, Func->Result->Typ, TPlace::Own(std::move(result)));
    }

    TFuncSymbol* Func;
    std::shared_ptr<TScriptObj> Object;
    TClassSymbol* Class;
    void* External = nullptr;
    std::vector<TTempParam> TempParams;
};

// Finds methods for class-typed values. Object is set by TInfoClassObj; it stays null for a class
// reference, where only the class is known.
class TInfoClass : public TInfoData {
public:
    using TInfoData::TInfoData;

    IInfoPtr Method(const QString& name) override
    {
        auto* cls = dynamic_cast<TClassSymbol*>(Typ);
        if (cls == nullptr) {
            throw EInfoError(
                QStringLiteral("\"%1\" is not a class and has no method \"%2\"").arg(TypeCaption(Typ), name));
        }
        // The object's actual class replaces the declared type: for a TBase variable that holds a
        // TChild the search starts in TChild.
        if (Object != nullptr) {
            cls = Object->ClassSym;
        }
        auto* method = dynamic_cast<TMethodSymbol*>(cls->Members.FindSymbol(name));
        if (method == nullptr) {
            throw EInfoError(
                QStringLiteral("Method \"%1\" not found in class \"%2\"").arg(name, cls->GetCaption()));
        }
        // The class goes along with the object, since constructors and class methods called
        // without an object need it.
        return std::make_shared<TInfoFunc>(Run, method, Object, cls);
    }
    TScriptObj* Obj() override { return Object.get(); }
    IInfoPtr GetConstructor(const QString& name, void* externalObject) override
    {
        IInfoPtr constructor = Method(name);
        // Must be set before the call, which passes on the pointer stored at that moment.
        constructor->SetExternalObject(externalObject);
        return constructor;
    }

protected:
    std::shared_ptr<TScriptObj> Object;
};

// Stands behind a property's value: a property backed by a field copies slots from or to the
// object, one backed by a method calls it.
class TPropertyDataMaster : public IDataMaster {
public:
    TPropertyDataMaster(TProgramRun& run, std::shared_ptr<TScriptObj> obj, TPropertySymbol* prop)
        : Run(run), Object(std::move(obj)), Prop(prop)
    {
    }
    QString Caption() const override { return Prop->GetCaption(); }
    int Size() const override { return Prop->Typ->Size; }
    void Read(TData& data) override
    {
        if (auto* func = dynamic_cast<TFuncSymbol*>(Prop->ReadSym)) {
            // Runs script code, so merely reading a property can have side effects or throw. The
            // shorter of the two sizes limits the copy.
            TData value = CallRoutine(Run, func, Object.get(), nullptr, {}, nullptr);
            std::copy(value.begin(), value.begin() + std::min(value.size(), data.size()), data.begin());
        } else if (auto* field = dynamic_cast<TFieldSymbol*>(Prop->ReadSym)) {
            const auto first = Object->Data.begin() + field->Offset;
            std::copy(first, first + static_cast<std::ptrdiff_t>(data.size()), data.begin());
        }
    }
    void Write(const TData& data) override
    {
        if (auto* func = dynamic_cast<TFuncSymbol*>(Prop->WriteSym)) {
            std::vector<TArgPass> args;
            // The new value is the method's only argument and is held in a copy of its own during
            // the call.
            args.push_back(PassHeld(func->Param(0), std::make_shared<TData>(data)));
            CallRoutine(Run, func, Object.get(), nullptr, std::move(args), nullptr);
        } else if (auto* field = dynamic_cast<TFieldSymbol*>(Prop->WriteSym)) {
            std::copy(data.begin(), data.end(), Object->Data.begin() + field->Offset);
        }
    }

private:
    TProgramRun& Run;
    // Must not be null, as field access uses it unchecked; Member tests it before creating a
    // master.
    std::shared_ptr<TScriptObj> Object;
    TPropertySymbol* Prop;
};

class TInfoClassObj : public TInfoClass {
public:
    TInfoClassObj(TProgramRun& run, TTypeSymbol* typ, TPlace place) : TInfoClass(run, typ, std::move(place))
    {
        // The slot must be read from the master first, otherwise the id would still be the initial
        // value. The object is looked up once here, so a later change of the slot does not change
        // Object.
        Refresh();
        Object = Run.ScriptObjRef(Slot().ToInt());
    }

    IInfoPtr Member(const QString& name) override
    {
        // The actual class gives access to members that the declared type does not have; without
        // an object the declared type still serves to tell which error applies.
        auto* cls = Object != nullptr ? Object->ClassSym : dynamic_cast<TClassSymbol*>(Typ);
        // Fields and properties of the ancestors belong to the object too.
        TSymbol* member = cls != nullptr ? cls->Members.FindSymbol(name) : nullptr;
        if (auto* field = dynamic_cast<TFieldSymbol*>(member)) {
            return FieldInfo(Run, Object, field);
        }
        if (auto* prop = dynamic_cast<TPropertySymbol*>(member)) {
            if (Object == nullptr) {
                throw EInfoError(QStringLiteral("Object reference needed to read/write an object field"));
            }
            return MasteredInfo(Run, prop->Typ, std::make_shared<TPropertyDataMaster>(Run, Object, prop));
        }
        throw EInfoError(QStringLiteral("\"%1\" isn't a member of class \"%2\"").arg(name, TypeCaption(cls)));
    }
};

// The slot of a class reference holds the class name. It is looked up in the program's table and
// the found class becomes the type, because Method accepts only a class symbol; an unknown name
// leaves the type as it was.
class TInfoClassOf : public TInfoClass {
public:
    TInfoClassOf(TProgramRun& run, TTypeSymbol* typ, TPlace place) : TInfoClass(run, typ, std::move(place))
    {
        Refresh();
        if (auto* cls = dynamic_cast<TClassSymbol*>(Run.Program().Table->FindSymbol(Slot().ToString()))) {
            Typ = cls;
        }
    }
};

class TInfoRecord : public TInfoData {
public:
    using TInfoData::TInfoData;
    IInfoPtr Member(const QString& name) override
    {
        // Needs no check, since CreateInfo makes this information only for record symbols with
        // aliases removed.
        auto* record = static_cast<TRecordSymbol*>(Typ);
        auto* member = dynamic_cast<TMemberSymbol*>(record->Members.FindLocal(name));
        if (member == nullptr) {
            throw EInfoError(
                QStringLiteral("No member \"%1\" found in record \"%2\"").arg(name, record->GetCaption()));
        }
        // The member's offset counts from the record: a record at 10 with a member at 2 gives slot
        // 12.
        return CreateInfo(Run, member->Typ, Place.At(Place.Offset + member->Offset));
    }
};

class TInfoArray : public TInfoData {
public:
    using TInfoData::TInfoData;
    IInfoPtr Element(const std::vector<int>& indices) override
    {
        TTypeSymbol* typ = Typ;
        int offset = Place.Offset;
        // Each index goes one dimension deeper. Fewer indices than dimensions yield the inner
        // array, and none at all the whole array.
        for (size_t dim = 0; dim < indices.size(); ++dim) {
            auto* array = dynamic_cast<TArraySymbol*>(Unaliased(typ));
            if (array == nullptr) {
                throw EInfoError(QStringLiteral("\"%1\" is not an array!").arg(TypeCaption(typ)));
            }
            const int index = indices[dim];
            // Both bounds are inclusive. The message counts dimensions from 0.
            if (index < array->LowBound || index > array->HighBound) {
                throw EInfoError(QStringLiteral("Index %1 out of bounds (value: %2 range: %3..%4)")
                                     .arg(dim)
                                     .arg(index)
                                     .arg(array->LowBound)
                                     .arg(array->HighBound));
            }
            // With array [1..3] of array [0..4] of one-slot values, the indices 2 and 3 add (2 -
            // 1) * 5 and (3 - 0) * 1, so the element lies 8 slots after the start.
            offset += (index - array->LowBound) * array->Typ->Size;
            typ = array->Typ;
        }
        return CreateInfo(Run, typ, Place.At(offset));
    }
};

// Serves an external variable of a unit through its read and write functions.
class TExternalVarDataMaster : public IDataMaster {
public:
    TExternalVarDataMaster(TProgramRun& run, TExternalVarSymbol* var) : Run(run), Var(var) {}
    QString Caption() const override { return Var->GetCaption(); }
    int Size() const override { return Var->Typ->Size; }
    void Read(TData& data) override
    {
        // Without a read function the data keeps what it had, at first the type's initial value.
        if (Var->ReadFunc) {
            TData value = CallRoutine(Run, Var->ReadFunc.get(), nullptr, nullptr, {}, nullptr);
            std::copy(value.begin(), value.begin() + std::min(value.size(), data.size()), data.begin());
        }
    }
    void Write(const TData& data) override
    {
        if (Var->WriteFunc) {
            std::vector<TArgPass> args;
            args.push_back(PassHeld(Var->WriteFunc->Param(0), std::make_shared<TData>(data)));
            CallRoutine(Run, Var->WriteFunc.get(), nullptr, nullptr, std::move(args), nullptr);
        }
    }

private:
    TProgramRun& Run;
    TExternalVarSymbol* Var;
};

// Chooses the information class by the kind of type, after removing aliases so that the casts see
// the real symbol. For classes and class references the constructor already refreshes the place,
// so creating the information may run a property's read function. A null or unsupported type
// throws.
IInfoPtr CreateInfo(TProgramRun& run, TTypeSymbol* typ, TPlace place)
{
    typ = Unaliased(typ);
    if (dynamic_cast<TBaseSymbol*>(typ) != nullptr) {
        return std::make_shared<TInfoData>(run, typ, std::move(place));
    }
    if (dynamic_cast<TRecordSymbol*>(typ) != nullptr) {
        return std::make_shared<TInfoRecord>(run, typ, std::move(place));
    }
    if (dynamic_cast<TArraySymbol*>(typ) != nullptr) {
        return std::make_shared<TInfoArray>(run, typ, std::move(place));
    }
    if (dynamic_cast<TClassSymbol*>(typ) != nullptr) {
        return std::make_shared<TInfoClassObj>(run, typ, std::move(place));
    }
    if (dynamic_cast<TClassOfSymbol*>(typ) != nullptr) {
        return std::make_shared<TInfoClassOf>(run, typ, std::move(place));
    }
    throw EInfoError(QStringLiteral("Internal error: no information for type \"%1\"").arg(TypeCaption(typ)));
}

} // namespace

// Remembers the current base pointer, so it must be created while the frame of the served call is
// the current one. Later calls may move the stack's base pointer without disturbing access to the
// parameters.
TProgramInfo::TProgramInfo(TProgramRun& run, TFuncSymbol* func, int argCount)
    : ProgramRun(run), FuncSym(func), Args(argCount), FrameBase(run.Stack().BasePointer)
{
}

TProgramInfo::TProgramInfo(TProgramRun& run) : TProgramInfo(run, nullptr, 0) {}

void TProgramInfo::SetFuncSym(TFuncSymbol* func)
{
    // Only the symbol changes; the frame base and argument count stay those of the constructor.
    FuncSym = func;
}

TSymbolTable* TProgramInfo::Table() const
{
    return FuncSym != nullptr ? &FuncSym->Params : ProgramRun.Program().Table.get();
}

// The slot of a parameter, "Result" or "Self" of the running call: the host functions' fast path.
TVariant* TProgramInfo::ParamSlot(const QString& name) const
{
    // Null means there is no such slot, and ReadVar and WriteVar then take the slower way through
    // GetVarInfo.
    if (FuncSym == nullptr) {
        return nullptr;
    }
    auto* param = dynamic_cast<TDataSymbol*>(FuncSym->Params.FindLocal(name));
    if (param == nullptr) {
        param = dynamic_cast<TDataSymbol*>(FuncSym->InternalParams.FindLocal(name));
    }
    return param != nullptr ? ParamSlot(param) : nullptr;
}

TVariant* TProgramInfo::ParamSlot(const TDataSymbol* param) const
{
    // The result points into the stack's vector and is good only until that vector grows, so it
    // should be used at once.
    TData& data = ProgramRun.Stack().Data;
    TVariant* own = &data[static_cast<size_t>(FrameBase + param->StackAddr)];
    if (dynamic_cast<const TVarParamSymbol*>(param) == nullptr) {
        return own;
    }
    // The own slot of a var parameter holds a reference; the value itself is in the slot that it
    // leads to.
    return &data[static_cast<size_t>(ProgramRun.Stack().ReferencedSlot(FrameBase + param->StackAddr))];
}

TVariant TProgramInfo::ReadVar(const QString& name) const
{
    if (const TVariant* slot = ParamSlot(name)) {
        return *slot;
    }
    return GetVarInfo(name)->Value();
}

void TProgramInfo::WriteVar(const QString& name, const TVariant& value)
{
    // Tested first, so this name goes to the function's result and is never looked up as a
    // variable.
    if (name.compare(QLatin1String("Result"), Qt::CaseInsensitive) == 0) {
        SetResult(value);
    } else if (TVariant* slot = ParamSlot(name)) {
        *slot = value;
    } else {
        GetVarInfo(name)->SetValue(value);
    }
}

TData TProgramInfo::ReadData(const QString& name) const
{
    return GetVarInfo(name)->Data();
}

void TProgramInfo::WriteData(const QString& name, const TData& data)
{
    GetVarInfo(name)->SetData(data);
}

TVariant TProgramInfo::Value(int paramIndex) const
{
    // Counts from 0 and needs a function symbol and a valid index, as neither is checked here.
    return *ParamSlot(FuncSym->Param(paramIndex));
}

void TProgramInfo::SetResult(const TVariant& value)
{
    // Fills one slot. Without a function, or in a procedure, the value is dropped without an
    // error.
    if (FuncSym != nullptr && FuncSym->Result != nullptr) {
        ProgramRun.Stack().Data[static_cast<size_t>(FrameBase + FuncSym->Result->StackAddr)] = value;
    }
}

bool TProgramInfo::FuncExists(const QString& name) const
{
    return dynamic_cast<TFuncSymbol*>(Table()->FindSymbol(name)) != nullptr;
}

bool TProgramInfo::VarExists(const QString& name) const
{
    // An unknown name gives a null symbol, which the cast turns into false, as it does a symbol of
    // another kind.
    return dynamic_cast<TDataSymbol*>(Table()->FindSymbol(name)) != nullptr;
}

IInfoPtr TProgramInfo::GetVarInfo(const QString& name) const
{
    TSymbol* sym = Table()->FindSymbol(name);
    if (sym == nullptr) {
        throw EInfoError(QStringLiteral("Variable \"%1\" not found").arg(name));
    }
    TStack& stack = ProgramRun.Stack();
    if (auto* data = dynamic_cast<TDataSymbol*>(sym)) {
        // Stack slots have meaning only in an open program; a constant further down can be read
        // without one.
        RequireOpen(ProgramRun);
        const bool isOwnParam =
            FuncSym != nullptr && (FuncSym->Params.Contains(data) || FuncSym->InternalParams.Contains(data));
        // Own parameters use the frame remembered at construction, other variables the current
        // frame of their declaration level.
        const int base = isOwnParam ? FrameBase : stack.LevelBase(data->Level);
        int addr = base + data->StackAddr;
        if (dynamic_cast<TVarParamSymbol*>(data) != nullptr) {
            addr = stack.ReferencedSlot(addr);
        }
        return CreateInfo(ProgramRun, data->Typ, {&stack.Data, nullptr, addr, nullptr});
    }
    if (auto* constant = dynamic_cast<TConstSymbol*>(sym)) {
        // The information gets a copy, so writing to it does not change the constant.
        return CreateInfo(ProgramRun, constant->Typ, TPlace::Own(constant->Data));
    }
    if (auto* field = dynamic_cast<TFieldSymbol*>(sym)) {
        // A bare field name refers to Self. Without Self the object is null and FieldInfo throws.
        return FieldInfo(ProgramRun, Self != nullptr ? ProgramRun.ScriptObjRef(Self->Id) : nullptr, field);
    }
    if (auto* external = dynamic_cast<TExternalVarSymbol*>(sym)) {
        return MasteredInfo(ProgramRun, external->Typ,
                            std::make_shared<TExternalVarDataMaster>(ProgramRun, external));
    }
    if (auto* typ = dynamic_cast<TTypeSymbol*>(sym)) {
        // A class name: an information without object, whose constructors and class methods
        // can be found with Method.
        auto* cls = dynamic_cast<TClassSymbol*>(Unaliased(typ));
        if (cls == nullptr) {
            throw EInfoError(QStringLiteral("Type \"%1\" is not a class").arg(sym->GetCaption()));
        }
        // The id 0 fills the slot that the class information reads when it looks for its object.
        return CreateInfo(ProgramRun, cls, TPlace::Own(TData{TVariant(0)}));
    }
    throw EInfoError(
        QStringLiteral(".Vars[] can't handle this symbol: \"%1\". Use .Func[] or .Method[] instead")
            .arg(sym->GetCaption()));
}

IInfoPtr TProgramInfo::GetFuncInfo(const QString& name) const
{
    TSymbol* sym = Table()->FindSymbol(name);
    if (sym == nullptr) {
        throw EInfoError(QStringLiteral("Function/Method \"%1\" not found").arg(name));
    }
    auto* func = dynamic_cast<TFuncSymbol*>(sym);
    if (func == nullptr) {
        throw EInfoError(QStringLiteral(".Func[] can't handle this symbol: \"%1\". Use .Vars[] instead")
                             .arg(sym->GetCaption()));
    }
    // Binds the routine to Self when there is one. Otherwise object and class stay null, and for a
    // method CallRoutine falls back on the declaring class.
    std::shared_ptr<TScriptObj> obj = Self != nullptr ? ProgramRun.ScriptObjRef(Self->Id) : nullptr;
    return std::make_shared<TInfoFunc>(ProgramRun, func, obj, obj != nullptr ? obj->ClassSym : nullptr);
}
