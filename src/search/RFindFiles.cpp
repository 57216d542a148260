// Find and replace over many documents: a folder (with sub-folders and
// masks), every open document, or the current project.
#include "search/RFind.h"

#include "base/files/RPathUtils.h"
#include "base/files/RSystemUtils.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RTextDetect.h"
#include "search/RFindRanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <memory>

// Runs find or replace over many documents: the current project, every live document of the
// document kind, or a folder filtered by masks with optional sub-folders. FindInFiles walks the
// chosen scope twice. The counting pass sums files and bytes to give the progress its total. The
// search pass sends each file through VisitFile and SearchDocument, which record hits in the set,
// build hit texts and, when replacing, save changed files in place. Sets keyed by device and inode
// are cleared at the start of each walk and keep links from repeating a file or looping over
// folders.
static const char *const kFindScopeNames[2] = {"All Open Files", "Current Project"};

QString RFind::GetScopeName(int index)
{
    // An index outside the two names gives an empty string.
    return index >= 0 && index < 2 ? QString::fromLatin1(kFindScopeNames[index]) : QString();
}

bool RFind::IsScopeName(const QString &text)
{
    return GetScopeIndex(text) >= 0;
}

int RFind::GetScopeIndex(const QString &text)
{
    // Exact, case-sensitive comparison with the Latin-1 names; any other text gives -1.
    for (int i = 0; i < 2; ++i)
        if (text == QLatin1String(kFindScopeNames[i]))
            return i;
    return -1;
}

void RFind::EmitSearchingFile(int files)
{
    const Rint64 now = GetElapsedMs();
    // Emits at most once per 250 ms; a negative files argument reports the running m_files count,
    // and the name is empty when File is null.
    if (now - LastSearchingFileMs > 250) {
        LastSearchingFileMs = now;
        emit ShowSearchingFile(files < 0 ? m_files : files, File ? File->Name() : QString());
    }
}

void RFind::BuildHitTexts(RFindRanges *set, RFile *doc, bool wasOpen)
{
    // Count-only sets keep no hit texts, so nothing is built.
    if (set->CountOnly)
        return;
    RFindFileEntry *e = set->GetCurrentEntry();
    if (!e || !e->HitTexts)
        return;
    RLineIndex *lines = nullptr;
    std::unique_ptr<RLineIndex> own;
    // An open document reuses its page's line index; LineNumbers starts at -1 for each find in
    // files, and the first file that gets here fixes it for the rest.
    if (wasOpen) {
        RFindPage *page = RFindHost::Get()->PageOfFile(doc);
        lines = page ? page->GetLineIndex() : nullptr;
        if (set->LineNumbers == -1)
            set->LineNumbers = lines ? 1 : 0;
    } else {
        // A closed document gets a line index of its own only when the host's kind for its name is
        // 1, or the kind is 0 and content detection says text; the index is freed when this
        // function returns.
        const int kind = RFindHost::Get()->InterfaceKindForName(doc->Name());
        bool text = kind == 1;
        if (kind == 0)
            text = DetectFileKind(doc, nullptr, nullptr) == R_KIND_TEXT;
        if (text) {
            own.reset(new RLineIndex(doc, CharSet < 0 ? 1 : CharSet, Endian, -1));
            own->ScanLinefeeds(0, doc->Size());
            lines = own.get();
            if (set->LineNumbers == -1)
                set->LineNumbers = 1;
        } else if (set->LineNumbers == -1) {
            set->LineNumbers = 0;
        }
    }
    const int entry = set->CurrentFile;
    const int hits = e->HitCount();
    // One progress step per hit; cancelling stops the loop, so later hits keep no text.
    RProgress *progress = RProgress::Begin(hits);
    for (int i = 0; i < hits; ++i) {
        set->BuildHitText(entry, i, doc, lines, lines != nullptr, false);
        progress->Update(1);
        if (progress->IsCancelled())
            break;
    }
    progress->End();
}

