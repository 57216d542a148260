/*
 * Moves a compile's user types, their enum constants and its bookmark variables to and from
 * RBookmarkStore records, and gives RBookmarkCompile its access to those variables. ReadStore
 * reads the whole store and clears the compile. It checks every type index and decodes every
 * constant before building anything, then keeps each variable whose range is sound and warns once
 * about the rest. Bind later removes the variables that do not fit the bound document. WriteStore
 * and OwnMembers go the other way through StoreFromVariable, and OwnMembers rebuilds members from
 * those records.
 */
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/threads/RMessages.h"
#include "document/RFile.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "value/RValue.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// The stored form is read and written through the bookmarks file's plain
// store, which checks every count against the stream; the compile's records
// are made from it only when the whole store was read.

static char *StoreNameCopy(const QString &name)
{
    QByteArray utf8 = name.toUtf8();
    char *copy = new char[size_t(utf8.size()) + 1];
    // QByteArray keeps a terminating zero after size(), so copying size()+1 bytes gives a
    // NUL-terminated string; an empty name gives a one-byte copy.
    memcpy(copy, utf8.constData(), size_t(utf8.size()) + 1);
    return copy;
}

static bool StoreValueFromConstant(const RBookmarkStore::Constant &constant, RValue &value)
{
    // Rebuilds the layout RValue::Read takes (4 bytes of type, 4 bytes of length, then the data)
    // and reads it from a memory stream; false when the stream cannot be opened or Read does not
    // return 0.
    QByteArray record;
    record.append(reinterpret_cast<const char *>(&constant.valueType), 4);
    record.append(reinterpret_cast<const char *>(&constant.valueLength), 4);
    record.append(constant.data);
    FILE *stream = fmemopen(record.data(), size_t(record.size()), "rb");
    if (!stream)
        return false;
    bool ok = value.Read(stream) == 0;
    fclose(stream);
    return ok;
}

static void StoreConstantFromValue(const RValue &value, RBookmarkStore::Constant &constant)
{
    // The inverse of StoreValueFromConstant: RValue::Write fills a growing memory buffer whose
    // first 8 bytes become the type and length fields.
    char *buffer = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&buffer, &size);
    if (!stream)
        return;
    value.Write(stream);
    fclose(stream);
    // The buffer and size are final only after fclose; when the stream cannot be opened or fewer
    // than 8 bytes were written, the constant keeps its previous fields.
    if (size >= 8) {
        memcpy(&constant.valueType, buffer, 4);
        memcpy(&constant.valueLength, buffer + 4, 4);
        constant.data = QByteArray(buffer + 8, int(size - 8));
    }
    // open_memstream's buffer belongs to the caller and is released with free, not delete.
    free(buffer);
}

static bool StoreTypeIndexValid(int index, int userTypes)
{
    // With 3 user types, USER_TYPE_BASE + 2 passes and USER_TYPE_BASE + 3 fails, as does any index
    // between the built-in count and USER_TYPE_BASE.
    return (index >= 0 && index < BUILTIN_TYPE_COUNT) ||
           (index >= USER_TYPE_BASE && index < USER_TYPE_BASE + userTypes);
}

static bool StoreCheckVariables(const std::vector<RBookmarkStore::Variable> &list, int userTypes)
{
    // The uint16_t cast matches the one StoreMakeVariable stores, so a negative stored index is
    // checked as the large unsigned index it would become. A bad index in any nested member fails
    // the whole store.
    for (const RBookmarkStore::Variable &v : list)
        if (!StoreTypeIndexValid(uint16_t(v.typeIndex), userTypes) ||
            !StoreCheckVariables(v.members, userTypes))
            return false;
    return true;
}

// Elements an array of empty elements may claim: each becomes a row.
static const Rint64 kMaxEmptyElements = Rint64(1) << 16;

