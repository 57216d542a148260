#include "lang/interp/RVariableRows.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "base/threads/RProgress.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RMemberLayout.h"
#include "lang/interp/RPageServices.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RWatches.h"
#include "value/RValue.h"
#include <algorithm>
#include <cstring>

bool RVariableRows::IsStructure(const RVariable *variable)
{
    return (variable->Flags & (VF_STRUCT | VF_UNION)) != 0;
}

bool RVariableRows::IsOpcodeArray(const RCompile *compile, const RVariable *variable)
{
    return variable->ArrayCount >= 0 && !(variable->Flags & VF_LOCAL) &&
           compile->VariableValueCode(variable) == RV_OPCODE;
}

bool RVariableRows::IsListed(const RCompile *compile, const RVariable *variable, int view)
{
    if (variable->Flags & FlagHidden)
        return false;
    if ((variable->Flags & VF_LOCAL) && !compile->ViewShowsLocals[view] && !compile->IsWatch)
        return false;
    return true;
}

void RVariableRows::UpdateLocalArrayCount(RVariable *variable)
{
    if ((variable->Flags & VF_LOCAL) && variable->Value && variable->Value->IsArray())
        variable->ArrayCount = variable->Value->Length;
}

RVariableRow *RVariableRows::NewRow(RVariable *variable)
{
    RVariableRow *row = new RVariableRow;
    row->Variable = variable;
    row->Position = variable->Start;
    row->Size = variable->Size;
    return row;
}

void RVariableRows::ClearRows(RList *rows)
{
    if (!rows)
        return;
    for (int i = 0; i < rows->Count; ++i)
        delete rows->At<RVariableRow>(i);
    rows->Clear();
}

RList *RVariableRows::GetRowList(RCompile *compile, int view)
{
    if (!compile->RowLists[view])
        return BuildRowList(compile, view, 1, 0, 0);
    return compile->RowLists[view];
}

RList *RVariableRows::GetAuxList(RCompile *compile)
{
    if (!compile->AuxList)
        compile->AuxList = new RList;
    return compile->AuxList;
}

bool RVariableRows::IsExpandable(const RVariableRow *row)
{
    const RVariable *v = row->Variable;
    if (row->ElementIndex < 0 && v->ArrayCount > 0)
        return true;
    return IsStructure(v) && (row->ElementIndex >= 0 || v->ArrayCount < 0);
}

int RVariableRows::GetRowExpandState(RCompile *, RList *rows, int index)
{
    const RVariableRow *row = rows->At<RVariableRow>(index);
    if (row->Variable->Flags & VF_TEXT_ONLY)
        return -1;
    if (row->IsExpanded())
        return 1;
    if (row->ElementIndex < 0 && row->Variable->ArrayCount > 0)
        return 0;
    return IsStructure(row->Variable) ? 0 : -1;
}

int RVariableRows::GetRowDepth(RList *rows, int index)
{
    return rows->At<RVariableRow>(index)->Depth();
}

Rint64 RVariableRows::ChildCount(RCompile *compile, const RVariableRow *row, int view)
{
    const RVariable *v = row->Variable;
    if (row->ElementIndex < 0 && v->ArrayCount >= 0) {
        // An Opcode array has a row per instruction.
        if (IsOpcodeArray(compile, v))
            return compile->BuildOpcodeOffsets(const_cast<RVariable *>(v), v->Start, v->Size, true);
        return v->ArrayCount;
    }
    if (IsStructure(v) && v->Members) {
        const RQuickList *members = MembersOf(v);
        Rint64 count = 0;
        for (int i = 0; i < members->Count; ++i)
            if (IsListed(compile, members->At<RVariable>(i), view))
                ++count;
        return count;
    }
    return 0;
}

