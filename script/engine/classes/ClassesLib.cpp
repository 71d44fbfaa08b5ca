/*
 * Builds the script unit "Classes" by filling a TvsUnit with class descriptions whose method
 * handlers are C++ lambdas working on host containers. A script call reaches a handler made by On,
 * which lets Host fetch the container behind the object; the body reads arguments by name through
 * Arg and hands a result back through Return. AddLifetime supplies the constructor and destructor
 * that make and free the container. The TvsClassesLib constructor declares the built-in classes
 * first and then runs the extensions registered so far, a process-wide list guarded by
 * ExtensionsLock.
 */
#include "script/engine/classes/ClassesLib.h"

#include "script/engine/classes/ClassDeclarations.h"
#include "script/engine/classes/ContainerHosts.h"
#include "script/engine/runtime/ProgramRun.h"

#include <mutex>
#include <vector>

namespace {

// Held while the extension list is read or changed, so one thread can build a library while
// another registers an extension.
std::mutex ExtensionsLock;
std::vector<std::function<void(TvsUnit&)>>& Extensions()
{
    // Made on first use, so an extension can be registered during the static initialization of
    // another source file, whatever the order.
    static std::vector<std::function<void(TvsUnit&)>> extensions;
    return extensions;
}

} // namespace

// Calls with a braced list, even an empty {}, pick this overload; the explicit vector sends the
// work to the other one instead of back here.
TvsMethod& AddMethod(TvsClass& cls, const char* name, const char* resultType,
                     std::initializer_list<TParamDecl> params, TMethodEvalEvent handler, TMethodKind kind)
{
    return AddMethod(cls, name, resultType, std::vector<TParamDecl>(params), std::move(handler), kind);
}

// The names in params are the ones the handler later passes to Arg, so the two must be changed
// together. resultType is empty for a method without a result. The returned reference is to the
// entry just added, so the caller can adjust it further, as AddLifetime does for Destroy.
TvsMethod& AddMethod(TvsClass& cls, const char* name, const char* resultType, const std::vector<TParamDecl>& params,
                     TMethodEvalEvent handler, TMethodKind kind)
{
    TvsMethod& method = cls.Methods.Add(QString::fromLatin1(name));
    method.Kind = kind;
    method.SetResultType(QString::fromLatin1(resultType));
    for (const TParamDecl& decl : params) {
        TvsParameter& param = method.Parameters.Add(QString::fromLatin1(decl.Name));
        param.DataType = QString::fromLatin1(decl.Type);
        param.IsVarParam = decl.IsVar;
    }
    method.OnEval = std::move(handler);
    return method;
}

TvsClass& AddClass(TvsUnit& unit, const char* name, const char* ancestor)
{
    TvsClass& cls = unit.Classes.Add(QString::fromLatin1(name));
    cls.Ancestor = QString::fromLatin1(ancestor);
    return cls;
}

void AddField(TvsClass& cls, const char* name, const char* type)
{
    cls.Fields.Add(QString::fromLatin1(name)).DataType = QString::fromLatin1(type);
}

// declare later runs with ExtensionsLock held, so it must not call this function itself: the mutex
// is not recursive.
void AddClassesExtension(std::function<void(TvsUnit&)> declare)
{
    const std::lock_guard lock(ExtensionsLock);
    Extensions().push_back(std::move(declare));
}

