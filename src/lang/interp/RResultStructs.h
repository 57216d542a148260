#pragma once
// Result structures of built-ins: a temporary structure variable of one of
// the built-in result types, filled member by member, handed to the program
// as a reference. Every record is temporary, so the interpreter frees the
// tree once the value has been used.
#include "base/Types.h"
#include "base/containers/RQuickList.h"
#include "lang/interp/RVariable.h"
#include "value/RValue.h"
#include <QString>

class RCompile;
class RValue;
struct RNode;
struct RVariable;

class RResultStruct
{
public:
    // typeName: a built-in result row such as "TFindResults".
    RResultStruct(RCompile *compile, RNode *call, const char *typeName);

    RVariable *Root() const { return m_root; }
    // Scalar members (null parent: the root).
    void AddInt(RVariable *parent, const char *name, int value);
    void AddInt64(RVariable *parent, const char *name, Rint64 value);
    // An array member of count zero-filled elements of an element code
    // (RV_INT, RV_INT64, RV_UCHAR, RV_CHAR); returns the value to fill.
    RValue *AddArray(RVariable *parent, const char *name, int elementCode, int count);
    // A char-string member holding text as UTF-8.
    void AddString(RVariable *parent, const char *name, const QString &text);
    // An element structure: the index-th member of that name.
    RVariable *AddElement(RVariable *parent, const char *name, int index);
    // The reference to the root for the built-in's result.
    RValue Result() const;

private:
    RVariable *AddMember(RVariable *parent, const char *name, const char *typeName, int code,
                         int arrayCount);
    RCompile *m_compile;
    RNode *m_call;
    int m_typeIndex;
    RVariable *m_root;
};

// A program variable of a result type takes over the structure a built-in
// returned: its members move over and stop being temporary, the rest of the
// returned tree is freed. False when value is no result structure (value is
// then left alone).
// (inline: the interpreter uses it for declarations and assignments)

inline void KeepResultMembers(RQuickList *members)
{
    if (!members)
        return;
    for (int i = 0; i < members->Count; ++i) {
        RVariable *member = members->At<RVariable>(i);
        member->Flags &= ~VF_TEMPORARY;
        KeepResultMembers(member->Members);
    }
}

// 1: the target took the members; 0: the value is no result structure;
// -1: a result structure of another type, freed here.
inline int TakeResultStruct(RVariable *target, RValue &value)
{
    if (value.Type != RV_REFERENCE || !value.Ptr)
        return 0;
    RVariable *source = static_cast<RVariable *>(value.Ptr);
    if (!(source->Flags & VF_STRUCT) || !source->IsTemporary())
        return 0;
    if (source->TypeIndex != target->TypeIndex) {
        FreeVariable(source);
        value.Type = RV_INT;
        value.Ptr = nullptr;
        return -1;
    }
    if (target->Members) {
        FreeVariableList(target->Members);
        target->Members = nullptr;
    }
    if (source->Members) {
        target->Members = source->Members;
        source->Members = nullptr;
        for (int i = 0; i < target->Members->Count; ++i)
            target->Members->At<RVariable>(i)->Parent = target;
        KeepResultMembers(target->Members);
    }
    FreeVariable(source);
    value.Type = RV_INT;
    value.Ptr = nullptr;
    return 1;
}

// A program's own result variable copied into another of the same type:
// the target's members become deep copies of the source's, so that later
// changes of either leave the other alone. 1 copied, 0 the source is no
// structure, -1 a structure of another type.
int CopyResultStruct(RVariable *target, const RVariable *source);

// A result structure that no variable took (a call used as a statement) is
// freed with the value.
inline void FreeDroppedResultStruct(RValue &value)
{
    if (value.Type != RV_REFERENCE || !value.Ptr)
        return;
    RVariable *source = static_cast<RVariable *>(value.Ptr);
    if ((source->Flags & VF_STRUCT) && source->IsTemporary())
        FreeVariable(source);
    value.Type = RV_INT;
    value.Ptr = nullptr;
}
