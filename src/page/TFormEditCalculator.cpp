// Calculator pages (expressions evaluated block by block, each run ending
// in a "<<<" result line), the F1 help of the word at the caret, and the
// page's column-mode switch.
#include "page/TFormEdit.h"

#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RUndoLog.h"
#include "editor/REditOrvo.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RType.h"
#include "page/RCalculator.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"
#include "value/RValue.h"
#include "widgets/RDockHeader.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char kResultMark[] = "<<<";
// A result string longer than this is cut (the line stays readable and the
// value's own buffer is never overrun).
const int kMaxResultChars = 256;

struct RHelpKeyword
{
    const char *word;
    const char *topic;
};

const RHelpKeyword kHelpKeywords[] = {
    {"else", "ControlStatements"},  {"for", "ControlStatements"},
    {"if", "ControlStatements"},    {"while", "ControlStatements"},
    {"do", "ControlStatements"},    {"return", "ControlStatements"},
    {"break", "ControlStatements"}, {"continue", "ControlStatements"},
    {"switch", "ControlStatements"}, {"case", "ControlStatements"},
    {"default", "ControlStatements"}, {"sizeof", "Sizeof"},
    {"exists", "Sizeof"},           {"startof", "Sizeof"},
    {"typedef", "DataTypes"},       {"enum", "DataTypes"},
    {"signed", "DataTypes"},        {"unsigned", "DataTypes"},
    {"#include", "Includes"},       {"include", "Includes"},
    {"struct", "Structs"},          {"union", "Structs"},
    {"const", "ScriptVariables"},   {"local", "TemplateVariables"},
};

bool IsHelpWordByte(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_';
}

} // namespace

void TFormEdit::ShowCalculator(bool show)
{
    if (!show || calculator)
        return;
    auto *bar = new RCalculator(this);
    bar->SetRunShortcut(QKeySequence::fromString(RPageHost::Get()->CalculatorShortcutText(),
                                                 QKeySequence::NativeText));
    calculator = bar;
    // A scratch pad: its edits need no recovery copies.
    if (m_file)
        m_file->SetAutoRecovery(0);
    if (auto *box = qobject_cast<QVBoxLayout *>(ScrollAreaBottom->layout()))
        box->addWidget(bar);
    DockHeader->hide();
    GridAuto->hide();
    ShowTemplateResults(true);
    FitCalculatorBar();
    BuildFileBar();
    ApplyInterface(true);
}

void TFormEdit::FitCalculatorBar()
{
    if (!calculator || layoutDeferred)
        return;
    // Only the keys' height, kept when the page grows: the results ratio,
    // or the pad's own spacer, would leave a blank area under them.
    SplitterBottom->setStretchFactor(0, 1);
    SplitterBottom->setStretchFactor(1, 0);
    QList<int> sizes = SplitterBottom->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int want = calculator->minimumSizeHint().height();
    if (total > want)
        SplitterBottom->setSizes({total - want, want});
    ScrollAreaBottom->show();
}

bool TFormEdit::IsCalculatorResultLine(Rint64 line)
{
    RLineIndex *li = lineIndex.get();
    if (!li || !m_file || line < 0 || line >= li->GetLineCount())
        return false;
    int lf = 0;
    const Rint64 length = li->GetLineLength(line, &lf) - lf;
    if (length <= 2)
        return false;
    char head[3] = {0, 0, 0};
    if (m_file->ReadBytes(li->GetLineStart(line), 3, head) != 3)
        return false;
    return memcmp(head, kResultMark, 3) == 0;
}

void TFormEdit::RunCalculator()
{
    RLineIndex *li = lineIndex.get();
    if (!li || !m_file)
        return;
    // A long operation holds the document: its message goes to the status
    // bar and nothing runs.
    if (m_file->IsEditBlocked(0))
        return;
    RPageHost *host = RPageHost::Get();
    if (host->CurrentPage() != this)
        host->SetCurrentFile(this);

    auto contentLength = [li](Rint64 line) {
        int lf = 0;
        return std::max<Rint64>(li->GetLineLength(line, &lf) - lf, 0);
    };
    // Trailing empty lines and results belong to no block.
    Rint64 last = li->GetLineCount() - 1;
    while (last > 0 && (contentLength(last) == 0 || IsCalculatorResultLine(last)))
        --last;
    // The block starts after the nearest result line above it. A result on
    // line 0 is such a line too: starting the block there would delete the
    // expression below it as an old result.
    Rint64 first = 0;
    for (Rint64 line = last - 1; line >= 0; --line)
        if (IsCalculatorResultLine(line)) {
            first = line + 1;
            break;
        }
    // Old results of this block go, with everything after them, as one
    // undoable edit.
    for (Rint64 line = first; line < li->GetLineCount(); ++line) {
        if (!IsCalculatorResultLine(line))
            continue;
        const Rint64 start = li->GetLineStart(line);
        const Rint64 size = m_file->Size();
        if (start < 0 || start >= size || !m_file->CanDeleteBytes(0))
            break;
        const bool wasModified = m_file->IsModified();
        if (m_file->DeleteBytes(start, size - start, 1) > 0) {
            if (RUndoLog *log = m_file->UndoLog())
                log->SetModifiedState(wasModified ? 1 : 0);
            MoveCaretWithHistory(m_file->Size(), RCaretScroll::Centre);
            SetSelection(m_file->Size(), 0, 0);
            host->UpdateUndoRedoActions(this);
            m_file->SetModified(true);
        }
        break;
    }
    TFormEdit *target = nullptr;
    if (!runOnFileName.isEmpty())
        target = host->FindEditorForFile(runOnFileName);
    host->RunCalculator(this, first, target);
}