namespace {

// The cast gives null both for a null pointer and for a container of another type, so a method
// called before Create or after Destroy ends in EListError. THost may be a base class, as
// TScriptHashtable is for the two keyed tables.
template <class THost> THost& Host(void* externalObject)
{
    auto* host = dynamic_cast<THost*>(static_cast<TExternalObject*>(externalObject));
    if (host == nullptr) {
        throw EListError(QStringLiteral("The object has no container: it was not created or is destroyed"));
    }
    return *host;
}

// A handler that works on the host container of Self.
template <class THost, class TBody> TMethodEvalEvent On(TBody body)
{
    // The container is looked up before body starts, so a body can rely on its reference. body is
    // copied into the handler, which outlives this call.
    return [body](TProgramInfo& info, void*& externalObject) { body(info, Host<THost>(externalObject)); };
}

TVariant Arg(const TProgramInfo& info, const char* name)
{
    return info.ReadVar(QString::fromLatin1(name));
}

void Return(TProgramInfo& info, const TVariant& value)
{
    info.WriteVar(QStringLiteral("Result"), value);
}

// readAccess and writeAccess name methods of the class, such as GetText and SetText; an empty
// writeAccess names no writer, as for Count.
void AddProperty(TvsClass& cls, const char* name, const char* type, const char* readAccess,
                 const char* writeAccess)
{
    TvsProperty& prop = cls.Properties.Add(QString::fromLatin1(name));
    prop.DataType = QString::fromLatin1(type);
    prop.ReadAccess = QString::fromLatin1(readAccess);
    prop.WriteAccess = QString::fromLatin1(writeAccess);
}

// Create makes the host container unless Self has one already (an inherited constructor called
// again); Destroy frees it, and so does the end of an object that was never destroyed.
template <class THost, class... TArgs> void AddLifetime(TvsClass& cls, TArgs... hostArgs)
{
    // hostArgs are copied into the handler and used whenever Create makes a container;
    // DeclareQueue passes its mode this way.
    AddMethod(
        cls, "Create", "", {},
        [hostArgs...](TProgramInfo&, void*& externalObject) {
            // An existing container of the right type is kept with its entries. One of another
            // type is freed and replaced; for a null pointer the delete does nothing.
            if (dynamic_cast<THost*>(static_cast<TExternalObject*>(externalObject)) == nullptr) {
                delete static_cast<TExternalObject*>(externalObject);
                externalObject = new THost(hostArgs...);
            }
        },
        TMethodKind::mkConstructor);
    TvsMethod& destroy = AddMethod(
        cls, "Destroy", "", {},
        [](TProgramInfo&, void*& externalObject) {
            delete static_cast<TExternalObject*>(externalObject);
            // Without this, Host would reach freed memory on a later call and a second Destroy
            // would free the container twice.
            externalObject = nullptr;
        },
        TMethodKind::mkDestructor);
    destroy.Attributes = static_cast<TMethodAttributes>(TMethodAttribute::maOverride);
    cls.OnCleanUp = [](TScriptObj*, void* externalObject) {
        delete static_cast<TExternalObject*>(externalObject);
    };
}

// Objects are handled as numbers: a TObject argument is read with ToInt, and Get returns the
// stored number. Delete, Remove and Clear drop entries without destroying the script objects.
void DeclareList(TvsUnit& unit)
{
    using L = TScriptObjectList;
    TvsClass& cls = AddClass(unit, "TList", "TObject");
    AddLifetime<L>(cls);
    AddMethod(cls, "Add", "Integer", {{"Obj", "TObject"}},
              On<L>([](TProgramInfo& info, L& list) { Return(info, list.Add(Arg(info, "Obj").ToInt())); }));
    AddMethod(cls, "Insert", "", {{"Index", "Integer"}, {"Obj", "TObject"}},
              On<L>([](TProgramInfo& info, L& list) {
                  list.Insert(Arg(info, "Index").ToInt(), Arg(info, "Obj").ToInt());
              }));
    AddMethod(cls, "Count", "Integer", {},
              On<L>([](TProgramInfo& info, L& list) { Return(info, list.Count()); }));
    AddMethod(cls, "Delete", "", {{"Index", "Integer"}},
              On<L>([](TProgramInfo& info, L& list) { list.Delete(Arg(info, "Index").ToInt()); }));
    AddMethod(cls, "Get", "TObject", {{"Index", "Integer"}},
              On<L>([](TProgramInfo& info, L& list) { Return(info, list.Get(Arg(info, "Index").ToInt())); }));
    AddMethod(cls, "IndexOf", "Integer", {{"Obj", "TObject"}}, On<L>([](TProgramInfo& info, L& list) {
                  Return(info, list.IndexOf(Arg(info, "Obj").ToInt()));
              }));
    AddMethod(cls, "Remove", "Integer", {{"Obj", "TObject"}}, On<L>([](TProgramInfo& info, L& list) {
                  Return(info, list.Remove(Arg(info, "Obj").ToInt()));
              }));
    AddMethod(cls, "Clear", "", {}, On<L>([](TProgramInfo&, L& list) { list.Clear(); }));
}

// The getters and setters are ordinary methods that the AddProperty calls at the end refer to by
// name, so renaming one means changing both places.
void DeclareStrings(TvsUnit& unit)
{
    using S = TScriptStringList;
    TvsClass& cls = AddClass(unit, "TStrings", "TObject");
    AddLifetime<S>(cls);
    AddMethod(cls, "Add", "Integer", {{"Str", "String"}}, On<S>([](TProgramInfo& info, S& list) {
                  Return(info, list.AddObject(Arg(info, "Str").ToString(), 0));
              }));
    // One handler serves both Get and Strings; it reads "Index", so both must declare a parameter
    // of that name.
    const auto get =
        On<S>([](TProgramInfo& info, S& list) { Return(info, list.Get(Arg(info, "Index").ToInt())); });
    AddMethod(cls, "Get", "String", {{"Index", "Integer"}}, get);
    AddMethod(cls, "Strings", "String", {{"Index", "Integer"}}, get);
    AddMethod(cls, "IndexOf", "Integer", {{"Str", "String"}}, On<S>([](TProgramInfo& info, S& list) {
                  Return(info, list.IndexOf(Arg(info, "Str").ToString()));
              }));
    AddMethod(cls, "IndexOfName", "Integer", {{"Str", "String"}}, On<S>([](TProgramInfo& info, S& list) {
                  Return(info, list.IndexOfName(Arg(info, "Str").ToString()));
              }));
    AddMethod(cls, "Insert", "", {{"Index", "Integer"}, {"Str", "String"}},
              On<S>([](TProgramInfo& info, S& list) {
                  list.InsertObject(Arg(info, "Index").ToInt(), Arg(info, "Str").ToString(), 0);
              }));
    AddMethod(cls, "Values", "String", {{"Str", "String"}}, On<S>([](TProgramInfo& info, S& list) {
                  Return(info, list.Value(Arg(info, "Str").ToString()));
              }));
    AddMethod(cls, "Names", "String", {{"Index", "Integer"}}, On<S>([](TProgramInfo& info, S& list) {
                  Return(info, list.Name(Arg(info, "Index").ToInt()));
              }));
    AddMethod(cls, "Clear", "", {}, On<S>([](TProgramInfo&, S& list) { list.Clear(); }));
    AddMethod(cls, "GetText", "String", {},
              On<S>([](TProgramInfo& info, S& list) { Return(info, list.Text()); }));
    AddMethod(cls, "SetText", "", {{"Value", "String"}},
              On<S>([](TProgramInfo& info, S& list) { list.SetText(Arg(info, "Value").ToString()); }));
    AddMethod(cls, "GetCount", "Integer", {},
              On<S>([](TProgramInfo& info, S& list) { Return(info, list.Count()); }));
    AddMethod(cls, "GetCommaText", "String", {},
              On<S>([](TProgramInfo& info, S& list) { Return(info, list.CommaText()); }));
    AddMethod(cls, "SetCommaText", "String", {{"Value", "String"}}, On<S>([](TProgramInfo& info, S& list) {
                  list.SetCommaText(Arg(info, "Value").ToString());
                  // SetCommaText is declared with a String result, unlike SetText, so it hands
                  // back an empty one.
                  Return(info, QString());
              }));
    AddMethod(cls, "LoadFromFile", "", {{"FileName", "String"}}, On<S>([](TProgramInfo& info, S& list) {
                  list.LoadFromFile(Arg(info, "FileName").ToString());
              }));
    AddMethod(cls, "SaveToFile", "", {{"FileName", "String"}},
              On<S>([](TProgramInfo& info, S& list) { list.SaveToFile(Arg(info, "FileName").ToString()); }));
    AddMethod(cls, "Delete", "", {{"Index", "Integer"}},
              On<S>([](TProgramInfo& info, S& list) { list.Delete(Arg(info, "Index").ToInt()); }));
    AddMethod(cls, "Exchange", "", {{"Index1", "Integer"}, {"Index2", "Integer"}},
              On<S>([](TProgramInfo& info, S& list) {
                  list.Exchange(Arg(info, "Index1").ToInt(), Arg(info, "Index2").ToInt());
              }));
    AddMethod(cls, "Move", "", {{"CurIndex", "Integer"}, {"NewIndex", "Integer"}},
              On<S>([](TProgramInfo& info, S& list) {
                  list.Move(Arg(info, "CurIndex").ToInt(), Arg(info, "NewIndex").ToInt());
              }));
    AddMethod(cls, "AddStrings", "", {{"Strings", "TStringList"}}, On<S>([](TProgramInfo& info, S& list) {
                  // nil, or an object that no longer exists, adds nothing.
                  TScriptObj* other = info.Run().FindScriptObj(Arg(info, "Strings").ToInt());
                  if (other != nullptr) {
                      // The test is on the container, not on the script class: an object that
                      // carries no TScriptStringList raises EListError in Host.
                      list.AddStrings(Host<S>(other->ExternalObject));
                  }
              }));
    AddMethod(cls, "Objects", "TObject", {{"Index", "Integer"}}, On<S>([](TProgramInfo& info, S& list) {
                  Return(info, list.Object(Arg(info, "Index").ToInt()));
              }));
    AddMethod(cls, "AddObject", "Integer", {{"S", "String"}, {"AObject", "TObject"}},
              On<S>([](TProgramInfo& info, S& list) {
                  Return(info, list.AddObject(Arg(info, "S").ToString(), Arg(info, "AObject").ToInt()));
              }));
    AddMethod(cls, "InsertObject", "", {{"Index", "Integer"}, {"S", "String"}, {"AObject", "TObject"}},
              On<S>([](TProgramInfo& info, S& list) {
                  list.InsertObject(Arg(info, "Index").ToInt(), Arg(info, "S").ToString(),
                                    Arg(info, "AObject").ToInt());
              }));
    AddMethod(cls, "IndexOfObject", "Integer", {{"AObject", "TObject"}},
              On<S>([](TProgramInfo& info, S& list) {
                  Return(info, list.IndexOfObject(Arg(info, "AObject").ToInt()));
              }));
    AddProperty(cls, "Text", "String", "GetText", "SetText");
    AddProperty(cls, "Count", "Integer", "GetCount", "");
    AddProperty(cls, "CommaText", "String", "GetCommaText", "SetCommaText");
}

// Adds no lifetime methods: Create and Destroy are inherited from TStrings, which makes the same
// TScriptStringList. Sorting and duplicate handling are thus state of the shared container type,
// though TStrings does not declare them to scripts.
void DeclareStringList(TvsUnit& unit)
{
    using S = TScriptStringList;
    TvsClass& cls = AddClass(unit, "TStringList", "TStrings");
    AddMethod(cls, "Sort", "", {}, On<S>([](TProgramInfo&, S& list) { list.Sort(); }));
    AddMethod(cls, "Find", "Boolean", {{"S", "String"}, {"Index", "Integer", true}},
              On<S>([](TProgramInfo& info, S& list) {
                  // Index is declared as a var parameter, so the position set by list.Find goes
                  // back to the caller's variable. It is written after a failed search too, with
                  // whatever Find left in index.
                  int index = 0;
                  Return(info, list.Find(Arg(info, "S").ToString(), index));
                  info.WriteVar(QStringLiteral("Index"), index);
              }));
    AddMethod(cls, "GetDuplicates", "Integer", {}, On<S>([](TProgramInfo& info, S& list) {
                  // The mode travels as an Integer, so a script can compare it with dupIgnore,
                  // dupError and dupAccept, which the constructor defines from the same enum.
                  Return(info, static_cast<std::int32_t>(list.Duplicates()));
              }));
    AddMethod(cls, "SetDuplicates", "", {{"Value", "Integer"}},
              On<S>([](TProgramInfo& info, S& list) { list.SetDuplicates(Arg(info, "Value").ToInt()); }));
    AddMethod(cls, "GetSorted", "Boolean", {},
              On<S>([](TProgramInfo& info, S& list) { Return(info, list.Sorted()); }));
    AddMethod(cls, "SetSorted", "", {{"Value", "Boolean"}},
              On<S>([](TProgramInfo& info, S& list) { list.SetSorted(Arg(info, "Value").ToBool()); }));
    AddProperty(cls, "Duplicates", "Integer", "GetDuplicates", "SetDuplicates");
    AddProperty(cls, "Sorted", "Boolean", "GetSorted", "SetSorted");
}

// The two keyed tables differ only in the key's type and how it is read.
template <class THost, class TKey>
void DeclareHashtable(TvsUnit& unit, const char* name, const char* keyType, TKey (*key)(const TVariant&))
{
    // Size and Capacity come from the ancestor THashtable. key is a plain function pointer copied
    // into the handlers, and keyType has to name the script type that it reads.
    TvsClass& cls = AddClass(unit, name, "THashtable");
    AddLifetime<THost>(cls);
    AddMethod(cls, "Put", "", {{"Key", keyType}, {"Value", "TObject"}},
              On<THost>([key](TProgramInfo& info, THost& h) {
                  h.Table.Put(key(Arg(info, "Key")), Arg(info, "Value").ToInt());
              }));
    AddMethod(cls, "Get", "TObject", {{"Key", keyType}}, On<THost>([key](TProgramInfo& info, THost& h) {
                  Return(info, h.Table.Get(key(Arg(info, "Key"))));
              }));
    AddMethod(cls, "HasKey", "Boolean", {{"Key", keyType}}, On<THost>([key](TProgramInfo& info, THost& h) {
                  Return(info, h.Table.HasKey(key(Arg(info, "Key"))));
              }));
    AddMethod(cls, "RemoveKey", "TObject", {{"Key", keyType}}, On<THost>([key](TProgramInfo& info, THost& h) {
                  Return(info, h.Table.RemoveKey(key(Arg(info, "Key"))));
              }));
}

// The base class gets no container of its own. Its two methods ask Host for TScriptHashtable, the
// common base of both hosts, and reach the right table through virtual calls.
void DeclareHashtables(TvsUnit& unit)
{
    TvsClass& base = AddClass(unit, "THashtable", "TObject");
    AddMethod(base, "Size", "Integer", {},
              On<TScriptHashtable>([](TProgramInfo& info, TScriptHashtable& h) { Return(info, h.Size()); }));
    AddMethod(
        base, "Capacity", "Integer", {},
        On<TScriptHashtable>([](TProgramInfo& info, TScriptHashtable& h) { Return(info, h.Capacity()); }));
    // The template arguments are spelled out because TKey cannot be deduced from a lambda; once it
    // is given, the lambda converts to the function pointer.
    DeclareHashtable<TScriptIntegerHashtable, std::int32_t>(unit, "TIntegerHashtable", "Integer",
                                                            [](const TVariant& v) { return v.ToInt(); });
    DeclareHashtable<TScriptStringHashtable, QString>(unit, "TStringHashtable", "String",
                                                      [](const TVariant& v) { return v.ToString(); });
}

// One container type serves both classes; lastInFirstOut is fixed when Create makes it and decides
// which end Pop and Peek use. After pushes of objects 1, 2 and 3, TStack pops 3 and TQueue pops 1.
// On an empty container both methods raise EListError.
void DeclareQueue(TvsUnit& unit, const char* name, bool lastInFirstOut)
{
    using Q = TScriptObjectQueue;
    TvsClass& cls = AddClass(unit, name, "TObject");
    AddLifetime<Q>(cls, lastInFirstOut);
    AddMethod(cls, "Push", "", {{"Obj", "TObject"}},
              On<Q>([](TProgramInfo& info, Q& queue) { queue.Push(Arg(info, "Obj").ToInt()); }));
    AddMethod(cls, "Pop", "TObject", {},
              On<Q>([](TProgramInfo& info, Q& queue) { Return(info, queue.Pop()); }));
    AddMethod(cls, "Peek", "TObject", {},
              On<Q>([](TProgramInfo& info, Q& queue) { Return(info, queue.Peek()); }));
    AddMethod(cls, "Count", "Integer", {},
              On<Q>([](TProgramInfo& info, Q& queue) { Return(info, queue.Count()); }));
}

} // namespace

