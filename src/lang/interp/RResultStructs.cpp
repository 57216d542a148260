/*
 * Builds the result structure that a built-in function hands back. The constructor creates a
 * temporary root struct variable named "___" of a built-in result type. The Add methods create
 * temporary members and element structures and hang them under the root, or under a given parent.
 * Result wraps the root in a reference value. CopyResultStruct is separate: it deep-copies the
 * members of one struct variable into another of the same type, so the two never share records.
 */
#include "lang/interp/RResultStructs.h"
#include "base/containers/RQuickList.h"
#include "base/text/RFormat.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include "value/RValue.h"

RResultStruct::RResultStruct(RCompile *compile, RNode *call, const char *typeName)
    : m_compile(compile), m_call(call), m_typeIndex(FindBuiltinType(typeName))
{
    // The root is flagged VF_TEMPORARY, which is what TakeResultStruct and FreeDroppedResultStruct
    // test before they take it over or free it.
    m_root =
        compile->CreateVariable(call, "___", m_typeIndex, RV_STRUCT,
                                VF_STRUCT | VF_LOCAL | VF_TEMPORARY, -1, false, nullptr, false);
    m_root->Members = new RQuickList;
}

// A null parent means the root. Each member is created temporary, points back at its parent, and
// joins the parent's member list through AddToList. AddInt and AddInt64 pass an array count of -1
// and then give the member a scalar value.
RVariable *RResultStruct::AddMember(RVariable *parent, const char *name, const char *typeName,
                                    int code, int arrayCount)
{
    if (!parent)
        parent = m_root;
    RVariable *member =
        m_compile->CreateVariable(m_call, name, FindBuiltinType(typeName), code,
                                  VF_LOCAL | VF_TEMPORARY, arrayCount, true, nullptr, false);
    member->Parent = parent;
    AddToList(parent->Members, member, true);
    return member;
}

void RResultStruct::AddInt(RVariable *parent, const char *name, int value)
{
    // The int is stored through its 32-bit pattern, so -1 goes in as 0xFFFFFFFF, with RV_INT as
    // its type.
    AddMember(parent, name, "int", RV_INT, -1)->Value->InitScalar(RV_INT, uint32_t(value));
}

void RResultStruct::AddInt64(RVariable *parent, const char *name, Rint64 value)
{
    AddMember(parent, name, "int64", RV_INT64, -1)->Value->InitScalar(RV_INT64, uint64_t(value));
}

RValue *RResultStruct::AddArray(RVariable *parent, const char *name, int elementCode, int count)
{
    // Any element code other than RV_INT64, RV_UCHAR or RV_CHAR is declared as int. A negative
    // count becomes 0.
    const char *typeName = elementCode == RV_INT64   ? "int64"
                           : elementCode == RV_UCHAR ? "uchar"
                           : elementCode == RV_CHAR  ? "char"
                                                     : "int";
    return AddMember(parent, name, typeName, elementCode, count < 0 ? 0 : count)->Value;
}

void RResultStruct::AddString(RVariable *parent, const char *name, const QString &text)
{
    RVariable *member = AddMember(parent, name, "char", RV_CHAR, 0);
    // ArrayCount is read from the value after the UTF-8 text is set, so it follows the encoded
    // byte length, not the QString's character count.
    member->Value->SetUtf8String(text);
    member->ArrayCount = member->Value->Length;
}

RVariable *RResultStruct::AddElement(RVariable *parent, const char *name, int index)
{
    if (!parent)
        parent = m_root;
    RVariable *element =
        m_compile->CreateVariable(m_call, name, m_typeIndex, RV_STRUCT,
                                  VF_STRUCT | VF_LOCAL | VF_TEMPORARY, -1, true, nullptr, false);
    // DuplicateIndex is the element's place among members of the same name; row names show it as
    // [index].
    element->DuplicateIndex = index;
    element->Members = new RQuickList;
    element->Parent = parent;
    AddToList(parent->Members, element, true);
    return element;
}

RValue RResultStruct::Result() const
{
    RValue value;
    value.Type = RV_REFERENCE;
    value.Length = 0;
    value.Ptr = m_root;
    return value;
}

namespace {

// Recursive deep copy. Each copy gets its own name, value and member list. The temporary,
// shared-name, arena and borrowed flags are dropped, so FreeVariable later deletes the copy's name
// and record in full.
RQuickList *CopyResultMembers(const RQuickList *members, RVariable *parent)
{
    if (!members)
        return nullptr;
    RQuickList *copies = new RQuickList;
    for (int i = 0; i < members->Count; ++i) {
        const RVariable *member = members->At<RVariable>(i);
        RVariable *copy = new RVariable;
        copy->Name = StrDup(member->Name ? member->Name : "");
        copy->ArrayCount = member->ArrayCount;
        copy->DuplicateIndex = member->DuplicateIndex;
        copy->TypeIndex = member->TypeIndex;
        copy->Flags = member->Flags & ~(VF_TEMPORARY | VF_SHARED_NAME | VF_ARENA | VF_BORROWED);
        copy->Parent = parent;
        if (member->Value) {
            copy->Value = new RValue;
            copy->Value->Assign(*member->Value);
        }
        copy->Members = CopyResultMembers(member->Members, copy);
        AddToList(copies, copy, true);
    }
    return copies;
}

} // namespace

// Returns 0 when source is null or no structure, -1 when the types differ and 1 otherwise. Copying
// a variable onto itself returns 1 and changes nothing.
int CopyResultStruct(RVariable *target, const RVariable *source)
{
    if (!source || !(source->Flags & VF_STRUCT))
        return 0;
    if (source->TypeIndex != target->TypeIndex)
        return -1;
    if (source == target)
        return 1;
    // The copies are made first; only then are the target's old members freed and replaced.
    RQuickList *copies = CopyResultMembers(source->Members, target);
    if (target->Members)
        FreeVariableList(target->Members);
    target->Members = copies;
    return 1;
}
