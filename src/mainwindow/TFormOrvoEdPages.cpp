// Editor pages: making the page of an open document (its Edit As, syntax,
// tab group and position), new documents with unique names and headers,
// and what follows right after a document is opened.
#include "mainwindow/TFormOrvoEd.h"

#include "base/containers/RListUInt64.h"
#include "base/files/RPathUtils.h"
#include "base/text/RCharSetIds.h"
#include "base/text/RFormat.h"
#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RTemplateEntry.h"
#include "config/records/RSyntax.h"
#include "document/RFile.h"
#include "document/RTextDetect.h"
#include "lang/interp/RBreakpoints.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/RRepositoryAccess.h"
#include "page/TFormEdit.h"
#include "repository/RRepository.h"
#include "repository/ui/TFormRepositoryAsk.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <algorithm>

namespace {
// A hidden page keeps its updates switched off. The tab group's stacked
// layout switches updates off and on again over all its pages at every tab
// change; pages already off are skipped, so a switch costs the same with
// 200 pages as with 20.
class RHiddenPageUpdates : public QObject
{
public:
    using QObject::QObject;
    static RHiddenPageUpdates *Get()
    {
        static RHiddenPageUpdates *filter = new RHiddenPageUpdates(qApp);
        return filter;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            if (auto *page = qobject_cast<QWidget *>(watched))
                page->setUpdatesEnabled(event->type() == QEvent::Show);
        return false;
    }
};
} // namespace

int TFormOrvoEd::PageSyntax(const TFormEdit *page)
{
    return page ? page->syntaxId : -1;
}

QByteArray TFormOrvoEd::NewFileHeader(int kind)
{
    if (kind != 1 && kind != 2)
        return QByteArray();
    const bool tmpl = kind == 2;
    const char *lf = "\n";
    const QByteArray dash = "//------------------------------------------------";
    QByteArray text;
    text += dash + lf;
    text += "//--- " + GetProductName().toUtf8() + " v" + GetProductVersion().toUtf8() + ' ' +
            (tmpl ? "Binary Template" : "Script File") + lf;
    text += QByteArray("//") + lf;
    text += QByteArray("//      File: ") + lf;
    text += QByteArray("//   Authors: ") + lf;
    text += QByteArray("//   Version: ") + lf;
    text += QByteArray("//   Purpose: ") + lf;
    text += QByteArray("//  Category: ") + lf;
    if (tmpl) {
        text += QByteArray("// File Mask: ") + lf;
        text += QByteArray("//  ID Bytes: ") + lf;
    }
    text += QByteArray("//   History: ") + lf;
    text += dash + lf;
    return text;
}

Rint64 TFormOrvoEd::InsertNewFileHeader(RFile *document, int kind)
{
    const QByteArray header = NewFileHeader(kind);
    if (!document || header.isEmpty())
        return 0;
    document->InsertBytes(0, header.size(), header.constData(), 0, RFile::UndoNone);
    return header.size();
}

int TFormOrvoEd::GetNewFileKindFromName(const QString &name)
{
    if (name.startsWith(QLatin1String("Template")))
        return 2;
    if (name.startsWith(QLatin1String("Script")))
        return 1;
    return 0;
}