TvsClassesLib::TvsClassesLib()
{
    ClassesUnit.SetUnitName(QStringLiteral("Classes"));
    const std::pair<const char*, TDuplicates> modes[] = {{"dupIgnore", TDuplicates::dupIgnore},
                                                         {"dupError", TDuplicates::dupError},
                                                         {"dupAccept", TDuplicates::dupAccept}};
    for (const auto& [name, mode] : modes) {
        TvsConstant& constant = ClassesUnit.Constants.Add(QString::fromLatin1(name));
        constant.DataType = QStringLiteral("Integer");
        constant.Value = static_cast<std::int32_t>(mode);
    }
    // AddStrings of TStrings takes a TStringList, which is declared only after TStrings; the
    // forward entry names it beforehand.
    ClassesUnit.Forwards.Add(QStringLiteral("TStringList"));
    DeclareList(ClassesUnit);
    DeclareStrings(ClassesUnit);
    DeclareStringList(ClassesUnit);
    DeclareHashtables(ClassesUnit);
    DeclareQueue(ClassesUnit, "TStack", true);
    DeclareQueue(ClassesUnit, "TQueue", false);
    // Extensions run last, in the order of registration, so they can build on the classes above.
    // The lock is held until the constructor ends; a registration from another thread waits and
    // affects later units.
    const std::lock_guard lock(ExtensionsLock);
    for (const auto& declare : Extensions()) {
        declare(ClassesUnit);
    }
}

// The unit is complete, extensions included, before it is attached. The caller owns the library,
// and letting go of the pointer takes the unit out of the engine.
std::unique_ptr<TvsClassesLib> AttachClassesLib(TScriptEngine& engine)
{
    auto lib = std::make_unique<TvsClassesLib>();
    lib->SetScript(&engine);
    return lib;
}