// Whether a range and element count are what a variable can be: no negative
// start or size, an end that a position can hold, no more elements than
// bytes (bar a few empty ones); with a document size of 0 or more also a
// start and a size that the document can hold.
static bool StoreRangeSound(Rint64 start, Rint64 size, Rint64 count, Rint64 duplicate,
                            Rint64 documentSize)
{
    // The last test rejects a size that would make start + size overflow, e.g. start 10 with a
    // size within 10 of the Rint64 maximum.
    if (start < 0 || size < 0 || size > std::numeric_limits<Rint64>::max() - start)
        return false;
    // A count of -1 marks a variable that is not an array. More elements than bytes passes only
    // with size 0 and at most kMaxEmptyElements: size 0 with count 100 passes, size 4 with count 5
    // fails.
    if (count < -1 || duplicate < -1 || (count > size && (size > 0 || count > kMaxEmptyElements)))
        return false;
    // A negative document size skips these bounds; otherwise the start and the size are each
    // compared with the document size.
    return documentSize < 0 || (start <= documentSize && size <= documentSize);
}

static bool StoreVariableSound(const RBookmarkStore::Variable &v)
{
    // No document is known while reading, so -1 skips the document bounds; Bind applies them
    // through BoundVariableSound.
    if (!StoreRangeSound(v.position, v.size, v.arrayCount, v.duplicate, -1))
        return false;
    for (const RBookmarkStore::Variable &member : v.members)
        if (!StoreVariableSound(member))
            return false;
    return true;
}

static bool BoundVariableSound(const RVariable *v, Rint64 documentSize)
{
    if (!StoreRangeSound(v->Start, v->Size, v->ArrayCount, v->DuplicateIndex, documentSize))
        return false;
    // The loop runs only when the variable has a member list; one unsound member makes the whole
    // bookmark unsound.
    for (int i = 0; v->Members && i < v->Members->Count; ++i)
        if (!BoundVariableSound(v->Members->At<RVariable>(i), documentSize))
            return false;
    return true;
}