int RFind::SearchDocument(RFile *doc, bool wasOpen, bool replace, RFindRanges *set)
{
    File = doc;
    // Only an open document has a page; a page passed to MarkPageClosing is skipped with 0 hits
    // and gets no entry in the set.
    Page = wasOpen ? RFindHost::Get()->PageOfFile(doc) : nullptr;
    if (Page && Page == ClosingPage)
        return 0;
    const bool hitTexts = WildcardsOn || RegexOn || IsTextFindType(FindType);
    set->AddFile(set->GetFileCount(), doc->Name(), FindText, doc->Size(), hitTexts ? 1 : 0,
                 replace ? ReplaceText : QString(), wasOpen ? 1 : 0, CharSet, Endian, FindType);
    // Each document is searched whole, replacing any range a single-document find had set.
    RangeStart = 0;
    RangeSize = doc->Size();
    int r = 0;
    if (replace) {
        // Read-only documents and ones with an operation running still get an entry but are not
        // replaced; of ReplaceAll's codes only cancellation is passed on, so any other code counts
        // as 0.
        if (!doc->IsReadOnly() && !doc->GetRunningOperation()) {
            Rint64 pos = 0, last = 0;
            int limit = 0;
            r = ReplaceAll(set, pos, &last, true, &limit);
            if (r != R_CANCELLED)
                r = 0;
        }
    } else {
        Rint64 pos = 0, len = 0;
        int wrapped = 0;
        // Wrapping is off for one downward pass from 0 and restored afterwards; only cancellation
        // and the occurrence limit stop the walk.
        const int saved = Settings.AllowWrapping;
        Settings.AllowWrapping = 0;
        Wrapped = 0;
        HitInsertIndex = 0;
        r = Search(1, pos, 0, 0, RangeSize, wrapped, len, set, m_progress);
        Settings.AllowWrapping = saved;
        if (r != R_CANCELLED && r != R_OCCURRENCE_LIMIT)
            r = 0;
    }
    const Rint64 hits = set->GetCurrentFileCount();
    if (hits > 0 && hitTexts)
        BuildHitTexts(set, doc, wasOpen);
    // A file without hits is dropped from the set unless ListAllFiles keeps it.
    if (hits == 0 && !Settings.ListAllFiles)
        set->RemoveFile(set->CurrentFile);
    // The file's hit count, or a negative code that ends the walk.
    return r < 0 ? r : int(hits);
}

// Saves a document whose bytes were replaced, in place; a parking file
// next to it takes the bytes that must move. The save creates it
// exclusively under the name chosen here.
static int SaveReplacedDocument(RFile *doc)
{
    QString temp;
    // A parking name is needed only when bytes on disk must move; otherwise the save gets an empty
    // name. No name from the configuration means R_NO_TEMP_NAME, with nothing saved.
    if (doc->GetMovedDiskBytes() > 0) {
        if (gConfig)
            temp = gConfig->MakeParkingFileNameNear(doc->Name(), doc->Size());
        if (temp.isEmpty())
            return R_NO_TEMP_NAME;
    }
    if (doc->IsReferencedByOtherFiles())
        doc->DetachReferencingFiles(false);
    return doc->SaveInPlace(temp, RProgress::GetForThread());
}

