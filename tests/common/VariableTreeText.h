/*
 * Turns a compiled template's variable tree into indented text lines, and counts its variables,
 * for tests to compare with expected results. VariableTreeLines walks compile.Variables through
 * DumpVariableList, which recurses into each variable's members one level deeper. Values are read
 * through RCompile::ReadVariableValue on a scrubbed copy of each variable. Reports that reading
 * adds are removed afterwards. CountTreeVariables walks the same lists through CountVariablesIn,
 * and counts members kept as a compact layout without building them.
 */
#pragma once
// The template variable tree as the results show it, one line a variable,
// and its size: what the language and window tests compare.
#include "base/containers/RQuickList.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RMemberLayout.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"

#include <QStringList>
#include <cstdio>

namespace varTreeText {

// Appends one line per variable of list and, recursively, per member. depth sets an indent of two
// spaces a level, and shift is added to every start offset. A null list adds nothing.
inline void DumpVariableList(RCompile *c, RQuickList *list, int depth, QStringList &lines,
                             Rint64 shift)
{
    if (!list)
        return;
    for (int i = 0; i < list->Count; ++i) {
        RVariable *v = list->At<RVariable>(i);
        if (v->Flags & VF_LOCAL) {
            // Locals show their value only, so cases can check results.
            if (!v->Value || v->Value->IsArray() || (v->Flags & VF_STRUCT))
                continue;
            // The number is formatted by kind: %g for float kinds, %llu for unsigned types,
            // otherwise signed. A local x holding 3 at depth 1 thus becomes "  x local 3".
            char buffer[64];
            if (RValue::IsFloatKind(v->Value->Type))
                snprintf(buffer, sizeof buffer, "%g", v->Value->ToDouble());
            else if (RValue::IsUnsignedType(v->Value->Type))
                snprintf(buffer, sizeof buffer, "%llu",
                         static_cast<unsigned long long>(v->Value->ToUInt64()));
            else
                snprintf(buffer, sizeof buffer, "%lld",
                         static_cast<long long>(v->Value->ToInt64()));
            lines.append(QString(depth * 2, QLatin1Char(' ')) + QString::fromUtf8(v->Name) +
                         QStringLiteral(" local ") + QString::fromLatin1(buffer));
            continue;
        }
        QString name = QString::fromUtf8(v->Name);
        // A duplicate that is not the head of its run shows its duplicate index. Otherwise an
        // array not flagged VF_STRING shows its count, so an array a of 4 prints "a[4]".
        if (v->DuplicateIndex >= 0 && !(v->Flags & VF_DUPLICATE_HEAD))
            name += QStringLiteral("[%1]").arg(v->DuplicateIndex);
        else if (v->ArrayCount >= 0 && !(v->Flags & VF_STRING))
            name += QStringLiteral("[%1]").arg(v->ArrayCount);
        // An unknown type index prints "?" as the type name.
        RType *type = c->GetType(v->TypeIndex);
        QString text = QString(depth * 2, QLatin1Char(' ')) + name + QLatin1Char(' ') +
                       QString::fromUtf8(type ? type->Name : "?") + QLatin1Char(' ') +
                       QString::number(v->Start + shift) + QLatin1Char(' ') +
                       QString::number(v->Size);
        // Bitfields add their width and shift, for example " :3@5" for three bits shifted by five.
        if (v->BitWidth)
            text += QStringLiteral(" :%1@%2").arg(v->BitWidth).arg(v->BitShift);
        // Values are read only for variables that are no struct, and only when the compiler has a
        // file.
        if (!(v->Flags & VF_STRUCT) && c->File) {
            RValue value;
            RVariable copy;
            // The copy is what gets read: its start is shifted, and its value, members, name and
            // extra are cleared, so what ReadVariableValue stores lands on the copy.
            copy.CopyFrom(*v);
            copy.Start += shift;
            copy.Value = nullptr;
            copy.Members = nullptr;
            copy.Name = nullptr;
            delete copy.Extra;
            copy.Extra = nullptr;
            // A failed read marks the line with " (error)" in place of a value.
            if (!c->ReadVariableValue(nullptr, &copy, &value, true)) {
                text += QStringLiteral(" (error)");
            } else if (value.Type == RV_OPCODE) {
                // Opcode values are shown as text only when the hook is installed. The copy
                // borrows the original's Extra just for that call, then drops the pointer again.
                if (RCompile::OpcodeTextHook) {
                    copy.Extra = v->Extra; // the variable's own mode, borrowed
                    text += QStringLiteral(" \"") + RCompile::OpcodeTextHook(c, &copy) +
                            QLatin1Char('"');
                    copy.Extra = nullptr;
                }
            } else {
                char buffer[256];
                if (value.Type == RV_ARRAY) {
                    // A value of type exactly RV_ARRAY is shown as quoted Latin-1 text, cut at its
                    // first zero byte.
                    QByteArray bytes(value.Str ? value.Str : "", value.Length);
                    int zero = bytes.indexOf('\0');
                    if (zero >= 0)
                        bytes.truncate(zero);
                    text += QStringLiteral(" \"") + QString::fromLatin1(bytes) + QLatin1Char('"');
                } else if (value.IsArray()) {
                    // Other arrays: their first elements.
                    QStringList items;
                    RValue element;
                    // At most eight elements are listed, with "..." after them when there are
                    // more. Each element is made a scalar of the element type (type minus
                    // RV_ARRAY) and printed as an integer.
                    for (int e = 0; e < value.Length && e < 8; ++e) {
                        // The table is read straight from Ptr as 32-bit integers.
                        if (value.Type == RV_ARRAY + RV_OPCODE) {
                            // The instruction table: end offsets.
                            items.append(
                                QString::number(static_cast<const int32_t *>(value.Ptr)[e]));
                            continue;
                        }
                        element.InitScalar(value.Type - RV_ARRAY, 0);
                        element.GetElement(value, e);
                        items.append(QString::number(element.ToInt64()));
                    }
                    if (value.Length > 8)
                        items.append(QStringLiteral("..."));
                    text += QStringLiteral(" [") + items.join(QLatin1Char(' ')) + QLatin1Char(']');
                } else if (!value.IsArray()) {
                    // Float kinds convert to double and other scalars to a 64-bit integer. A
                    // negative result from Convert adds no value. Unsigned types print from the
                    // original value's ToUInt64.
                    RValue converted;
                    if (RValue::Convert(&converted, &value,
                                        RValue::IsFloatKind(value.Type) ? RV_DOUBLE : RV_INT64,
                                        false) >= 0) {
                        if (RValue::IsFloatKind(value.Type))
                            snprintf(buffer, sizeof buffer, "%g", converted.Double);
                        else if (RValue::IsUnsignedType(value.Type))
                            snprintf(buffer, sizeof buffer, "%llu",
                                     static_cast<unsigned long long>(value.ToUInt64()));
                        else
                            snprintf(buffer, sizeof buffer, "%lld",
                                     static_cast<long long>(converted.Int64));
                        text += QLatin1Char(' ') + QString::fromLatin1(buffer);
                    }
                }
            }
            delete copy.Value; // an Opcode array's table built on the copy
        }
        lines.append(text);
        // Members follow their parent's line, one level deeper, with the same shift.
        if (v->Members)
            DumpVariableList(c, MembersOf(v), depth + 1, lines, shift);
    }
}

// The variable tree as text: one line per variable, indented by depth:
// name[index or count] type start size [:width@shift] value.
inline QStringList VariableTreeLines(RCompile &compile)
{
    QStringList lines;
    // Reading for the text must not add reports.
    const qsizetype savedCount = compile.Reports.size();
    DumpVariableList(&compile, compile.Variables, 0, lines, 0);
    // Removing from the end back to the saved size keeps earlier reports and drops only those the
    // dump appended.
    while (compile.Reports.size() > savedCount)
        compile.Reports.removeLast();
    return lines;
}

// Returns how many variables list holds, nested members included. It adds the non-struct ones to
// *leaves, which must not be null.
inline int64_t CountVariablesIn(const RQuickList *list, int64_t *leaves)
{
    if (!list)
        return 0;
    // Members kept as a layout are counted without being made; they are
    // plain fields, every one a leaf.
    if (PendingCompactMembers(list)) {
        const int count = CompactMemberCount(list);
        *leaves += count;
        return count;
    }
    int64_t count = list->Count;
    for (int i = 0; i < list->Count; ++i) {
        const RVariable *v = list->At<RVariable>(i);
        // Borrowed member lists are not descended into. A variable that is not descended into
        // counts as a leaf unless it is a struct. A struct with two plain fields adds 1 here plus
        // 2 from its members, and 2 leaves.
        if (v->Members && !(v->Flags & VF_BORROWED))
            count += CountVariablesIn(v->Members, leaves);
        else if (!(v->Flags & VF_STRUCT))
            ++*leaves;
    }
    return count;
}

// Every variable of the tree, members included; leaves (when given) counts
// those that are no struct.
inline int64_t CountTreeVariables(const RCompile &compile, int64_t *leaves = nullptr)
{
    // A throwaway counter lets the recursion always write leaves, even when the caller passed
    // none.
    int64_t ignored = 0;
    return CountVariablesIn(compile.Variables, leaves ? leaves : &ignored);
}

} // namespace varTreeText

using varTreeText::CountTreeVariables;
using varTreeText::VariableTreeLines;