void TFormEdit::WriteCalculatorResult()
{
    RCompile *program = ScriptResults();
    RLineIndex *li = lineIndex.get();
    if (!program || !m_file || !li)
        return;
    QByteArray text;
    // The result goes on a line of its own.
    const Rint64 lastLine = li->GetLineCount() - 1;
    int lf = 0;
    if (lastLine >= 0 && li->GetLineLength(lastLine, &lf) - lf > 0) {
        uint8_t newline[4];
        int count = 0;
        li->GetNewLineBytes(newline, &count);
        text.append(reinterpret_cast<const char *>(newline), count);
    }
    text.append("<<< ");
    QByteArray value;
    if (program->ReturnValue) {
        std::vector<char> buffer(RValue::FormatBufferSize + 300);
        program->FormatReturnValue(buffer.data(), int(buffer.size()), false);
        value = QByteArray(buffer.data());
        // Integers carry their hexadecimal form; any other text is cut.
        if (!RValue::IsIntegerType(program->ReturnValue->Type)) {
            const QString shown = QString::fromUtf8(value);
            if (shown.size() > kMaxResultChars)
                value = shown.left(kMaxResultChars).toUtf8();
        }
        text.append("Result = ").append(value);
    } else {
        text.append("Finished (use 'return' to output a result)");
    }
    text.append('\n');
    const Rint64 end = m_file->Size();
    MoveCaretWithHistory(end, RCaretScroll::Centre);
    SetSelection(end, 0, 0);
    WriteBytesAtCursor(reinterpret_cast<const uchar *>(text.constData()), text.size(), 2, 3);
    // Copy takes the value alone, without the bracketed hex form.
    if (program->ReturnValue) {
        std::vector<char> bare(kMaxResultChars * 4 + 8);
        program->GetReturnText(bare.data(), int(bare.size()));
        lastCalculatorResult = QByteArray(bare.data());
    }
}

void TFormEdit::CopyCalculatorResult()
{
    if (lastCalculatorResult.isEmpty())
        return;
    QApplication::clipboard()->setText(QString::fromUtf8(lastCalculatorResult));
    RPageHost::Get()->ShowStatusMessage(QStringLiteral("Copied result to the clipboard."));
}

bool TFormEdit::ShowContextHelp()
{
    if (!currentView || !currentView->hasFocus() || !m_file)
        return false;
    if (!IsTemplateInterface() && !IsScriptInterface() && !calculator)
        return false;
    const Rint64 size = m_file->Size();
    const Rint64 selection = GetSelectionSize();
    const Rint64 from = selection > 0 ? GetSelectionStart() : GetCursorPosition();
    // A word is short: a window of bytes around the caret is enough.
    const int reach = 256;
    const Rint64 lo = selection > 0 ? from : std::max<Rint64>(from - reach, 0);
    const Rint64 hi = std::min<Rint64>(from + reach, size);
    if (hi < lo)
        return false;
    QByteArray bytes(int(hi - lo), '\0');
    if (hi > lo && m_file->ReadBytes(lo, hi - lo, bytes.data()) != hi - lo)
        return false;
    int begin = int(from - lo), end = begin;
    while (end < bytes.size() && IsHelpWordByte(uchar(bytes[end])))
        ++end;
    if (selection <= 0)
        while (begin > 0 && IsHelpWordByte(uchar(bytes[begin - 1])))
            --begin;
    const QByteArray word = bytes.mid(begin, end - begin);

    RPageHost *host = RPageHost::Get();
    if (!word.isEmpty()) {
        if (FindBuiltinFunction(word.constData())) {
            host->ShowHelpIdentifier(QString::fromLatin1(word));
            return true;
        }
        for (const RHelpKeyword &k : kHelpKeywords)
            if (word == k.word) {
                host->ShowHelpTopic(QLatin1String(k.topic));
                return true;
            }
        if (FindBuiltinType(word.constData()) >= 0) {
            // The result structures of the tool functions are named T...
            host->ShowHelpTopic(word.startsWith('T') ? QStringLiteral("FuncTools")
                                                     : QStringLiteral("DataTypes"));
            return true;
        }
    }
    if (calculator) {
        host->ShowHelpTopic(QStringLiteral("Calculator"));
        return true;
    }
    return false;
}

void TFormEdit::SetColumnMode(int on)
{
    if (columnMode == on)
        return;
    columnMode = on;
    BuildFileBar();
    ApplyInterface(true);
}
