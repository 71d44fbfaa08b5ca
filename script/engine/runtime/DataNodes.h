#pragma once

#include "script/engine/base/DataStack.h"
#include "script/engine/runtime/RunNodes.h"

#include <vector>

// A constant: its own data, never written.
class TConstNode : public TRunDataNode {
public:
    TConstNode(const TScriptPos& pos, TData data) : TRunDataNode(pos), Data(std::move(data)) {}
    TSlotRef Ref(TProgramRun&) override { return {&Data, 0}; }
    TVariant Eval(TProgramRun&) override { return Data[0]; }
    bool IsStackData() const override { return false; }
    const TVariant& Value() const { return Data[0]; }

private:
    TData Data;
};

// The value of a constant node, read without a call; none for other nodes.
const TVariant* ConstantOf(const TRunNode* node);

// A variable of the running frame: BasePointer + Offset.
class TLocalNode : public TRunDataNode {
public:
    TLocalNode(const TScriptPos& pos, int offset) : TRunDataNode(pos), Offset(offset) {}
    TSlotRef Ref(TProgramRun& run) override;
    TVariant Eval(TProgramRun& run) override;
    void Assign(TProgramRun& run, TVariant value) override;
    // The variable's slot, read in place; valid until the stack grows.
    const TVariant& Slot(const TStack& stack) const
    {
        return stack.Data[static_cast<size_t>(stack.BasePointer + Offset)];
    }
    TVariant& Slot(TStack& stack) const { return stack.Data[static_cast<size_t>(stack.BasePointer + Offset)]; }

private:
    int Offset;
};

// A variable of an enclosing level: the level's saved base + Offset.
class TLevelNode : public TRunDataNode {
public:
    TLevelNode(const TScriptPos& pos, int level, int offset) : TRunDataNode(pos), Level(level), Offset(offset)
    {
    }
    TSlotRef Ref(TProgramRun& run) override;

private:
    int Level;
    int Offset;
};

// A var parameter: its slot (of the running frame when Level is -1, else of that level's frame)
// holds the stack address of the variable passed.
class TVarParamNode : public TRunDataNode {
public:
    TVarParamNode(const TScriptPos& pos, int level, int paramAddr, int offset)
        : TRunDataNode(pos), Level(level), ParamAddr(paramAddr), Offset(offset)
    {
    }
    TSlotRef Ref(TProgramRun& run) override;

private:
    int Level;
    int ParamAddr;
    int Offset;
};

// An element of a static array; every index is checked against its dimension's bounds.
class TArrayNode : public TRunDataNode {
public:
    struct TIndex {
        TRunNodePtr Node;
        int Low;
        int High;
        int ElementSize;
    };
    TArrayNode(const TScriptPos& pos, std::unique_ptr<TRunDataNode> base, std::vector<TIndex> indices,
               int offset)
        : TRunDataNode(pos), Base(std::move(base)), Indices(std::move(indices)), Offset(offset)
    {
    }
    TSlotRef Ref(TProgramRun& run) override;
    bool IsStackData() const override { return Base->IsStackData(); }

private:
    std::unique_ptr<TRunDataNode> Base;
    std::vector<TIndex> Indices;
    int Offset;
};

// A field of a script object: the object node gives the id.
class TFieldNode : public TRunDataNode {
public:
    TFieldNode(const TScriptPos& pos, TRunNodePtr object, int offset)
        : TRunDataNode(pos), Object(std::move(object)), Offset(offset)
    {
    }
    TSlotRef Ref(TProgramRun& run) override;
    bool IsStackData() const override { return false; }

private:
    TRunNodePtr Object;
    int Offset;
};