int RFind::VisitFile(const QString &path, bool counting, bool replace, RFindRanges *set)
{
    // Each file once, however many links lead to it.
    struct stat st;
    // A path that stat cannot read is skipped without error.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    if (!m_visited.insert({quint64(st.st_dev), quint64(st.st_ino)}).second)
        return 0;
    // An open document is searched as it stands, unsaved edits included. Otherwise a temporary
    // file object opens the path, read-only unless replacing, and is freed when this function
    // returns.
    RFile *doc = RFindHost::Get()->FindOpenFile(path);
    const bool wasOpen = doc != nullptr;
    std::unique_ptr<RFile> scratch;
    if (!doc) {
        scratch.reset(NewFileObject(RFile::KindTemporary, 0));
        if (scratch->Open(path, !replace) != 0 || !scratch->IsOpen())
            return 0; // skipped silently
        doc = scratch.get();
    }
    // The counting pass only adds size and count. The search pass visits the same files again,
    // because WalkScope clears m_visited before each pass.
    if (counting) {
        m_totalBytes += doc->Size();
        ++m_files;
        return 0;
    }
    ++m_files;
    set->FileCount = m_files;
    File = doc;
    EmitSearchingFile(m_files);
    const bool wasModified = doc->IsModified();
    const int r = SearchDocument(doc, wasOpen, replace, set);
    if (r < 0)
        return r;
    if (r > 0)
        ++m_filesWithHits;
    // A file is saved only when replace found hits and the document is modified. A save error is
    // reported and stops the walk; a cancelled save lets it go on.
    if (replace && r > 0 && doc->IsModified()) {
        emit ShowSavingFile(doc->Name());
        const int s = SaveReplacedDocument(doc);
        if (s != 0 && s != R_CANCELLED) {
            emit ShowSavingFileError(doc->Name(), s);
            return s;
        }
    }
    (void)wasModified;
    File = nullptr; // a scratch document goes away now
    return 0;
}

int RFind::WalkFolder(const QString &folder, const QString &masks, bool recursive, bool counting,
                      bool replace, RFindRanges *set)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return 0;
    // Each folder once: a link cycle neither loops nor visits twice.
    if (!m_visitedFolders.insert({quint64(st.st_dev), quint64(st.st_ino)}).second)
        return 0;
    QDir dir(folder);
    // Files come before sub-folders, in unsorted directory order.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &fi : files) {
        if (!MatchFileMaskList(masks, fi.fileName(), false, true))
            continue;
        if (counting) {
            // While counting, cancellation is polled on every 100th matching file (ticks 100, 200,
            // …). On the ticks between, counting that has taken over 3 s returns R_COUNT_TOO_SLOW,
            // which FindInFiles treats as an unknown total, not a failure.
            ++m_ticks;
            if (m_ticks % 100 == 0) {
                if (m_progress && m_progress->PollCancel())
                    return R_CANCELLED;
            } else if (GetElapsedMs() - m_countStartMs > 3000) {
                return R_COUNT_TOO_SLOW;
            }
        }
        const int r = VisitFile(fi.filePath(), counting, replace, set);
        if (r < 0)
            return r;
        // The search pass checks for cancellation after each file.
        if (!counting && m_progress && m_progress->IsCancelled())
            return R_CANCELLED;
    }
    if (!recursive)
        return 0;
    const QFileInfoList dirs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &fi : dirs) {
        // Linked folders are skipped unless FollowSymbolicLinks is set; when they are followed,
        // m_visitedFolders still stops cycles.
        if (fi.isSymLink() && !Settings.FollowSymbolicLinks)
            continue;
        const int r =
            WalkFolder(fi.filePath() + QLatin1Char('/'), masks, recursive, counting, replace, set);
        if (r < 0)
            return r;
    }
    return 0;
}

int RFind::WalkProject(const std::vector<RFindProjectItem> &items, const QString &masks,
                       bool counting, bool replace, RFindRanges *set)
{
    // Dialog masks that mean every file (empty, "*.*" or "*") give way to each project folder's
    // own masks; otherwise the dialog's masks apply to every folder.
    const bool ownMasks =
        masks.isEmpty() || masks == QLatin1String("*.*") || masks == QLatin1String("*");
    for (const RFindProjectItem &item : items) {
        int r = 0;
        if (item.kind == RFindProjectItem::Folder) {
            QString path = item.path;
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            QString m = ownMasks ? item.masks : masks;
            if (m.isEmpty())
                m = QStringLiteral("*");
            r = WalkFolder(path, m, item.recursive, counting, replace, set);
        } else if (item.kind == RFindProjectItem::Group) {
            r = WalkProject(item.children, masks, counting, replace, set);
        } else {
            // Files listed directly in the project are visited without a mask check.
            r = VisitFile(item.path, counting, replace, set);
        }
        if (r < 0)
            return r;
    }
    return 0;
}