// "Bookmark 'a' ...", or "Bookmarks 'a', 'b', 'c' and 4 more ..." for many.
static QString RefusedBookmarksText(const QStringList &names, const QString &reason)
{
    QStringList shown;
    for (int i = 0; i < names.size() && i < 3; ++i)
        shown.append(QLatin1Char('\'') + names[i] + QLatin1Char('\''));
    // With one name the text is "Bookmark 'x' was not loaded: " followed by the reason; with two
    // or three names all are listed and " were" is used.
    QString text = names.size() == 1 ? QStringLiteral("Bookmark ") : QStringLiteral("Bookmarks ");
    text += shown.join(QStringLiteral(", "));
    if (names.size() > 3)
        text += QStringLiteral(" and %1 more").arg(names.size() - 3);
    return text + (names.size() == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
           QStringLiteral(" not loaded: ") + reason;
}

static RVariable *StoreMakeVariable(RCompile *compile, const RBookmarkStore::Variable &stored,
                                    RVariable *parent)
{
    RVariable *variable = new RVariable;
    variable->Name = StoreNameCopy(stored.name);
    variable->Start = stored.position;
    variable->Size = stored.size;
    variable->ArrayCount = stored.arrayCount;
    variable->DuplicateIndex = stored.duplicate;
    // The record is made with new, holds a fresh name copy and builds its own members, so these
    // storage flags of the written compile are cleared.
    variable->Flags = uint64_t(stored.flags) & ~(VF_SHARED_NAME | VF_ARENA | VF_BORROWED);
    variable->TypeIndex = uint16_t(stored.typeIndex);
    variable->Parent = parent;
    // Stored colours are taken as they are: -1 none, 0 black.
    variable->EditRare().Colors = stored.color;
    variable->TrimRare();
    compile->NoteColor(stored.color);
    // Members are built depth first in stored order, each with Parent set to this record.
    for (const RBookmarkStore::Variable &member : stored.members)
        AddToList(variable->Members, StoreMakeVariable(compile, member, variable), true);
    return variable;
}

static void StoreFromVariable(const RVariable *variable, RBookmarkStore::Variable &stored)
{
    // A null name is written as an empty one.
    stored.name = QString::fromUtf8(variable->Name ? variable->Name : "");
    stored.position = variable->Start;
    stored.size = variable->Size;
    stored.arrayCount = variable->ArrayCount;
    stored.duplicate = variable->DuplicateIndex;
    stored.flags = int64_t(variable->Flags & ~(VF_SHARED_NAME | VF_ARENA));
    stored.typeIndex = int16_t(variable->TypeIndex);
    stored.color = variable->Rare().Colors;
    // Members of a borrowed variable are not written, and StoreMakeVariable clears VF_BORROWED on
    // reading, so such a record comes back with no members.
    if (variable->Members && !(variable->Flags & VF_BORROWED)) {
        const RQuickList *members = MembersOf(variable);
        stored.members.resize(size_t(members->Count));
        for (int i = 0; i < members->Count; ++i)
            StoreFromVariable(members->At<RVariable>(i), stored.members[size_t(i)]);
    }
}

int RCompile::ReadStore(FILE *stream, int version)
{
    RBookmarkStore store;
    int result = store.ReadStore(stream, version);
    // Unbind and Clear run before the read's result is tested, so they also run when the read
    // fails.
    RBookmarkCompile::Unbind(this);
    Clear(true);
    if (result != 0)
        return R_FAIL;
    const int userTypes = int(store.types.size());
    // Keeps every user type index, USER_TYPE_BASE + position, within the uint16_t that TypeIndex
    // holds.
    if (userTypes > 0xffff - USER_TYPE_BASE || !StoreCheckVariables(store.variables, userTypes))
        return R_FAIL;
    // Every constant value is decoded before any type is built, so a bad value fails the read with
    // no type added.
    std::vector<RValue> values;
    for (const RBookmarkStore::Type &type : store.types)
        for (const RBookmarkStore::Constant &constant : type.constants) {
            values.emplace_back();
            if (!StoreValueFromConstant(constant, values.back()))
                return R_FAIL;
        }
    // next walks values in the same type-then-constant order in which they were decoded.
    size_t next = 0;
    for (const RBookmarkStore::Type &stored : store.types) {
        if (!Types)
            Types = new RList;
        RType *type = new RType;
        type->Name = StoreNameCopy(stored.name);
        type->BaseType = uint16_t(stored.baseCode);
        type->Flags = uint64_t(stored.flags);
        type->ArraySize = stored.arraySize;
        type->ReadFunction = uint16_t(stored.readFunction);
        type->WriteFunction = uint16_t(stored.writeFunction);
        type->ElementSize = stored.elementSize;
        Types->Append(type);
        // The name maps to the index this type gets: the third type read is USER_TYPE_BASE + 2.
        TypeNames.emplace(type->Name, USER_TYPE_BASE + Types->Count - 1);
        // Each constant is appended to NamedConstants and also linked through Next into the type's
        // own chain, which starts at EnumConstants.
        RNamedConstant *last = nullptr;
        for (const RBookmarkStore::Constant &constant : stored.constants) {
            RNamedConstant *record = new RNamedConstant;
            record->Name = StoreNameCopy(constant.name);
            record->Value = new RValue(values[next++]);
            record->TypeIndex = constant.typeIndex;
            if (!NamedConstants)
                NamedConstants = new RList;
            NamedConstants->Append(record);
            if (last)
                last->Next = record;
            else
                type->EnumConstants = record;
            last = record;
        }
    }
    // A bookmark that no variable can be is refused on its own, never shown.
    QStringList refused;
    // Each top-level bookmark is judged on its own; a refused one is only named in the single
    // warning below.
    for (const RBookmarkStore::Variable &stored : store.variables) {
        if (StoreVariableSound(stored))
            AddToList(Variables, StoreMakeVariable(this, stored, nullptr), true);
        else
            refused.append(stored.name);
    }
    if (!Variables)
        Variables = new RQuickList;
    if (!refused.isEmpty())
        ShowWarning(RefusedBookmarksText(
            refused,
            QStringLiteral("its stored position, size or element count is out of range.")));
    return 0;
}

int RCompile::WriteStore(FILE *stream, int version) const
{
    // SyncPositions runs before any variable is copied, as in GetVariableCount and GetVariable.
    RBookmarkCompile::SyncPositions(this);
    RBookmarkStore store;
    for (int i = 0; Types && i < Types->Count; ++i) {
        const RType *type = Types->At<RType>(i);
        RBookmarkStore::Type stored;
        stored.name = QString::fromUtf8(type->Name ? type->Name : "");
        stored.flags = int64_t(type->Flags);
        stored.baseCode = int16_t(type->BaseType);
        stored.arraySize = type->ArraySize;
        stored.readFunction = int16_t(type->ReadFunction);
        stored.writeFunction = int16_t(type->WriteFunction);
        stored.elementSize = type->ElementSize;
        for (const RNamedConstant *c = type->EnumConstants; c; c = c->Next) {
            RBookmarkStore::Constant constant;
            constant.name = QString::fromUtf8(c->Name ? c->Name : "");
            constant.typeIndex = c->TypeIndex;
            // A constant without a value is written with a default-constructed type, length and
            // data.
            if (c->Value)
                StoreConstantFromValue(*c->Value, constant);
            stored.constants.push_back(constant);
        }
        store.types.push_back(stored);
    }
    for (int i = 0; Variables && i < Variables->Count; ++i) {
        store.variables.emplace_back();
        StoreFromVariable(Variables->At<RVariable>(i), store.variables.back());
    }
    return store.WriteStore(stream, version);
}

// The RCompile is created with the object and deleted with it.
RBookmarkCompile::RBookmarkCompile() : compile(new RCompile) {}

RBookmarkCompile::~RBookmarkCompile()
{
    delete compile;
}

int RBookmarkCompile::ReadStore(FILE *stream, int version)
{
    return compile->ReadStore(stream, version);
}

int RBookmarkCompile::WriteStore(FILE *stream, int version) const
{
    return compile->WriteStore(stream, version);
}

int RBookmarkCompile::GetVariableCount() const
{
    return GetVariableCount(compile);
}

RColor RBookmarkCompile::GetVariableColor(int index) const
{
    return GetVariable(compile, index)->Rare().Colors;
}

// Sets the colour as StoreMakeVariable does: EditRare, TrimRare, then NoteColor on the compile.
void RBookmarkCompile::SetVariableColor(int index, const RColor &color)
{
    RVariable *variable = GetVariable(compile, index);
    variable->EditRare().Colors = color;
    variable->TrimRare();
    compile->NoteColor(color);
}

int RBookmarkCompile::Bind(RCompile *compile, RFile *document)
{
    // File is set before the null test, so binding null leaves File null and then unbinds.
    compile->File = document;
    if (!document) {
        Unbind(compile);
        return 0;
    }
    const Rint64 size = document->Size();
    QStringList refused;
    // Walking from the end keeps the indexes still to visit valid after DeleteVariableAt; prepend
    // keeps the refused names in list order.
    for (int i = GetVariableCount(compile) - 1; i >= 0; --i) {
        RVariable *variable = GetVariable(compile, i);
        if (BoundVariableSound(variable, size))
            continue;
        refused.prepend(QString::fromUtf8(variable->Name ? variable->Name : ""));
        // Rows point into the variables: none may outlive the one removed.
        RVariableRows::FreeRowLists(compile);
        DeleteVariableAt(compile, i);
    }
    if (!refused.isEmpty())
        ShowWarning(RefusedBookmarksText(refused, QStringLiteral("it does not fit in the file '") +
                                                      document->Name() + QStringLiteral("'.")));
    Follow(compile, document);
    // The count of removed bookmarks, 0 when all fit or when unbinding.
    return int(refused.size());
}

void RBookmarkCompile::InstallFactory()
{
    // Makes every RBookmarkSet created through Factory an RBookmarkCompile.
    RBookmarkSet::Factory = []() -> RBookmarkSet * { return new RBookmarkCompile; };
}

int RBookmarkCompile::GetVariableCount(const RCompile *compile)
{
    SyncPositions(compile);
    return compile->Variables ? compile->Variables->Count : 0;
}

RVariable *RBookmarkCompile::GetVariable(const RCompile *compile, int index)
{
    SyncPositions(compile);
    return compile->Variables->At<RVariable>(index);
}

int RBookmarkCompile::IndexOfVariable(const RCompile *compile, const RVariable *variable)
{
    // -1 when the compile has no variable list.
    return compile->Variables ? compile->Variables->IndexOf(variable) : -1;
}

void RBookmarkCompile::DeleteVariableAt(RCompile *compile, int index)
{
    RQuickList *list = compile->Variables;
    // An index outside the list, or a missing list, does nothing.
    if (!list || index < 0 || index >= list->Count)
        return;
    RVariable *variable = list->At<RVariable>(index);
    Forget(compile, variable);
    // The name answers this record only when the table points at it.
    if (!variable->Name || !list->GetTable() || list->Find(variable->Name) != variable ||
        list->Remove(variable->Name, index) != 1) {
        // Otherwise the record is removed by position instead of through the name table.
        list->Delete(index);
        // A shadowed entry of the name would keep its freed text: the
        // table is made again from the records that stay.
        if (list->GetTable() && variable->Name) {
            // fresh starts null and AddToList creates it on the first record, so when no record
            // remains Variables ends null.
            RQuickList *fresh = nullptr;
            for (int i = 0; i < list->Count; ++i)
                AddToList(fresh, list->At<RVariable>(i), true);
            compile->Variables = fresh;
            delete list;
        }
    }
    // The record is freed only after no list holds it.
    FreeVariable(variable);
}

void RBookmarkCompile::SetFlagsRecursive(RVariable *variable, uint64_t mask)
{
    variable->Flags |= mask;
    const RQuickList *members = MembersOf(variable);
    // MembersOf may give null, which ends the recursion; every nested member gets the mask.
    for (int i = 0; members && i < members->Count; ++i)
        SetFlagsRecursive(members->At<RVariable>(i), mask);
}

void RBookmarkCompile::ClearFlagsRecursive(RVariable *variable, uint64_t mask)
{
    variable->Flags &= ~mask;
    const RQuickList *members = MembersOf(variable);
    for (int i = 0; members && i < members->Count; ++i)
        ClearFlagsRecursive(members->At<RVariable>(i), mask);
}

void RBookmarkCompile::OwnMembers(RCompile *compile, RVariable *variable)
{
    if (!variable || !variable->Members || (variable->Flags & VF_BORROWED))
        return;
    // The members are copied into store records before FreeVariableList runs, then rebuilt from
    // the copies. Each rebuilt member gets a new name copy and loses VF_SHARED_NAME, VF_ARENA and
    // VF_BORROWED. A member flagged VF_BORROWED comes back without members.
    std::vector<RBookmarkStore::Variable> stored;
    const RQuickList *members = MembersOf(variable);
    stored.resize(size_t(members ? members->Count : 0));
    for (size_t i = 0; i < stored.size(); ++i)
        StoreFromVariable(members->At<RVariable>(int(i)), stored[i]);
    FreeVariableList(variable->Members);
    variable->Members = nullptr;
    for (const RBookmarkStore::Variable &member : stored)
        AddToList(variable->Members, StoreMakeVariable(compile, member, variable), true);
}

RVariable *RBookmarkCompile::MakeValueVariable(RCompile *, const RValue &value)
{
    RVariable *variable = new RVariable;
    variable->Name = StoreNameCopy(QStringLiteral("__"));
    // An array value is matched by its element type code, found by taking RV_ARRAY off its Type.
    // When no built-in type has that code, TypeIndex keeps its default.
    int code = value.IsArray() ? value.Type - RV_ARRAY : value.Type;
    for (int i = 0; i < BUILTIN_TYPE_COUNT; ++i)
        if (BuiltinTypes[i].BaseType == code) {
            variable->TypeIndex = uint16_t(i);
            break;
        }
    variable->Flags = VF_LOCAL | VF_TEMPORARY | VF_BORROWED;
    // Arrays get the value's length as their count; any other value gets -1, the non-array mark.
    variable->ArrayCount = value.IsArray() ? value.Length : -1;
    variable->Value = new RValue(value);
    return variable;
}
