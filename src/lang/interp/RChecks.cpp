// The checks every built-in makes before it works: arguments, the kind of
// program, the document, and the template permissions asked of the user.
#include "base/containers/RList.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RRunQuestions.h"
#include <QFileInfo>

// Each argument's code comes from codes, or otherwise from the first five separate codes; -1
// accepts any type. Bit 0x1000000 demands a variable of exactly that type. Bit 0x1000 is removed
// from the target and passed to Convert as its last argument.
void RCompile::CheckArgsOf(RNode *call, RList *args, const int *codes, int count, int code0,
                           int code1, int code2, int code3, int code4, bool allByReference)
{
    int received = args ? args->Count : 0;
    const char *name = call->Name;
    // A count of -1 allows any number of arguments, with the minimum checked after the loop.
    if (count != -1 && received != count)
        Error(call, "Function '%s' requires %d arguments, but %d were received.", name, count,
              received);
    const int separate[5] = {code0, code1, code2, code3, code4};
    for (int i = 0; i < received; ++i) {
        int code = codes ? codes[i] : (i < 5 ? separate[i] : -1);
        RValue *argument = args->At<RValue>(i);
        RVariable *variable =
            argument->Type == RV_REFERENCE ? static_cast<RVariable *>(argument->Ptr) : nullptr;
        // Any non-struct variable passes as it is, without a copy or conversion.
        if (code == -1 && allByReference) {
            if (!variable)
                Error(call, "For function '%s', argument %d required an l-value.", name, i + 1);
            if (variable->Flags & VF_STRUCT)
                Error(call, "For function '%s', argument %d was an incompatible type.", name,
                      i + 1);
            continue;
        }
        if (code != -1 && (code & 0x1000000)) {
            // Example: 0x1000000 | 0x1000 | X gives X.
            int wanted = code & ~0x1001000;
            if (!variable)
                Error(call, "For function '%s', argument %d required an l-value.", name, i + 1);
            int have =
                variable->Value ? variable->Value->Type
                : (variable->Flags & VF_STRUCT)
                    ? -1
                    : VariableValueCode(variable) +
                          ((variable->ArrayCount >= 0 || (variable->Flags & VF_STRING)) ? RV_ARRAY
                                                                                        : 0);
            // Codes 100 and 101 accept each other; any other code must match exactly.
            bool ok = have == wanted ||
                      ((wanted == 100 || wanted == 101) && (have == 100 || have == 101));
            if (!ok)
                Error(call, "For function '%s', argument %d was an incompatible type.", name,
                      i + 1);
            continue;
        }
        // A reference argument is replaced in place by a copy of the variable's value, and a
        // temporary variable is freed. The reference is cleared before the copy is moved in.
        if (variable) {
            RValue copy;
            if (variable->Value)
                copy = *variable->Value;
            else if (!(variable->Flags & VF_STRUCT))
                ReadVariableValue(call, variable, &copy);
            else
                Error(call, "For function '%s', argument %d was an incompatible type.", name,
                      i + 1);
            if (variable->IsTemporary())
                FreeVariable(variable);
            argument->Type = RV_CHAR;
            argument->Ptr = nullptr;
            *argument = std::move(copy);
        }
        if (argument->Type == TYPE_BASE_STRUCT)
            Error(call, "For function '%s', argument %d was an incompatible type.", name, i + 1);
        if (code == -1)
            continue;
        // Arguments already of the target type are left unconverted.
        int target = code & ~0x1000;
        if (argument->Type != target) {
            RValue converted;
            if (RValue::Convert(&converted, argument, target, (code & 0x1000) != 0) < 0)
                Error(call, "For function '%s', argument %d was an incompatible type.", name,
                      i + 1);
            *argument = std::move(converted);
        }
    }
    // Minimum counts the first four separate codes that are not -1, wherever they stand. For
    // example, codes (X, -1, Y, -1) require at least 2 arguments.
    if (count == -1) {
        int minimum = 0;
        for (int i = 0; i < 4; ++i)
            if (separate[i] != -1)
                ++minimum;
        if (received < minimum)
            Error(call, "Function '%s' requires at least %d arguments but only %d were received.",
                  name, minimum, received);
    }
}

bool RCompile::InCustomWrite() const
{
    // True inside a template's write function, which RequireScript treats as keeping template
    // rights.
    return CurrentFunction && CustomCall && CurrentFunction->Kind == 1;
}

void RCompile::RequireTemplate(RNode *call)
{
    if (RunMode != RUN_TEMPLATE)
        Error(call, "Function '%s' can only be executed in a template.", call->Name);
}

void RCompile::RequireScript(RNode *call)
{
    // A template's write function runs in mode 1 but keeps template rights.
    if (RunMode == RUN_RESTRICTED || InCustomWrite())
        Error(call, "Function '%s' can not be executed here.", call->Name);
    if (RunMode == RUN_TEMPLATE)
        Error(call, "Function '%s' can only be executed in a script.", call->Name);
}

void RCompile::RequireFile(RNode *call)
{
    if (File)
        return;
    if (RunMode != RUN_TEMPLATE)
        Error(call, "Function '%s' can only be executed when the script is being run on a file.",
              call->Name);
    Error(call, "Function '%s' can only be executed when the template is being run on a file.",
          call->Name);
}