int RVariableRows::ExpandRow(RCompile *compile, RList *rows, int index, int expand, int view,
                             int refresh)
{
    RVariableRow *row = rows->At<RVariableRow>(index);
    RVariable *v = row->Variable;
    if (!refresh && (expand != 0) == row->IsExpanded())
        return 1;
    const int depth = row->Depth();
    int subtreeEnd = index + 1;
    Rint64 existing = 0;
    while (subtreeEnd < rows->Count && rows->At<RVariableRow>(subtreeEnd)->Depth() > depth) {
        if (rows->At<RVariableRow>(subtreeEnd)->Depth() == depth + 1)
            ++existing;
        ++subtreeEnd;
    }
    if ((!expand && !refresh) || (v->Flags & VF_TEXT_ONLY)) {
        for (int i = index + 1; i < subtreeEnd; ++i)
            delete rows->At<RVariableRow>(i);
        rows->DeleteRange(index + 1, subtreeEnd - index - 1);
        row->DepthWord &= ~RVariableRow::ExpandedBit;
        return 1;
    }
    if (row->DepthWord == RVariableRow::DepthMask || depth == int(RVariableRow::DepthMask))
        return DepthLimitError;
    if (!refresh)
        existing = 0;
    // An on-demand structure gets its members when first opened.
    if (IsStructure(v) && (v->Flags & VF_SIZE_FUNCTION) && !(v->Flags & VF_MEMBERS_CREATED) &&
        !v->Members)
        ExecuteOnFile(compile, v, compile->Page, 0);

    const Rint64 count = ChildCount(compile, row, view);
    if (count > existing) {
        // A list holds at most INT_MAX rows; an array beyond that shows what fits.
        Rint64 room = Rint64(0x7fffffff) - rows->Count;
        Rint64 add = count - existing;
        if (add > room)
            add = room;
        const int at = subtreeEnd;
        rows->InsertRange(at, int(add));
        const uint32_t childDepth = uint32_t(depth + 1);
        if (row->ElementIndex < 0 && v->ArrayCount >= 0) {
            Rint64 elementSize = count > 0 ? row->Size / count : 0;
            const int32_t *ends = nullptr;
            if (IsOpcodeArray(compile, v) && v->Value && v->Value->Ptr)
                ends = static_cast<const int32_t *>(v->Value->Ptr);
            for (Rint64 j = 0; j < add; ++j) {
                RVariableRow *child = new RVariableRow;
                child->Variable = v;
                child->DepthWord = childDepth;
                const Rint64 k = existing + j;
                child->ElementIndex = k;
                if (ends) {
                    const Rint64 from = k ? ends[k - 1] : 0;
                    child->Position = row->Position + from;
                    child->Size = ends[k] - from;
                } else {
                    child->Size = elementSize;
                    child->Position = row->Position + k * elementSize;
                }
                rows->Items[at + j] = child;
            }
        } else {
            Rint64 listed = 0;
            int slot = at;
            const RQuickList *members = MembersOf(v);
            for (int m = 0; m < members->Count && slot < at + add; ++m) {
                RVariable *member = members->At<RVariable>(m);
                if (!IsListed(compile, member, view))
                    continue;
                if (listed++ < existing)
                    continue;
                UpdateLocalArrayCount(member);
                RVariableRow *child = new RVariableRow;
                child->Variable = member;
                child->DepthWord = childDepth;
                child->Position = member->Start + row->Position - v->Start;
                child->Size = member->Size;
                rows->Items[slot++] = child;
            }
        }
    }
    if (expand)
        row->DepthWord |= RVariableRow::ExpandedBit;
    else
        row->DepthWord &= ~RVariableRow::ExpandedBit;
    return 1;
}

int RVariableRows::ExpandRowIfPossible(RCompile *compile, RList *rows, int index, int view)
{
    RVariableRow *row = rows->At<RVariableRow>(index);
    RVariable *v = row->Variable;
    if (!IsStructure(v) || (v->Flags & VF_TEXT_ONLY) || row->IsExpanded())
        return 0;
    if (v->ArrayCount >= 0 && row->ElementIndex < 0 && v->ArrayCount == 0)
        return 0;
    return ExpandRow(compile, rows, index, 1, view, 0) == 1 ? 1 : 0;
}

void RVariableRows::ExpandOpenRows(RCompile *compile, RList *rows, int first, int end, int view,
                                   RProgress *progress)
{
    for (int i = first; i < end && i < rows->Count; ++i) {
        if (progress && progress->IsCancelled())
            return;
        RVariableRow *row = rows->At<RVariableRow>(i);
        if (!(row->Variable->Flags & FlagOpenTrue) || GetRowExpandState(compile, rows, i) != 0 ||
            !IsExpandable(row))
            continue;
        int before = rows->Count;
        ExpandRow(compile, rows, i, 1, view, 0);
        end += rows->Count - before;
    }
}

void RVariableRows::ExpandSubtree(RCompile *compile, RList *rows, int index, int view,
                                  RProgress *progress)
{
    const int depth = rows->At<RVariableRow>(index)->Depth();
    for (int i = index; i < rows->Count; ++i) {
        if (i > index && rows->At<RVariableRow>(i)->Depth() <= depth)
            break;
        if (progress && progress->IsCancelled())
            return;
        RVariableRow *row = rows->At<RVariableRow>(i);
        if ((row->Variable->Flags & FlagOpenSuppress) || GetRowExpandState(compile, rows, i) != 0 ||
            !IsExpandable(row))
            continue;
        ExpandRow(compile, rows, i, 1, view, 0);
    }
}