int RFind::WalkScope(const QString &folder, const QString &masks, bool counting, bool replace,
                     RFindRanges *set)
{
    // Both visited sets restart on each pass, so counting does not hide files from the search
    // pass.
    m_visited.clear();
    m_visitedFolders.clear();
    // The project takes precedence over all open files, which take precedence over the folder; the
    // folder argument is used only in the last case.
    if (Settings.InCurrentProject) {
        const auto *project = RFindHost::Get()->CurrentProject();
        return project ? WalkProject(*project, masks, counting, replace, set) : 0;
    }
    if (Settings.InAllOpenFiles) {
        // Live documents skip the masks and the visited sets, and each is searched as open.
        for (RFile *f : RFile::LiveFiles()) {
            if (f->Kind() != RFile::KindDocument)
                continue;
            if (counting) {
                m_totalBytes += f->Size();
                ++m_files;
                continue;
            }
            ++m_files;
            set->FileCount = m_files;
            const int r = SearchDocument(f, true, replace, set);
            if (r < 0)
                return r;
            if (r > 0)
                ++m_filesWithHits;
        }
        return 0;
    }
    return WalkFolder(folder, masks, Settings.IncludeSubdirectories != 0, counting, replace, set);
}

int RFind::FindInFiles(RFindRanges *set, const QString &folderIn, const QString &masksIn,
                       bool replace)
{
    set->Clear();
    set->ReplaceMode = replace ? 1 : 0;
    set->LineNumbers = -1;
    LastUpdateMs = LastSearchingFileMs = GetElapsedMs();
    SetHitColor();
    // With ResidentReads at 0 the many-file search does not keep the pieces it reads.
    ResidentReads = 0;
    QString folder = folderIn;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString masks = masksIn.isEmpty() ? QStringLiteral("*") : masksIn;
    // SearchDocument and VisitFile overwrite File and Page per document; the search pass restores
    // them, and counting does not touch them.
    RFile *savedFile = File;
    RFindPage *savedPage = Page;

    // Counting pass.
    Mode = 2;
    m_files = m_filesWithHits = 0;
    m_totalBytes = 0;
    m_ticks = 0;
    m_countStartMs = GetElapsedMs();
    m_progress = RProgress::Begin(-1);
    int r = WalkScope(folder, masks, true, replace, set);
    m_progress->End();
    m_progress = nullptr;
    // A slow count leaves the total at -1 so the progress runs without a total and the search
    // still runs; any other failure, or no matching file, ends here with Mode back at 0.
    if (r == R_COUNT_TOO_SLOW) {
        m_totalBytes = -1;
    } else if (r < 0) {
        Mode = 0;
        return r;
    } else if (m_files == 0) {
        Mode = 0;
        return R_NO_FILE_MATCHED;
    }

    // Search pass.
    Mode = replace ? 3 : 2;
    m_files = m_filesWithHits = 0;
    m_progress = RProgress::Begin(m_totalBytes);
    r = WalkScope(folder, masks, false, replace, set);
    m_progress->End();
    m_progress = nullptr;
    Mode = 0;
    set->UpdateIndex();
    set->FileCount = m_files;
    set->FilesWithHits = m_filesWithHits;
    // Gives back the read buffer's memory once all files are searched.
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    File = savedFile;
    Page = savedPage;
    // Cancellation, the occurrence limit and other errors except not-found are returned as they
    // are; otherwise 0 when the set holds any hit, else R_NOT_FOUND.
    if (r == R_CANCELLED || r == R_OCCURRENCE_LIMIT)
        return r;
    if (r < 0 && r != R_NOT_FOUND)
        return r;
    return set->GetTotalCount() > 0 ? 0 : R_NOT_FOUND;
}
