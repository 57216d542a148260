// Questions to the user: the message box and the input dialogs, each one
// request through the bridge answered in the GUI thread while the run waits.
#include "base/containers/RList.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RPrintf.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RResultStructs.h"
#include "value/RValue.h"
#include <QDir>
#include <QFileInfo>
#include <memory>

namespace rdialogbuiltins {

// Returned by InputNumber and InputFloat whenever the dialog reports a negative error.
constexpr int BadValue = -534276583;

// Wide strings are read as zero-terminated UTF-16 and all others as UTF-8 from Str; a null buffer
// of either kind gives an empty QString.
QString Text(RList *args, int i)
{
    RValue *v = Arg(args, i);
    if (v->Type == RV_WSTRING)
        return v->WStr ? QString::fromUtf16(reinterpret_cast<const char16_t *>(v->WStr))
                       : QString();
    return v->Str ? QString::fromUtf8(v->Str) : QString();
}

// The temporary QByteArray lasts only to the end of this statement, so constData is valid for the
// InitCString call only.
RValue StringValue(const QString &text)
{
    RValue result;
    result.InitCString(text.toUtf8().constData());
    return result;
}

// Copies UTF-16 code units, so a character outside the basic plane stays as two surrogate units;
// size plus one units leave room for the terminating zero, e.g. "ab" takes three.
RValue WideValue(const QString &text)
{
    RValue result;
    result.AllocArray(RV_WSTRING, int(text.size()) + 1, false);
    for (int i = 0; i < text.size(); ++i)
        result.WStr[i] = text.at(i).unicode();
    result.WStr[text.size()] = 0;
    return result;
}

// A list that already holds upTo entries or more is left unchanged.
void PadStrings(RList *args, int upTo)
{
    while (args->Count < upTo) {
        RValue *v = new RValue;
        v->InitCString("");
        args->Append(v);
    }
}

} // namespace rdialogbuiltins

// Dialogs cannot open while a read, name or comment function computes a
// row; suffix is added to the message.
void CheckInteractiveCall(RCompile *c, RNode *call, const char *suffix)
{
    // Only a custom call inside a current function whose Kind is not 1 is reported, with that
    // kind's name and the suffix in the message.
    if (!c->CustomCall || !c->CurrentFunction || c->CurrentFunction->Kind == 1)
        return;
    QByteArray kind = CustomFunctionKindName(c->CurrentFunction->Kind).toUtf8();
    c->Error(call, "Cannot call '%s' inside a %s function.%s", call->Name, kind.constData(),
             suffix);
}

namespace rdialogbuiltins {

RValue BuiltinMessageBox(RCompile *c, RNode *call, RList *args)
{
    CheckInteractiveCall(c, call, " Use StatusMessage or Warning instead.");
    c->CheckArgs(call, args, nullptr, -1, RV_INT, RV_STRING, RV_STRING);
    int mask = Arg(args, 0)->Int;
    QString buttons[4];
    int roles[4] = {-1, -1, -1, -1};
    int used = 0;
    // Buttons fill in this table's order whatever the bits, e.g. mask 12 gives Yes (role 5) then
    // No (role 6), and the two unused slots stay empty with role -1.
    static const struct
    {
        int Bit;
        const char *Text;
        int Role;
    } kinds[] = {{1, "&OK", 0}, {2, "&Cancel", 1}, {4, "&Yes", 5}, {8, "&No", 6}};
    for (const auto &kind : kinds)
        if (mask & kind.Bit) {
            buttons[used] = QString::fromLatin1(kind.Text);
            roles[used++] = kind.Role;
        }
    // A mask with none of the four bits, such as 0 or 16, still gets a single OK button.
    if (used == 0) {
        buttons[0] = QStringLiteral("&OK");
        roles[0] = 0;
    }
    int length = 0;
    // FormatArgs formats from argument 2 on and reports the byte length; a null buffer gives an
    // empty message.
    std::unique_ptr<char[]> text(FormatArgs(c, call, args, 2, &length, nullptr));
    QString message = text ? QString::fromUtf8(text.get(), length) : QString();
    QString title = Text(args, 1);
    // Starts at the Cancel role, so a request that never writes it returns 2.
    int answer = 1;
    // The locals are captured by reference; this relies on the run waiting for the answer before
    // they go out of scope.
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onMessageBox(0, message, buttons[0], roles[0], buttons[1], roles[1],
                                   buttons[2], roles[2], buttons[3], roles[3], title, &answer);
    });
    // Maps the role back to its mask bit; any other role gives 0.
    switch (answer) {
    case 0:
        return RValue::MakeInt(1);
    case 1:
        return RValue::MakeInt(2);
    case 5:
        return RValue::MakeInt(4);
    case 6:
        return RValue::MakeInt(8);
    default:
        return RValue::MakeInt(0);
    }
}