QString TFormOrvoEd::MakeUniqueDocumentName(const QString &pattern)
{
    QStringList taken;
    RFile::ForEachFile([&](RFile *file) {
        if (file->Kind() == RFile::KindDocument)
            taken << file->Name();
    });
    for (int n = 1;; ++n) {
        // Only "%1" is a slot: a name may hold a bare "%", and arg() would
        // leave it unchanged for ever.
        QString candidate = pattern;
        if (candidate.contains(QLatin1String("%1")))
            candidate.replace(QLatin1String("%1"), QString::number(n));
        else
            candidate += QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

int TFormOrvoEd::DetectSyntax(RFile *document, int charSet, int endian)
{
    if (!document)
        return -1;
    if (document->Name() == QLatin1String("Calculator"))
        return 2;
    if (!gConfig)
        return -1;
    // An entry with a pattern must also match the document's first
    // bytes at offset 0.
    QByteArray head;
    bool headRead = false;
    const QString names[2] = {document->Name(), ExtractFileName(document->Name())};
    for (const QString &name : names) {
        for (int i = 0; i < gConfig->Syntaxes.GetCount(); ++i) {
            RSyntax *s = gConfig->Syntaxes.At<RSyntax>(i);
            if (!s || s->Masks.isEmpty() || !MatchFileMaskList(s->Masks, name, true, false))
                continue;
            if (!s->IdRegex.isEmpty()) {
                if (!headRead) {
                    head.resize(int(std::min<Rint64>(document->Size(), 2048)));
                    const Rint64 n = document->ReadBytes(0, head.size(), head.data());
                    head.resize(int(std::max<Rint64>(n, 0)));
                    headRead = true;
                }
                if (!s->MatchesIdRegex(head.constData(), head.size(), charSet, endian == 1))
                    continue;
            }
            return s->Id;
        }
    }
    return -1;
}

RFileInterface *TFormOrvoEd::GetDefaultInterface(int mode, int charSet)
{
    if (!gConfig)
        return nullptr;
    // The interface named after the mode and character set.
    QString name;
    if (mode == 2)
        name = QStringLiteral("Ta&gged");
    else if (mode == 1)
        name = QStringLiteral("&Hex");
    else if (charSet == 20)
        name = QStringLiteral("UTF-&8");
    else if (charSet == 4)
        name = QStringLiteral("&Unicode");
    else if (charSet == 3)
        name = QStringLiteral("E&BCDIC");
    else
        name = QStringLiteral("&Text");
    if (RFileInterface *fi = gConfig->FindInterfaceByName(name))
        return fi;
    // Failing that, the first interface of the mode, a text one matching the character set if any.
    if (mode == 2)
        return nullptr;
    RFileInterface *firstText = nullptr;
    for (int i = 0; i < gConfig->FileInterfaces.GetCount(); ++i) {
        RFileInterface *fi = gConfig->FileInterfaces.At<RFileInterface>(i);
        if (!fi || fi->id == R_INTERFACE_SCRIPT_ID || fi->id == R_INTERFACE_TEMPLATE_ID)
            continue;
        if (mode == 1 && fi->IsHexMode())
            return fi;
        if (mode == 0 && !fi->IsHexMode()) {
            if (fi->charSet == charSet)
                return fi;
            if (!firstText)
                firstText = fi;
        }
    }
    return mode == 0 ? firstText : nullptr;
}

void TFormOrvoEd::ApplyPageInterface(TFormEdit *page, RFileInterface *fi, int endian,
                                     int wordWrap, int charSet, int bytesPerLine)
{
    if (!page || !fi)
        return;
    const int savedEndian = fi->endian;
    if (endian >= 0)
        fi->endian = endian;
    page->SetInterface(fi, false);
    if (wordWrap >= 0)
        page->SetWordWrap(wordWrap);
    if (charSet >= 0) {
        const int present =
            (page->charSetFollowsInterface || page->charSetIndex < 0) ? fi->charSet
                                                                      : page->charSetIndex;
        if (charSet != present)
            page->SetCharSetIndex(charSet, false);
    }
    if (bytesPerLine != -1)
        page->bytesPerRowOverride = bytesPerLine;
    page->ApplyInterface(false);
    RefreshFileInterface(page);
    fi->endian = savedEndian;
}

TFormEdit *TFormOrvoEd::CreateFileEditor(RFile *document, bool activate, int kind, bool newFile,
                                         int windowIndex, int tabGroupIndex, bool append)
{
    if (!document)
        return nullptr;
    // Hidden and without updates until it has its place in a tab.
    auto *page = new TFormEdit(this);
    page->hide();
    page->SetFile(document);
    connect(page, &TFormEdit::onEnsureFileFocused, this, &TFormOrvoEd::On_EnsureFileFocused,
            Qt::QueuedConnection);
    page->installEventFilter(RHiddenPageUpdates::Get());
    page->setUpdatesEnabled(false);
    // Scripts and templates get their own interface.
    RFileInterface *fi = nullptr;
    if (gConfig) {
        if (kind == 1 || kind == 3)
            fi = gConfig->FindScriptInterface();
        else if (kind == 2)
            fi = gConfig->FindTemplateInterface();
    }
    int32_t rememberedId = -1, modeId = -1, charSet = -1, bytesPerLine = -1, syntax = -1;
    int endian = -1, wordWrap = -1, columns = -1;
    bool syntaxRemembered = false;
    // What was remembered for this file.
    // (The two settings are independent: either one looks the file up.)
    if (!newFile && gConfig && (gConfig->RememberInterface || gConfig->RememberLastSyntax) &&
        gConfig->FileStates &&
        gConfig->FileStates->Find(document->Name(), &rememberedId, &endian, &wordWrap, &columns,
                                  &modeId, &charSet, &bytesPerLine, &syntax) >= 0) {
        if (gConfig->RememberInterface) {
            fi = gConfig->FindInterface(rememberedId);
        } else {
            endian = wordWrap = columns = -1;
            modeId = charSet = bytesPerLine = -1;
        }
        if (gConfig->RememberLastSyntax && syntax >= 0)
            syntaxRemembered = true;
        else
            syntax = -1;
    }
    // The interface the file's name asks for.
    if (!fi && gConfig) {
        fi = gConfig->FindInterfaceForFile(document->Name(), true);
        if (fi && gConfig->OpenInterfaceAuto)
            DetectFileKind(document, &endian, &charSet);
    }
    // The syntax, which may name the interface to edit in.
    const bool highlighting = gConfig && gConfig->SyntaxHighlightingEnabled;
    if (highlighting) {
        if (!syntaxRemembered)
            syntax = DetectSyntax(document, charSet, endian);
        if (!fi && syntax > 0)
            if (RSyntax *s = gConfig->FindSyntax(syntax); s && !s->EditAs.isEmpty())
                fi = gConfig->FindInterfaceByName(s->EditAs);
    }
    // Otherwise the settings' interface for new or opened files, or what the contents suggest.
    if (!fi && gConfig) {
        // An import is new but holds data: it opens as what the data is.
        if (newFile && document->Size() == 0) {
            fi = gConfig->FindInterface(gConfig->NewFileInterfaceId);
        } else if (gConfig->OpenInterfaceAuto) {
            endian = -1;
            charSet = -1;
            if (document->Size() == 0) {
                fi = GetDefaultInterface(0, -1);
            } else {
                int detectedCharSet = -1;
                int detectedEndian = -1;
                const int found = DetectFileKind(document, &detectedEndian, &detectedCharSet);
                // UTF-16 text is read in the byte order it was found in.
                if (detectedCharSet == CHARSET_UNICODE)
                    endian = detectedEndian;
                const int mode = found == R_KIND_BINARY ? 1 : found == R_KIND_TAGGED ? 2 : 0;
                fi = GetDefaultInterface(mode, detectedCharSet);
                if (!fi && mode == 2)
                    fi = GetDefaultInterface(0, detectedCharSet);
            }
        } else {
            fi = gConfig->FindInterface(gConfig->OpenInterfaceId);
        }
        if (!fi && gConfig->FileInterfaces.GetCount() > 0)
            fi = gConfig->FileInterfaces.At<RFileInterface>(0);
    }
    // SetInterface follows the interface's word-wrap mode; a
    // remembered one is applied on top.
    ApplyPageInterface(page, fi, endian, wordWrap, charSet, bytesPerLine);
    if (highlighting) {
        if (syntax == -1 && page->interfaceId == 11)
            syntax = 5;
        // A remembered syntax stays the user's choice, to be remembered again.
        if (syntaxRemembered)
            page->SetSyntax(syntax > 0 ? syntax : -1, true);
        else if (syntax > 0)
            page->SetSyntax(syntax, false);
    }
    if (modeId >= 0) {
        if (page->IsTextMode())
            page->lastHexInterfaceId = modeId;
        else
            page->lastTextInterfaceId = modeId;
    }
    // The page's class picks the tab group it opens in.
    int pageClass = kind;
    if (page->interfaceId == R_INTERFACE_TEMPLATE_ID)
        pageClass = 2;
    else if (page->interfaceId == R_INTERFACE_SCRIPT_ID)
        pageClass = 1;
    else if (syntax == 45)
        pageClass = 4;
    document->AddView(page);
    if (m_services)
        m_services->ObserveDocument(document, true);
    if (gEditorList)
        gEditorList->Append(page);
    m_recentHead = TFormEdit::MoveToFrontOfRecent(page, m_recentHead);
    // The group asked for, else the one the settings name for this class of page.
    RTabWidget *group = nullptr;
    if (windowIndex >= 0 && tabGroupIndex >= 0) {
        RTabWidgetStack *stack = windowIndex == 0 ? gMainTabStack : FloatingStack(windowIndex - 1);
        if (stack && tabGroupIndex < stack->GetCount())
            group = stack->GetTabWidget(tabGroupIndex);
    }
    if (!group) {
        int setting = 0;
        if (gConfig)
            setting = pageClass == 0   ? gConfig->TabGroupMain
                      : pageClass == 4 ? gConfig->TabGroupSyntax
                      : (pageClass == 1 || pageClass == 2) ? gConfig->TabGroupScriptTemplate
                                                           : gConfig->TabGroupMain;
        RTabWidget *current = gCurrentTabWidget;
        // Scripts, templates and syntax files float beside the documents
        // they work on; with no document in the main window there is
        // nothing to float beside, and the page would leave the main
        // window empty behind a window of its own.
        if (kind != 3 && setting == 1 && pageClass != 0 && !MainWindowHoldsDocument(page))
            setting = 0;
        if (kind == 3 || setting == 1) {
            if (current && IsFloatingGroup(current))
                group = current;
            else if (RTabWidget *floating = FirstFloatingTabGroup())
                group = floating;
            else
                group = MainFirstTabGroup();
        } else if (setting == 0) {
            group = current && !IsFloatingGroup(current) ? current : MainFirstTabGroup();
        } else {
            group = current ? current : MainFirstTabGroup();
        }
    }
    if (!group)
        group = gFirstTabWidget;
    // Where in the group the settings put a new tab.
    int position = group->count();
    if (!append && gConfig) {
        const int currentIndex = group->currentIndex();
        switch (gConfig->TabLocation) {
        case 1:
            position = 0;
            break;
        case 2:
            position = currentIndex + 1;
            break;
        case 3:
            position = std::max(0, currentIndex);
            break;
        default:
            break;
        }
        position = std::clamp(position, 0, group->count());
    }
    const QString title = EscapeAmpersands(ExtractFileName(document->Name()));
    page->SetTabWidget(group);
    {
        // Signals stay blocked even when activating: the page becomes
        // current below, once it is bound to its document.
        const bool blocked = group->blockSignals(true);
        const int at = group->insertTab(position, page, title);
        if (RTabBar *twin = group->tabBar()->linkedBar) {
            const bool twinBlocked = twin->blockSignals(true);
            twin->insertTab(at, title);
            twin->blockSignals(twinBlocked);
        }
        group->blockSignals(blocked);
    }
    if (activate)
        SetCurrentTabGroup(group);
    if (group->owningStack)
        group->owningStack->UpdateSplitTargets();
    // The page keeps its tab and the window title in step with its title
    // itself (TFormEdit::UpdateTitle).
    page->BindDocument();
    document->RetitleViews();
    if (activate)
        SetCurrentFile(page, false);
    return page;
}

namespace {

// The mark the page's Edit As asks for on new files replaces the present one;
// the page then knows the mark it holds.
void InsertInterfaceByteOrderMark(TFormEdit *page)
{
    page->WriteInterfaceByteOrderMark();
    page->DetectByteOrderMark();
}

} // namespace

void TFormOrvoEd::NewFile(int kind, bool runTemplateOnOpen)
{
    QString name;
    if (kind == 0)
        name = MakeUniqueDocumentName(QStringLiteral("Untitled"));
    else if (kind == 1)
        name = MakeUniqueDocumentName(QStringLiteral("Script%1.1sc"));
    else if (kind == 2)
        name = MakeUniqueDocumentName(QStringLiteral("Template%1.bt"));
    else if (kind == 3)
        name = QStringLiteral("Calculator");
    RFile *doc = NewFileObject(RFile::KindDocument, 0);
    if (!doc)
        return;
    if (doc->New(name, false) == -1) {
        delete doc;
        return;
    }
    TFormEdit *page = CreateFileEditor(doc, true, kind, true, -1, -1, false);
    // A new script or template starts with its header, the caret after it.
    const Rint64 length = InsertNewFileHeader(doc, kind);
    if (length > 0 && page) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (gCurrentEditor)
            gCurrentEditor->SetCursorPosition(length, RNavReason::Plain);
    }
    if (gCurrentEditor)
        InsertInterfaceByteOrderMark(gCurrentEditor);
    if (gCurrentEditor && gCurrentEditor->IsTextMode())
        gCurrentEditor->EnsureLineIndex();
    if (runTemplateOnOpen && gCurrentEditor && !RMainWindowServices::IsSafeMode())
        RunTemplateOnOpen(gCurrentEditor, name);
}

int TFormOrvoEd::SetPageInterface(TFormEdit *page, RFileInterface *fi, bool dropLineIndex,
                                  bool insertBom)
{
    if (!fi || !page)
        return -1;
    page->SetInterface(fi, false);
    page->ApplyInterface(true);
    if (dropLineIndex && fi->IsHexMode())
        page->DeleteLineIndex();
    RefreshFileInterface(page);
    if (insertBom)
        InsertInterfaceByteOrderMark(page);
    if (page == gCurrentEditor) {
        UpdateMenus(false);
        UpdateAllStatusFields();
    }
    return 0;
}

int TFormOrvoEd::NewFileWithInterface(const QString &interfaceName, bool runTemplateOnOpen,
                                      TFormEdit **created)
{
    // A new document that could not be made leaves the current page as it was.
    TFormEdit *before = gCurrentEditor;
    NewFile(0, runTemplateOnOpen);
    TFormEdit *page = gCurrentEditor != before ? gCurrentEditor : nullptr;
    if (created)
        *created = page;
    if (!page)
        return -1;
    return SetPageInterface(page, gConfig ? gConfig->FindInterfaceByName(interfaceName) : nullptr,
                            true, true);
}

int TFormOrvoEd::ChangeFileInterface(TFormEdit *page, const QString &interfaceName,
                                     bool dropLineIndex, bool insertBom)
{
    return SetPageInterface(page, gConfig ? gConfig->FindInterfaceByName(interfaceName) : nullptr,
                            dropLineIndex, insertBom);
}

void *TFormOrvoEd::AttachBreakpoints(TFormEdit *page, bool create)
{
    if (!page || !m_breakpoints)
        return nullptr;
    // The sets hold the list by file name; the page binds it so that its
    // breakpoints follow edits.
    RBreakpointList *list = m_breakpoints->Find(page->GetFileName(), create);
    if (list && page->breakpointList != list)
        page->SetBreakpointList(list);
    return list;
}

bool TFormOrvoEd::RunTemplateOnOpen(TFormEdit *page, const QString &name)
{
    if (!page || !gConfig)
        return false;
    // A template that matches the file's name and first bytes.
    RFile *doc = page->GetFile();
    const int count = doc ? int(std::min<Rint64>(doc->Size(), 2048)) : 0;
    QByteArray bytes(count, '\0');
    if (count > 0)
        doc->ReadBytes(0, count, bytes.data());
    if (RTemplateEntry *t = gConfig->FindTemplateForFile(
            name, reinterpret_cast<const uint8_t *>(bytes.constData()), count))
        return ApplyTemplateEntry(page, t, false, false) == 0;
    // Otherwise the XML template for XML without a syntax, the calculator's own template, or an
    // offer from the repository.
    if (page->interfaceId == 11 && PageSyntax(page) <= 0)
        if (RTemplateEntry *t = gConfig->FindTemplateByName(QStringLiteral("XML")))
            return ApplyTemplateEntry(page, t, false, false) == 0;
    if (page->fileInterface && page->fileInterface->name == QLatin1String("&Script") &&
        doc && doc->Name().startsWith(QLatin1String("Calculator")))
        if (RTemplateEntry *t = gConfig->FindTemplateByName(QStringLiteral("Orvo")))
            return ApplyTemplateEntry(page, t, false, false) == 0;
    if (!gConfig->RepositoryAskToInstall || PageSyntax(page) > 0 || !Repository())
        return false;
    RListUInt64 ids;
    if (!Repository()->FindEntriesForFile(REPOS_TEMPLATE, name,
                                          reinterpret_cast<const uint8_t *>(bytes.constData()),
                                          count, ids))
        return false;
    const int ignoredBefore = gConfig->RepositoryIgnoredFiles.size();
    const int offered = RunRepositoryOffer(
        ids, name, gMainFrame ? static_cast<QWidget *>(gMainFrame) : static_cast<QWidget *>(this));
    bool applied = false;
    if (offered == 1) {
        UpdateTemplateMenu(true);
        UpdateScriptMenu(true);
        RRepositoryAccess *repository = RRepositoryAccess::Get();
        if (repository->IsWindowVisible())
            repository->RefreshCurrentTab();
        gConfig->Write();
        if (RTemplateEntry *t = gConfig->FindTemplateForFile(
                name, reinterpret_cast<const uint8_t *>(bytes.constData()), count))
            applied = ApplyTemplateEntry(page, t, false, false) == 0;
    } else if (gConfig->RepositoryIgnoredFiles.size() != ignoredBefore) {
        // An ignored offer stays ignored even when the run ends without
        // its usual settings write.
        gConfig->Write();
    }
    // Whatever the answer, the keys go back to the document.
    FocusCurrentFile(true);
    return applied;
}

void TFormOrvoEd::AddPageToTabStack(RTabWidgetStack *stack, REditPage *page, bool activate,
                                    int position)
{
    if (!stack || !page || stack->GetCount() == 0)
        return;
    RTabWidget *group = stack->GetTabWidget(0);
    page->SetTabWidget(group);
    if (position < 0 || position > group->count())
        position = group->count();
    const int at = group->insertTab(position, page, page->GetTitle());
    if (RTabBar *twin = group->tabBar()->linkedBar)
        twin->insertTab(at, page->GetTitle());
    if (activate)
        SetCurrentFile(page, false);
    UpdateAllSplitTargets();
}