void RVariableRows::SaveViewExpansion(RCompile *compile, int view)
{
    if (!compile->SavedExpansions[view])
        compile->SavedExpansions[view] = new RList;
    RList *saved = compile->SavedExpansions[view];
    for (int i = 0; i < saved->Count; ++i) {
        RSavedExpansion *record = saved->At<RSavedExpansion>(i);
        delete[] record->Name;
        delete record;
    }
    saved->Clear();
    RList *rows = compile->RowLists[view];
    if (!rows)
        return;
    for (int i = 0; i < rows->Count; ++i) {
        const RVariableRow *row = rows->At<RVariableRow>(i);
        if (!row->IsExpanded())
            continue;
        RSavedExpansion *record = new RSavedExpansion;
        const char *name = row->Variable->Name ? row->Variable->Name : "";
        record->Name = new char[strlen(name) + 1];
        strcpy(record->Name, name);
        record->Depth = row->Depth();
        record->RowIndex = i;
        saved->Append(record);
    }
}

void RVariableRows::SaveRowExpansion(RCompile *compile)
{
    SaveViewExpansion(compile, 0);
    SaveViewExpansion(compile, 1);
}

void RVariableRows::ClearSavedExpansion(RCompile *compile)
{
    for (RList *saved : compile->SavedExpansions) {
        if (!saved)
            continue;
        for (int i = 0; i < saved->Count; ++i) {
            RSavedExpansion *record = saved->At<RSavedExpansion>(i);
            delete[] record->Name;
            delete record;
        }
        saved->Clear();
    }
}