// Exactly three arguments: two strings and a third of the caller's type code.
void CheckInput(RCompile *c, RNode *call, RList *args, int thirdCode)
{
    CheckInteractiveCall(c, call, "");
    c->CheckArgs(call, args, nullptr, 3, RV_STRING, RV_STRING, thirdCode);
}

RValue BuiltinInputNumber(RCompile *c, RNode *call, RList *args)
{
    CheckInput(c, call, args, RV_STRING);
    QString title = Text(args, 0), caption = Text(args, 1), value = Text(args, 2);
    Rint64 number = 0;
    // Starts negative, so a request that never clears it counts as failed and returns BadValue
    // instead of number.
    int error = -90;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onInputNumber(title, caption, value, &number, &error);
    });
    RValue result;
    // The cast through uint64_t keeps a negative number's bits, e.g. -5 stays -5 as RV_INT64.
    result.InitScalar(RV_INT64, uint64_t(error < 0 ? Rint64(BadValue) : number));
    return result;
}

RValue BuiltinInputFloat(RCompile *c, RNode *call, RList *args)
{
    CheckInput(c, call, args, RV_STRING);
    QString title = Text(args, 0), caption = Text(args, 1), value = Text(args, 2);
    double number = 0;
    int error = -90;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onInputFloat(title, caption, value, &number, &error);
    });
    RValue result;
    result.InitDouble(error < 0 ? double(BadValue) : number);
    return result;
}

// A negative error gives an empty string, so a cancelled dialog and an empty entry look alike to
// the script.
QString AskString(RCompile *c, RList *args)
{
    QString title = Text(args, 0), caption = Text(args, 1), value = Text(args, 2);
    QString answer;
    int error = -90;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onInputString(title, caption, value, &answer, &error);
    });
    return error < 0 ? QString() : answer;
}

RValue BuiltinInputString(RCompile *c, RNode *call, RList *args)
{
    CheckInput(c, call, args, RV_STRING);
    return StringValue(AskString(c, args));
}

RValue BuiltinInputWString(RCompile *c, RNode *call, RList *args)
{
    CheckInput(c, call, args, RV_WSTRING);
    return WideValue(AskString(c, args));
}

RValue BuiltinInputDirectory(RCompile *c, RNode *call, RList *args)
{
    CheckInteractiveCall(c, call, "");
    // One argument gets an empty start folder, which then falls back to the shared last folder.
    if (args->Count == 1)
        PadStrings(args, 2);
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_STRING);
    QString title = Text(args, 0), dir = Text(args, 1);
    if (dir.isEmpty())
        dir = RUiAccess::Get()->LastFolder();
    QString answer;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onInputDirectory(title, dir, &answer);
    });
    // An empty answer returns an empty string and leaves the shared folder unchanged.
    if (answer.isEmpty())
        return StringValue(QString());
    // A slash is added, e.g. "/data/logs" becomes "/data/logs/"; only a folder that exists is
    // remembered.
    if (!answer.endsWith(QLatin1Char('/')))
        answer += QLatin1Char('/');
    if (QDir(answer).exists())
        RUiAccess::Get()->SetLastFolder(answer);
    return StringValue(answer);
}

// The start location of the file dialogs: the folder of filename, or the
// shared last folder, then the file-name part.
QString StartPath(const QString &filename)
{
    // E.g. "/data/x.bin" has its last slash at 5, giving "/data/" plus "x.bin"; a bare "x.bin" has
    // none, so a last folder "/tmp" gains a slash and yields "/tmp/x.bin".
    int slash = filename.lastIndexOf(QLatin1Char('/'));
    QString folder = slash >= 0 ? filename.left(slash + 1) : RUiAccess::Get()->LastFolder();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + filename.mid(slash + 1);
}

void RememberFolderOf(const QString &path)
{
    // absolutePath has no trailing slash, so one is added; a folder that does not exist is not
    // stored.
    QString folder = QFileInfo(path).absolutePath();
    if (QDir(folder).exists())
        RUiAccess::Get()->SetLastFolder(folder + QLatin1Char('/'));
}