void RCompile::AskPermission(RNode *call, const QString &sentence, uint32_t allowed,
                             uint32_t denied, uint32_t denyAll)
{
    QString name = QFileInfo(FileName).fileName();
    // sentence continues right after the quoted template name, so it must begin with the closing
    // quote.
    QString text = QStringLiteral("Template '") + name + sentence;
    int answer = RRunQuestions::Cancel;
    if (Connect) {
        // Templates from the public repository get an extra warning in the text.
        if (gConfig && gConfig->FindTemplate(FileName, true, true))
            text += QStringLiteral(
                "\n\nWARNING: This template has been installed from the public repository and do "
                "not grant permissions to this template unless you understand what it is trying "
                "to do. The reason for asking special permissions should be listed in the "
                "comments at the beginning of the template file.");
        // The answer is the role of the chosen button, which the permission
        // answers share.
        int role = 1;
        RCompileConnect *connect = Connect;
        // The box is shown through Connect's Request, and role is filled with the chosen button's
        // role.
        connect->Request([&] {
            emit connect->onMessageBox(4, text, QStringLiteral("&Allow"), 0,
                                       QStringLiteral("&Deny"), 2, QStringLiteral("&Deny All"), 3,
                                       QStringLiteral("&Cancel"), 1, QString(), &role);
        });
        answer = role == 0   ? RRunQuestions::Allow
                 : role == 2 ? RRunQuestions::Deny
                 : role == 3 ? RRunQuestions::DenyAll
                             : RRunQuestions::Cancel;
    } else {
        // Without a window, the question goes to the installed answerer, with kind 0 for the read
        // bit 0x1, 1 for the write bit 0x10 and 2 otherwise.
        answer = RRunQuestions::Get()->AskPermission(text, QString::fromUtf8(call->Name),
                                                     allowed == 0x1    ? 0
                                                     : allowed == 0x10 ? 1
                                                                       : 2);
    }
    // Deny All sets both its own bit and the denied bit, and Deny sets the denied bit. Either one
    // is then an error in the caller without asking again, and Cancel stops the function here.
    switch (answer) {
    case RRunQuestions::DenyAll:
        Permissions |= denied | denyAll;
        break;
    case RRunQuestions::Deny:
        Permissions |= denied;
        break;
    case RRunQuestions::Allow:
        Permissions |= allowed;
        break;
    default:
        Error(call, "Function '%s' was cancelled by the user.", call->Name);
    }
}

// Bits 0x1, 0x2 and 0x4 are granted, denied and deny-all for reading. Only the first read asks;
// later ones return early or fail at once.
void RCompile::CheckReadPermission(RNode *call, bool always)
{
    if (RunMode != RUN_TEMPLATE)
        return;
    // Reading while running on an untitled file needs no permission unless always is set.
    if (!always && File && File->IsUntitled())
        return;
    if (Permissions & 0x1)
        return;
    if (!(Permissions & 0x2))
        AskPermission(call,
                      QStringLiteral("' is attempting to read from other files. Would you like to "
                                     "give permission to this Template to access other files on "
                                     "your computer?"),
                      0x1, 0x2, 0x4);
    if (Permissions & 0x2)
        Error(call,
              "Function '%s' does not have permission to access other files in this template.",
              call->Name);
}

void RCompile::CheckWriteToFile(RNode *call, TFormEdit *page, RFile *document, bool toDisk,
                                bool noCurrentPage, bool notPageData)
{
    // Without an explicit page, the current page and file are the target.
    if (!page && !noCurrentPage) {
        page = Page;
        if (!document)
            document = File;
    }
    // Scripts need no write permission; only templates, restricted runs and template write
    // functions are checked.
    if (RunMode != RUN_TEMPLATE && RunMode != RUN_RESTRICTED && !InCustomWrite())
        return;
    // The template's own document: a write function may change it; the
    // template body and its read, name and comment functions may not.
    bool ownDocument = !noCurrentPage && (page ? page == TemplatePage : document == File);
    if (!notPageData && ownDocument) {
        if (InCustomWrite())
            return;
        Error(call,
              "Function '%s' cannot write to the current file in a template. Use a script "
              "instead.",
              call->Name);
    }
    // An untitled document that is not written to disk needs no permission.
    if (document && !toDisk && !notPageData && document->IsUntitled())
        return;
    // Bits 0x10, 0x20 and 0x40 are granted, denied and deny-all for writing, asked at most once as
    // for reading.
    if (Permissions & 0x10)
        return;
    if (!(Permissions & 0x20))
        AskPermission(call,
                      QStringLiteral("' is attempting to write to another file in the function '") +
                          QString::fromUtf8(call->Name) +
                          QStringLiteral("'. Would you like to give permission to this Template to "
                                         "write to other files?"),
                      0x10, 0x20, 0x40);
    if (Permissions & 0x20)
        Error(call, "Function '%s' does not have permission to write to files in this template.",
              call->Name);
}

void RCompile::CheckLinkPermission(RNode *call)
{
    // The same run modes as for writing are checked. Bits 0x100, 0x200 and 0x400 are granted,
    // denied and deny-all for library calls.
    if (RunMode != RUN_TEMPLATE && RunMode != RUN_RESTRICTED && !InCustomWrite())
        return;
    if (Permissions & 0x100)
        return;
    if (!(Permissions & 0x200))
        AskPermission(call,
                      QStringLiteral("' is attempting to execute a function inside an external "
                                     "DLL. Would you like to give permission to this template to "
                                     "execute these type of functions?"),
                      0x100, 0x200, 0x400);
    if (Permissions & 0x200)
        Error(call,
              "Function '%s' does not have permission to execute functions inside DLLs.",
              call->Name);
}