void RVariableRows::RestoreExpansion(RCompile *compile, int view, RList *rows, int from)
{
    RList *saved = compile->SavedExpansions[view];
    if (!saved)
        return;
    static const int offsets[] = {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
    for (int s = 0; s < saved->Count; ++s) {
        const RSavedExpansion *record = saved->At<RSavedExpansion>(s);
        for (int d : offsets) {
            int candidate = record->RowIndex + d;
            if (candidate < from || candidate >= rows->Count)
                continue;
            const RVariableRow *row = rows->At<RVariableRow>(candidate);
            const char *name = row->Variable->Name ? row->Variable->Name : "";
            if (row->Depth() != record->Depth || strcmp(name, record->Name) != 0)
                continue;
            ExpandRow(compile, rows, candidate, 1, view, 0);
            break;
        }
    }
}

void RVariableRows::ExpandOpenFrom(RCompile *compile, RList *rows, int from, int view)
{
    ExpandOpenRows(compile, rows, from, rows->Count, view, nullptr);
}

RList *RVariableRows::BuildRowList(RCompile *compile, int view, int keepExpansion, int showLocals,
                                   int restore)
{
    if (!keepExpansion)
        SaveViewExpansion(compile, view);
    if (!compile->RowLists[view])
        compile->RowLists[view] = new RList;
    RList *rows = compile->RowLists[view];
    compile->ViewShowsLocals[view] = showLocals;
    int kept = 0;
    if (!restore) {
        ClearRows(rows);
    } else {
        int maxDepth = 0;
        for (int i = 0; i < rows->Count; ++i) {
            const RVariableRow *row = rows->At<RVariableRow>(i);
            if (row->Depth() == 0)
                ++kept;
            if (row->Depth() > maxDepth)
                maxDepth = row->Depth();
        }
        for (int d = maxDepth; d >= 0; --d) {
            for (int i = rows->Count - 1; i >= 0; --i) {
                RVariableRow *row = rows->At<RVariableRow>(i);
                if (row->Depth() != d)
                    continue;
                if (row->Size == 0) {
                    row->Size = row->Variable->Size;
                    if (row->ElementIndex >= 0 && row->Variable->ArrayCount > 0)
                        row->Size /= row->Variable->ArrayCount;
                }
                if (row->IsExpanded())
                    ExpandRow(compile, rows, i, 1, view, 1);
            }
        }
    }
    const int oldCount = rows->Count;
    RQuickList *variables = compile->Variables;
    int skipped = 0;
    for (int i = 0; variables && i < variables->Count; ++i) {
        RVariable *v = variables->At<RVariable>(i);
        if (!IsListed(compile, v, view))
            continue;
        if (skipped < kept) {
            ++skipped;
            continue;
        }
        UpdateLocalArrayCount(v);
        rows->Append(NewRow(v));
    }
    if (compile->ValuesResized)
        for (int i = 0; i < rows->Count; ++i)
            UpdateLocalArrayCount(rows->At<RVariableRow>(i)->Variable);
    RestoreExpansion(compile, view, rows, oldCount);
    ExpandOpenFrom(compile, rows, oldCount, view);
    return rows;
}

void RVariableRows::RebuildRowLists(RCompile *compile, int keepExpansion, int showLocals0,
                                    int showLocals1, int restore)
{
    BuildRowList(compile, 0, keepExpansion, showLocals0, restore);
    BuildRowList(compile, 1, keepExpansion, showLocals1, restore);
    compile->ValuesResized = 0;
}

void RVariableRows::FindRowAtPosition(RCompile *compile, Rint64 p, RList *path)
{
    auto contains = [p](const RVariableRow *row) {
        return p >= row->Position && p - row->Position < row->Size;
    };
    while (path->Count > 0) {
        RVariableRow *last = path->At<RVariableRow>(path->Count - 1);
        const RVariable *parent = last->Variable->Parent;
        if (contains(last) && !(parent && (parent->Flags & VF_UNION)))
            break;
        path->Delete(path->Count - 1);
        bool element = last->ElementIndex >= 0;
        delete last;
        if (element && path->Count > 0) {
            delete path->At<RVariableRow>(path->Count - 1);
            path->Delete(path->Count - 1);
        }
    }
    RQuickList *list;
    Rint64 offset = 0;
    uint32_t depth = 0;
    if (path->Count == 0) {
        list = compile->Variables;
    } else {
        const RVariableRow *last = path->At<RVariableRow>(path->Count - 1);
        list = MembersOf(last->Variable);
        offset = last->Position - last->Variable->Start;
        depth = uint32_t(last->Depth() + 1);
    }
    while (list) {
        RVariable *found = nullptr;
        int foundIndex = -1;
        for (int i = 0; i < list->Count; ++i) {
            RVariable *v = list->At<RVariable>(i);
            if (v->Flags & (FlagHidden | VF_LOCAL | VF_TEXT_ONLY))
                continue;
            if (p >= v->Start + offset && p - (v->Start + offset) < v->Size) {
                found = v;
                foundIndex = i;
                break;
            }
        }
        if (!found)
            break;
        RVariableRow *row = new RVariableRow;
        row->Variable = found;
        row->DepthWord = depth;
        row->Position = found->Start + offset;
        row->Size = found->Size;
        path->Append(row);
        ++depth;
        if (found->ArrayCount >= 0 && IsOpcodeArray(compile, found)) {
            // The instruction that holds the position; none in an empty table.
            int count = compile->BuildOpcodeOffsets(found, found->Start, found->Size, true);
            const int32_t *ends =
                count > 0 ? static_cast<const int32_t *>(found->Value->Ptr) : nullptr;
            const Rint64 relative = p - offset - found->Start;
            const int32_t *hit = ends ? std::upper_bound(ends, ends + count, relative) : nullptr;
            if (hit && hit != ends + count) {
                const Rint64 k = hit - ends;
                const Rint64 from = k ? ends[k - 1] : 0;
                RVariableRow *item = new RVariableRow;
                item->Variable = found;
                item->DepthWord = depth;
                item->ElementIndex = k;
                item->Position = row->Position + from;
                item->Size = ends[k] - from;
                path->Append(item);
            }
            break;
        }
        if (found->ArrayCount > 0) {
            Rint64 elementSize = found->Size / found->ArrayCount;
            Rint64 element = 0;
            if (elementSize >= 1) {
                element = (p - offset - found->Start) / elementSize;
                if (element >= found->ArrayCount)
                    element = found->ArrayCount - 1;
            } else {
                elementSize = 0;
            }
            RVariableRow *item = new RVariableRow;
            item->Variable = found;
            item->DepthWord = depth;
            item->ElementIndex = element;
            item->Position = row->Position + element * elementSize;
            item->Size = elementSize;
            path->Append(item);
            offset += element * elementSize;
            ++depth;
        }
        if (!found->Members) {
            // Bit fields sharing one storage unit all contain the position.
            for (int i = foundIndex + 1; i < list->Count; ++i) {
                RVariable *v = list->At<RVariable>(i);
                if (v->Start != found->Start || v->ArrayCount >= 0 || (v->Flags & FlagHidden))
                    continue;
                if (p - (v->Start + offset) >= v->Size)
                    continue;
                RVariableRow *shared = NewRow(v);
                shared->Position += offset;
                shared->DepthWord = row->DepthWord;
                path->Append(shared);
            }
            break;
        }
        list = MembersOf(found);
    }
    if (path->Count > 0 || !compile->OutsideRanges)
        return;
    // Members placed outside their structure are found through the ranges
    // kept for them, with their ancestors up to the top level.
    RRangeList *outside = compile->OutsideRanges;
    for (int i = outside->FindIndex(p); i >= 0; --i) {
        const RRangeItem *range = outside->GetItem(i);
        if (p < range->start || p - range->start >= range->length)
            continue;
        RVariable *member = static_cast<RVariable *>(const_cast<void *>(range->text));
        if (!member || p < member->Start || p - member->Start >= member->Size)
            continue;
        for (RVariable *v = member; v; v = v->Parent)
            path->Insert(0, NewRow(v));
        for (int d = 0; d < path->Count; ++d)
            path->At<RVariableRow>(d)->DepthWord = uint32_t(d);
        return;
    }
}

void RVariableRows::FreeRowLists(RCompile *compile)
{
    for (RList *&rows : compile->RowLists) {
        ClearRows(rows);
        delete rows;
        rows = nullptr;
    }
    ClearSavedExpansion(compile);
    ClearRows(compile->AuxList);
    delete compile->AuxList;
    compile->AuxList = nullptr;
}

QString RVariableRows::LastStatusWarning;

int RVariableRows::ExecuteOnFile(RCompile *compile, RVariable *v, TFormEdit *page, int mode)
{
    if (compile->IsWatch)
        return compile->Parent ? ExecuteOnFile(compile->Parent, v, page, mode) : 0;
    if (compile->Busy && !compile->Paused)
        return 0;
    if (!RWatches::SaveRunState(compile))
        return 0;
    RPageServices *services = RPageServices::Get();
    compile->Parent = nullptr;
    if (page) {
        // The run is started on the page: its variables may lie there.
        compile->Page = page;
        compile->TemplatePage = page;
        // A page the services do not know leaves the compile's document.
        if (RFile *document = services->PageDocument(page))
            compile->File = document;
    }
    compile->RunMode = RUN_TEMPLATE;
    compile->IsInspector = mode == 2 || mode == 3;
    compile->IsBookmark = mode == 3;
    compile->PrintResults = mode == 1;
    compile->IsWatch = mode == 4;
    compile->OnDemandVariable = v;
    compile->SizeofNode = nullptr;
    compile->ControlState = 0;
    compile->ControlNode = nullptr;
    compile->BitfieldType = -1;
    compile->BitfieldBits = 0;
    compile->Busy = 1;
    compile->CollectOpenPages();
    // Inspector refreshes and bookmark updates run quietly; an inspector
    // refresh follows the byte order of its page.
    RProgress *progress = RProgress::GetForThread();
    const bool quiet = mode == 2 || mode == 3;
    RProgressOff quietProgress(quiet ? progress : nullptr);
    if (mode == 2 && page)
        compile->Endian = services->PageEndian(page) ? 1 : 0;
    if (!quiet && progress)
        progress->BeginLocal(0);
    compile->Connect = nullptr;
    int result = 0;
    try {
        if (v) {
            compile->CreateStructMembers(v, 1);
        } else {
            FreeVariableList(compile->Variables);
            compile->Variables = nullptr;
            compile->CurrentStruct = nullptr;
            compile->RunNextProgram(compile->PrintResults != 0, nullptr);
        }
    } catch (const ERuntimeError &) {
        result = R_RUN_ERROR;
    } catch (const EExitException &) {
        result = R_RUN_ERROR;
    } catch (...) {
        result = R_RUN_FAILED;
        LastStatusWarning =
            v ? QStringLiteral("An error occurred executing variable '") +
                    QString::fromUtf8(v->Name ? v->Name : "") + QStringLiteral("'.")
              : QStringLiteral("An error occurred executing the inspector template.");
    }
    if (!quiet && progress)
        progress->End();
    if (v && v->Size == 0 && v->Members && v->Members->Count > 0) {
        const RVariable *last = v->Members->At<RVariable>(v->Members->Count - 1);
        v->Size = last->Start + last->Size - v->Start;
    }
    RWatches::RestoreRunState(compile);
    return result;
}

void RVariableRows::SetFrameView(RCompile *compile, bool on)
{
    if (on && !compile->FrameSelected) {
        compile->SavedLocals = compile->Locals;
        compile->FrameSelected = 1;
        SetCurrentStackFrame(compile, compile->SelectedFrame);
    } else if (!on && compile->FrameSelected) {
        compile->Locals = compile->SavedLocals;
        compile->SavedLocals = nullptr;
        compile->FrameSelected = 0;
    }
}

void RVariableRows::SetCurrentStackFrame(RCompile *compile, int index)
{
    compile->SelectedFrame = index;
    if (!compile->FrameSelected)
        return;
    RList *stack = compile->CallStack;
    if (stack && index >= 0 && index < stack->Count)
        compile->Locals = stack->At<RStackFrame>(index)->Locals;
    else
        compile->Locals = compile->SavedLocals;
}

// ---------------------------------------------------------------- colours

// Adds the ranges of a variable list and its members; scale is the
// background factor (1 outside a dark theme), end the visible end.
static void AddVariableColorRange(const RVariable *v, Rint64 start, Rint64 size,
                                  RRangeList *ranges, float scale)
{
    const RColor &colors = v->Rare().Colors;
    // A struct shows through its members unless its size is its own.
    const bool plainStructure = RVariableRows::IsStructure(v) && !(v->Flags & VF_SIZE_FUNCTION);
    if (size > 0 && !plainStructure && (colors.fore != -1 || colors.back != -1)) {
        RColor pair = colors;
        if (scale != 1.0f && pair.back != -1 && !IsThemeColorRef(pair.back))
            pair.back = ScaleColor(pair.back, scale);
        ranges->Add(start, size, pair, true);
    }
}

static void CollectVariableColorRanges(const RQuickList *list, RRangeList *ranges, Rint64 offset,
                                       float scale, Rint64 end)
{
    if (!list)
        return;
    if (const RCompactMemberList *compact = PendingCompactMembers(list)) {
        // Read from the layout: colouring makes no member records.
        const RMemberLayout *layout = compact->Layout;
        for (size_t i = 0; i < layout->Members.size(); ++i) {
            Rint64 start = 0, size = 0, count = 0;
            layout->MemberNumbers(int(i), compact->Values(), &start, &size, &count);
            AddVariableColorRange(&layout->Members[i], compact->Owner->Start + start + offset,
                                  size, ranges, scale);
        }
        return;
    }
    for (int i = 0; i < list->Count; ++i) {
        const RVariable *v = list->At<RVariable>(i);
        AddVariableColorRange(v, v->Start + offset, v->Size, ranges, scale);
        if (!v->Members || CompactMemberCount(v->Members) == 0)
            continue;
        const bool optimisedArray =
            (v->Flags & VF_STRUCT) && v->ArrayCount != -1 && !(v->Flags & VF_DUPLICATE_HEAD);
        if (!optimisedArray) {
            CollectVariableColorRanges(v->Members, ranges, offset, scale, end);
            continue;
        }
        // Every element shares element 0's members, shifted by its place;
        // elements past the end of the document are not coloured.
        const Rint64 element = v->ArrayCount > 0 ? v->Size / v->ArrayCount : 0;
        for (Rint64 j = 0; j < v->ArrayCount; ++j) {
            const Rint64 shift = offset + j * element;
            if (j > 0 && (element <= 0 || v->Start + shift >= end))
                break;
            CollectVariableColorRanges(v->Members, ranges, shift, scale, end);
        }
    }
}

void RCompile::CollectMemberColorRanges(const RQuickList *members, RRangeList *ranges,
                                        Rint64 offset) const
{
    if (!ranges)
        return;
    const float scale =
        ColorScale != 1.0f && RPageServices::Get()->ThemeIsDark() ? ColorScale : 1.0f;
    CollectVariableColorRanges(members, ranges, offset, scale, GetFileEnd());
}

void RCompile::CollectAllColorRanges(RRangeList *ranges) const
{
    if (!ranges)
        return;
    ranges->Clear();
    CollectMemberColorRanges(Variables, ranges, 0);
}

void RCompile::CollectColorRanges(RRangeList *ranges) const
{
    if (!ranges)
        return;
    ranges->Clear();
    for (int i = 0; Variables && i < Variables->Count; ++i) {
        const RVariable *v = Variables->At<RVariable>(i);
        if (v->Size > 0)
            ranges->Add(v->Start, v->Size, v->Rare().Colors, true);
    }
}