void CheckFileDialog(RCompile *c, RNode *call, RList *args, int count)
{
    CheckInteractiveCall(c, call, "");
    // One argument gets an all-files filter; two or more are padded with empty strings up to
    // count, 3 for open and 4 for save; a call with no arguments reaches CheckArgs unchanged.
    if (args->Count == 1) {
        RValue *filter = new RValue;
        filter->InitCString("All Files (*)");
        args->Append(filter);
    }
    if (args->Count >= 2)
        PadStrings(args, count);
    if (count == 4)
        c->CheckArgs(call, args, nullptr, 4, RV_STRING, RV_STRING, RV_STRING, RV_STRING);
    else
        c->CheckArgs(call, args, nullptr, 3, RV_STRING, RV_STRING, RV_STRING);
}

RValue BuiltinInputOpenFileName(RCompile *c, RNode *call, RList *args)
{
    CheckFileDialog(c, call, args, 3);
    QString title = Text(args, 0), filter = ConvertFileFilter(Text(args, 1));
    QString path = StartPath(Text(args, 2));
    QString answer;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onInputOpenFileName(title, path, filter, &answer);
    });
    if (!answer.isEmpty())
        RememberFolderOf(answer);
    return StringValue(answer);
}

RValue BuiltinInputSaveFileName(RCompile *c, RNode *call, RList *args)
{
    CheckFileDialog(c, call, args, 4);
    QString title = Text(args, 0), filter = ConvertFileFilter(Text(args, 1));
    QString path = StartPath(Text(args, 2));
    QString answer;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onInputSaveFileName(title, path, filter, &answer);
    });
    if (!answer.isEmpty())
        RememberFolderOf(answer);
    return StringValue(answer);
}

RValue BuiltinInputOpenFileNames(RCompile *c, RNode *call, RList *args)
{
    CheckFileDialog(c, call, args, 3);
    QString title = Text(args, 0), filter = ConvertFileFilter(Text(args, 1));
    QString path = StartPath(Text(args, 2));
    // The struct holds a count, then one file element per path with its filename.
    RResultStruct result(c, call, "TOpenFileNames");
    QStringList answers;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onInputOpenFileNames(title, path, filter, &answers);
    });
    // Empty paths are dropped first so that count matches the number of elements.
    answers.removeAll(QString());
    result.AddInt(nullptr, "count", int(answers.size()));
    for (int i = 0; i < answers.size(); ++i) {
        RVariable *file = result.AddElement(nullptr, "file", i);
        result.AddString(file, "filename", answers.at(i));
    }
    if (!answers.isEmpty())
        RememberFolderOf(answers.first());
    return result.Result();
}

RValue BuiltinInputRadioButtonBox(RCompile *c, RNode *call, RList *args)
{
    // Calls with 5 to 17 arguments are padded to 18; argument 2 is the default index and the rest
    // are strings, 3 to 17 being up to fifteen choices.
    if (args->Count >= 5 && args->Count < 18)
        PadStrings(args, 18);
    CheckInteractiveCall(c, call, "");
    int codes[18] = {RV_STRING, RV_STRING, RV_INT};
    for (int i = 3; i < 18; ++i)
        codes[i] = RV_STRING;
    c->CheckArgs(call, args, codes, 18);
    QStringList choices;
    // Choices end at the first empty one, e.g. "A", "B", "", "C" offers only A and B.
    for (int i = 3; i < 18; ++i) {
        QString choice = Text(args, i);
        if (choice.isEmpty())
            break;
        choices.append(choice);
    }
    QString title = Text(args, 0), caption = Text(args, 1);
    int defaultIndex = Arg(args, 2)->Int;
    // Stays -1 if no answer is written.
    int answer = -1;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onInputRadio(title, caption, choices, defaultIndex, &answer);
    });
    return RValue::MakeInt(answer);
}

} // namespace rdialogbuiltins

void AddDialogBuiltins(RBuiltinHandlerMap &map)
{
    using namespace rdialogbuiltins;
    map.emplace("MessageBox", BuiltinMessageBox);
    map.emplace("InputNumber", BuiltinInputNumber);
    map.emplace("InputFloat", BuiltinInputFloat);
    map.emplace("InputString", BuiltinInputString);
    map.emplace("InputWString", BuiltinInputWString);
    map.emplace("InputDirectory", BuiltinInputDirectory);
    map.emplace("InputOpenFileName", BuiltinInputOpenFileName);
    map.emplace("InputOpenFileNames", BuiltinInputOpenFileNames);
    map.emplace("InputSaveFileName", BuiltinInputSaveFileName);
    map.emplace("InputRadioButtonBox", BuiltinInputRadioButtonBox);
}
