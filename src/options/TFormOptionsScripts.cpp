// The Scripts and Templates pages (file, masks, ID bytes, category and the
// repository status of each entry; adding and browsing for files with their
// comment headers; the buttons that close the dialog to edit or show an
// entry) and the Permissions page.
#include "options/TFormOptions.h"

#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "document/RFile.h"
#include "options/ROptionsHost.h"
#include "options/RPermissionItemDelegate.h"
#include "repository/RCommentHeader.h"
#include "repository/RRepository.h"
#include "widgets/TFormAsk.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStringDecoder>
#include <QStyle>
#include <QToolButton>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Set while a category box is refilled, so its edit signal is not taken
// for the user's typing.
bool gCategoryUpdating = false;

// Only the head of a file is read for its header: a header sits at the top,
// and a huge file must cost no more than a small one.
constexpr qint64 kScriptPagesHeadBytes = 64 * 1024;

// These are plain strings, translated through tr() where they are passed to the file dialogs.
const char *const kScriptPageFilter = "Orvo Script Files (*.1sc);;All Files (*)";
const char *const kTemplatePageFilter = "Binary Templates (*.bt);;All Files (*)";

// The controls of one of the two pages.
struct RFileEntryControls
{
    QLineEdit *name, *fileName, *mask, *idBytes;
    QCheckBox *visible, *require, *runOnLoad, *showEditor, *startup, *shutdown;
    QComboBox *category;
    QLabel *status;
    QToolButton *show;
};

// Kind 3 returns the script controls; any other kind returns the template controls, with startup
// and shutdown null. Callers test c.startup before touching either of those.
RFileEntryControls FileEntryControls(TFormOptions *d, int kind)
{
    if (kind == 3)
        return {d->EditScriptName,          d->EditScriptFilename,
                d->EditScriptMask,          d->EditScriptIDBytes,
                d->CheckScriptVisible,      d->CheckScriptIDBytesRequire,
                d->CheckScriptRunOnLoad,    d->CheckScriptShowEditorOnLoad,
                d->CheckScriptRunOnStartup, d->CheckScriptRunOnShutdown,
                d->ComboScriptCategory,     d->LabelScriptStatus,
                d->ButtonScriptStatusInfo};
    return {d->EditTemplateName,
            d->EditTemplateFilename,
            d->EditTemplateMask,
            d->EditTemplateIDBytes,
            d->CheckTemplateVisible,
            d->CheckTemplateIDBytesRequire,
            d->CheckTemplateRunOnLoad,
            d->CheckTemplateShowEditorOnLoad,
            nullptr,
            nullptr,
            d->ComboTemplateCategory,
            d->LabelTemplateStatus,
            d->ButtonTemplateStatusInfo};
}

// The fields both record types share, by reference.
struct RFileEntryFields
{
    QString *name, *fileName, *mask, *category, *idBytes;
    int32_t *visible, *runOnLoad, *showEditor, *require, *repositoryId;
    // These default to null and are filled only for scripts, so template code must not dereference
    // them.
    int32_t *startup = nullptr, *shutdown = nullptr;
};

// record must be an RScriptRecord when kind is 3 and an RTemplateEntry otherwise. The initializers
// follow the struct's member order (name, fileName, mask, category, idBytes, visible, runOnLoad,
// showEditor, require, repositoryId), so they must be kept in step with it.
RFileEntryFields FileEntryFields(int kind, void *record)
{
    if (kind == 3) {
        auto *r = static_cast<RScriptRecord *>(record);
        return {&r->name,         &r->fileName,         &r->fileMasks,
                &r->category,     &r->idBytes,          &r->visible,
                &r->runOnLoad,    &r->showEditorOnLoad, &r->idBytesRequired,
                &r->repositoryId, &r->runOnStartup,     &r->runOnShutdown};
    }
    auto *r = static_cast<RTemplateEntry *>(record);
    return {
        &r->name,    &r->fileName,  &r->fileMasks,        &r->category,        &r->idBytes,
        &r->visible, &r->runOnLoad, &r->showEditorOnLoad, &r->idBytesRequired, &r->repositoryId};
}

// A name the list once made up: the word and a number other than 0.
bool IsGeneratedEntryName(const QString &name, const QString &word)
{
    if (!name.startsWith(word))
        return false;
    bool ok = false;
    const int number = name.mid(word.size()).toInt(&ok, 10);
    return ok && number != 0;
}

// Returns the folder with a trailing separator, or an empty string when ExtractFilePath finds
// none; callers test for empty before using it.
QString ScriptPagesFolderOf(const QString &path)
{
    QString folder = ExtractFilePath(path, true);
    if (!folder.isEmpty())
        SetTrailingSeparator(folder, true);
    return folder;
}

// The head of a file, read a chunk at a time as the header parser asks
// for lines; from the window's open document when it has one, so unsaved
// edits count.
class RHeaderHead
{
public:
    // A path with no canonical form, such as a missing file, fails at once. Comparing canonical
    // paths lets differently spelled or linked paths to the same file match an open document.
    bool Open(const QString &path)
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty())
            return false;
        // Skips anything that is not a live document backed by a file on disk, so closing files
        // and other devices fall through to a disk read.
        for (RFile *file : RFile::LiveFiles()) {
            if (file->Kind() != RFile::KindDocument || file->DeviceType() != RFile::DeviceFile ||
                file->IsClosing() || QFileInfo(file->Name()).canonicalFilePath() != canonical)
                continue;
            m_document = file;
            return true;
        }
        m_file.setFileName(path);
        // isFile rejects directories before an open is attempted.
        return QFileInfo(path).isFile() && m_file.open(QIODevice::ReadOnly);
    }

    // Appends the next chunk; false when nothing more may be read.
    bool More()
    {
        // Each call reads at most 8192 bytes and never goes past the 64 KiB head. Example: with
        // 61440 bytes held, want = min(8192, 4096) = 4096; at 65536, want is 0 and the call
        // returns false.
        const qint64 want = qMin<qint64>(kChunk, kScriptPagesHeadBytes - bytes.size());
        if (m_atEnd || want <= 0)
            return false;
        const int old = bytes.size();
        // The buffer is grown to the full request, then shrunk to what actually arrived.
        bytes.resize(old + int(want));
        qint64 got;
        if (m_document) {
            // The document read is clamped to what is left. Example: size 10000 with 8192 held
            // gives left 1808, so 1808 bytes are read and the next call ends.
            const qint64 left = qMax<qint64>(0, m_document->Size() - old);
            got = qMin(want, left) > 0
                      ? m_document->ReadBytes(old, qMin(want, left), bytes.data() + old)
                      : 0;
        } else {
            got = m_file.read(bytes.data() + old, want);
        }
        // A read error sets failed and counts as zero bytes; since 0 is less than want, reading
        // stops.
        if (got < 0) {
            failed = true;
            got = 0;
        }
        bytes.resize(old + int(got));
        // A short read or reaching the source's size both mark the end, so later calls return
        // false without reading.
        if (got < want || (m_document ? old + got >= m_document->Size() : m_file.atEnd()))
            m_atEnd = true;
        // Only the new chunk is scanned; once binary is set it stays set.
        if (std::memchr(bytes.constData() + old, 0, size_t(got)))
            binary = true;
        return got > 0;
    }

    // Whether the head ended before the file did.
    bool Truncated() const { return !m_atEnd && bytes.size() >= kScriptPagesHeadBytes; }

    // bytes holds everything read so far from offset 0; binary records a NUL in any chunk, and
    // failed records any read error.
    QByteArray bytes;
    bool binary = false;
    bool failed = false;

private:
    static constexpr qint64 kChunk = 8192;
    RFile *m_document = nullptr;
    QFile m_file;
    bool m_atEnd = false;
};

} // namespace

// ---- construction

void TFormOptions::SetUpScriptPages()
{
    auto label = [](const QString &text, QWidget *parent) {
        auto *l = new QLabel(text, parent);
        // A shared minimum width lines up the captions of the detail rows.
        l->setMinimumWidth(75);
        return l;
    };
    auto check = [](const QString &text, const char *name, QWidget *parent) {
        auto *c = new QCheckBox(text, parent);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto edit = [](const char *name, QWidget *parent) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto tool = [](const QString &text, const char *name, QWidget *parent) {
        auto *b = new QToolButton(parent);
        b->setText(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    // Both detail frames are built by one loop: kind 3 is scripts, 4 is templates. Widgets go into
    // locals and are stored in the matching members at the end of each pass.
    for (int kind : {3, 4}) {
        const bool script = kind == 3;
        QWidget *frame = DetailFrame(kind);
        auto *layout = static_cast<QVBoxLayout *>(frame->layout());
        (script ? GroupScriptDetails : GroupTemplateDetails)
            ->setTitle(script ? tr("Script Options") : tr("Template Options"));
        QLabel *nameLabel = script ? LabelScriptName : LabelTemplateName;
        nameLabel->setMinimumWidth(75);
        QCheckBox *visible =
            check(tr("Visible"), script ? "CheckScriptVisible" : "CheckTemplateVisible", frame);
        // Visible joins the frame's first row when that item is a layout; otherwise the box is
        // created but never placed.
        if (QLayout *nameRow = layout->itemAt(0)->layout())
            static_cast<QHBoxLayout *>(nameRow)->addWidget(visible);

        auto *fileRow = new QHBoxLayout;
        QLineEdit *fileName = edit(script ? "EditScriptFilename" : "EditTemplateFilename", frame);
        QToolButton *browse =
            tool(QStringLiteral("..."),
                 script ? "ButtonBrowseScriptFilename" : "ButtonBrowseTemplateFilename", frame);
        browse->setToolTip(tr("Select File Name"));
        QToolButton *editButton =
            tool(tr("Edit..."), script ? "ButtonScriptEdit" : "ButtonTemplateEdit", frame);
        fileRow->addWidget(label(tr("File Name:"), frame));
        fileRow->addWidget(fileName);
        fileRow->addWidget(browse);
        fileRow->addWidget(editButton);
        layout->addLayout(fileRow);

        auto *maskRow = new QHBoxLayout;
        QLineEdit *mask = edit(script ? "EditScriptMask" : "EditTemplateMask", frame);
        maskRow->addWidget(label(tr("File Mask:"), frame));
        maskRow->addWidget(mask);
        layout->addLayout(maskRow);

        auto *bytesRow = new QHBoxLayout;
        QLineEdit *idBytes = edit(script ? "EditScriptIDBytes" : "EditTemplateIDBytes", frame);
        QCheckBox *require =
            check(tr("Require"),
                  script ? "CheckScriptIDBytesRequire" : "CheckTemplateIDBytesRequire", frame);
        bytesRow->addWidget(label(tr("ID Bytes:"), frame));
        bytesRow->addWidget(idBytes);
        bytesRow->addWidget(require);
        layout->addLayout(bytesRow);

        auto *categoryRow = new QHBoxLayout;
        auto *category = new QComboBox(frame);
        category->setObjectName(script ? QStringLiteral("ComboScriptCategory")
                                       : QStringLiteral("ComboTemplateCategory"));
        // Editable with NoInsert: typed text stays as edit text and is never added to the item
        // list. FileEntryCategoryEdited stores it as it changes.
        category->setEditable(true);
        category->setInsertPolicy(QComboBox::NoInsert);
        category->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        categoryRow->addWidget(label(tr("Category:"), frame));
        categoryRow->addWidget(category);
        layout->addLayout(categoryRow);

        auto *statusRow = new QHBoxLayout;
        QLabel *statusInfo = label(tr("Status:"), frame);
        statusInfo->setObjectName(script ? QStringLiteral("LabelScriptStatusInfo")
                                         : QStringLiteral("LabelTemplateStatusInfo"));
        auto *status = new QLabel(tr("(none)"), frame);
        status->setObjectName(script ? QStringLiteral("LabelScriptStatus")
                                     : QStringLiteral("LabelTemplateStatus"));
        QToolButton *show = tool(
            tr("Show..."), script ? "ButtonScriptStatusInfo" : "ButtonTemplateStatusInfo", frame);
        statusRow->addWidget(statusInfo);
        statusRow->addWidget(status);
        statusRow->addWidget(show);
        statusRow->addStretch(1);
        layout->addLayout(statusRow);

        auto *runRow = new QHBoxLayout;
        QCheckBox *runOnLoad = check(
            tr("Run on Load"), script ? "CheckScriptRunOnLoad" : "CheckTemplateRunOnLoad", frame);
        QCheckBox *showEditor =
            check(tr("Show Editor on Load"),
                  script ? "CheckScriptShowEditorOnLoad" : "CheckTemplateShowEditorOnLoad", frame);
        runRow->addWidget(runOnLoad);
        runRow->addWidget(showEditor);
        runRow->addStretch(1);
        layout->addLayout(runRow);

        // Only the script frame gets the startup and shutdown row, which is why those template
        // members do not exist.
        if (script) {
            auto *startRow = new QHBoxLayout;
            CheckScriptRunOnStartup = check(tr("Run on Startup"), "CheckScriptRunOnStartup", frame);
            CheckScriptRunOnShutdown =
                check(tr("Run on Shutdown"), "CheckScriptRunOnShutdown", frame);
            startRow->addWidget(CheckScriptRunOnStartup);
            startRow->addWidget(CheckScriptRunOnShutdown);
            startRow->addStretch(1);
            layout->addLayout(startRow);
            CheckScriptVisible = visible;
            EditScriptFilename = fileName;
            ButtonBrowseScriptFilename = browse;
            ButtonScriptEdit = editButton;
            EditScriptMask = mask;
            EditScriptIDBytes = idBytes;
            CheckScriptIDBytesRequire = require;
            ComboScriptCategory = category;
            LabelScriptStatusInfo = statusInfo;
            LabelScriptStatus = status;
            ButtonScriptStatusInfo = show;
            CheckScriptRunOnLoad = runOnLoad;
            CheckScriptShowEditorOnLoad = showEditor;
        } else {
            CheckTemplateVisible = visible;
            EditTemplateFilename = fileName;
            ButtonBrowseTemplateFilename = browse;
            ButtonTemplateEdit = editButton;
            EditTemplateMask = mask;
            EditTemplateIDBytes = idBytes;
            CheckTemplateIDBytesRequire = require;
            ComboTemplateCategory = category;
            LabelTemplateStatusInfo = statusInfo;
            LabelTemplateStatus = status;
            ButtonTemplateStatusInfo = show;
            CheckTemplateRunOnLoad = runOnLoad;
            CheckTemplateShowEditorOnLoad = showEditor;
        }

        // kind is captured by value, so each pass's buttons act on their own page.
        connect(script ? ButtonScriptAdd : ButtonTemplateAdd, &QPushButton::clicked, this,
                [this, kind] { AddFileEntries(kind); });
        connect(browse, &QToolButton::clicked, this, [this, kind] { BrowseFileEntryName(kind); });
        connect(category, &QComboBox::editTextChanged, this,
                [this, kind](const QString &text) { FileEntryCategoryEdited(kind, text); });
        // The typed text is read at click time, so Edit opens what is in the box even if it has
        // not been stored in the record.
        connect(editButton, &QToolButton::clicked, this,
                [this, fileName] { EditFileAndClose(fileName->text()); });
        connect(show, &QToolButton::clicked, this, [this, kind] {
            // With no current entry, id 0 is passed on.
            const int32_t id = kind == 3 ? (CurrentScript ? CurrentScript->repositoryId : 0)
                                         : (CurrentTemplate ? CurrentTemplate->repositoryId : 0);
            ShowRepositoryEntryAndClose(id);
        });
        // Each hook has its kind written into its body and captures nothing; the stored record
        // pointer is passed in at call time.
        ShowItemHooks[kind] = kind == 3 ? RItemHook([](TFormOptions *d, void *record) {
            d->ShowFileEntryDetails(3, record);
        })
                                        : RItemHook([](TFormOptions *d, void *record) {
                                              d->ShowFileEntryDetails(4, record);
                                          });
        StoreItemHooks[kind] = kind == 3 ? RItemHook([](TFormOptions *d, void *record) {
            d->StoreFileEntryDetails(3, record);
        })
                                         : RItemHook([](TFormOptions *d, void *record) {
                                               d->StoreFileEntryDetails(4, record);
                                           });
    }

    // Permissions: the global boxes above the table.
    GroupPermissionsGlobal = new QGroupBox(tr("Global Permissions"), ScrollAreaPermissionsContents);
    GroupPermissionsGlobal->setObjectName(QStringLiteral("GroupPermissionsGlobal"));
    auto *global = new QVBoxLayout(GroupPermissionsGlobal);
    global->setContentsMargins(9, 4, 9, 9);
    // Boxes are added in call order, so read, write and execute appear top to bottom.
    auto globalCheck = [this, global](const QString &text, const char *name) {
        auto *c = new QCheckBox(text, GroupPermissionsGlobal);
        c->setObjectName(QLatin1String(name));
        global->addWidget(c);
        return c;
    };
    CheckPermissionDenyRead =
        globalCheck(tr("Deny all Templates from reading other files"), "CheckPermissionDenyRead");
    CheckPermissionDenyWrite = globalCheck(tr("Deny all Templates from writing to other files"),
                                           "CheckPermissionDenyWrite");
    CheckPermissionDenyExecute =
        globalCheck(tr("Deny all Templates from executing functions inside DLLs"),
                    "CheckPermissionDenyExecute");
    // Index 0 puts the global group above the table, but only when the contents layout is a
    // QVBoxLayout.
    if (auto *contents = qobject_cast<QVBoxLayout *>(ScrollAreaPermissionsContents->layout()))
        contents->insertWidget(0, GroupPermissionsGlobal);
    GroupPermissionsFile->setTitle(tr("Template Permissions"));
    ListPermissions->setHeaderLabels(
        {tr("Template"), tr("ReadOther"), tr("WriteOther"), tr("ExecuteDLL")});
    // Long paths keep their file name in view.
    ListPermissions->setTextElideMode(Qt::ElideLeft);
    ListPermissions->setMinimumHeight(220);
    ListPermissions->header()->setStretchLastSection(false);
    ListPermissions->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Columns 1 to 3 each get their own delegate and a fixed width of 95, while column 0 stretches
    // to fill the rest.
    for (int column = 1; column <= 3; ++column) {
        ListPermissions->setItemDelegateForColumn(column,
                                                  new RPermissionItemDelegate(ListPermissions));
        ListPermissions->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        ListPermissions->setColumnWidth(column, 95);
    }
    // The text is cleared so only the arrow icon shows; the tooltip carries the meaning.
    ButtonPermissionMoveUp->setText(QString());
    ButtonPermissionMoveUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    ButtonPermissionMoveUp->setToolTip(tr("Move Up"));
    ButtonPermissionMoveDown->setText(QString());
    ButtonPermissionMoveDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ButtonPermissionMoveDown->setToolTip(tr("Move Down"));
    connect(ButtonPermissionNew, &QPushButton::clicked, this, [this] { AddPermissionRow(); });
}

// ---- load, apply, reset

void TFormOptions::LoadScriptPages()
{
    // Each box maps to one bit of PermissionDeny and ignores any other bits.
    const int32_t deny = gConfig->PermissionDeny;
    CheckPermissionDenyRead->setChecked((deny & R_PERM_READ_DENY_ALL) != 0);
    CheckPermissionDenyWrite->setChecked((deny & R_PERM_WRITE_DENY_ALL) != 0);
    CheckPermissionDenyExecute->setChecked((deny & R_PERM_EXECUTE_DENY_ALL) != 0);
}

void TFormOptions::ApplyScriptPages()
{
    // The mask is rebuilt from zero, so bits other than these three are not kept on apply.
    int32_t deny = 0;
    if (CheckPermissionDenyRead->isChecked())
        deny |= R_PERM_READ_DENY_ALL;
    if (CheckPermissionDenyWrite->isChecked())
        deny |= R_PERM_WRITE_DENY_ALL;
    if (CheckPermissionDenyExecute->isChecked())
        deny |= R_PERM_EXECUTE_DENY_ALL;
    gConfig->PermissionDeny = deny;
}

void TFormOptions::ResetScriptPage(int page)
{
    // Page 20 resets permissions and page 17 resets scripts; any other page is treated as the
    // template page.
    if (page == 20) {
        CheckPermissionDenyRead->setChecked(false);
        CheckPermissionDenyWrite->setChecked(false);
        CheckPermissionDenyExecute->setChecked(false);
        RConfig::ClearPermissions(WorkPermissions);
        // Cleared after the list is emptied, so no current record refers into it when the list is
        // refilled.
        if (void **slot = CurrentRecordSlot(7))
            *slot = nullptr;
        MarkListChanged(7);
        FillList(7);
        ShowListItem(7, 0);
        return;
    }
    // Here kind is 3 for scripts and 4 for templates, as used throughout this file.
    const int kind = page == 17 ? 3 : 4;
    RList *list = GetWorkList(kind);
    // The defaults come from the repository. When it holds none of them,
    // replacing the user's entries would leave an empty list: keep them.
    RList defaults;
    if (kind == 3)
        gConfig->InstallDefaultScripts(defaults, true, false);
    else
        gConfig->InstallDefaultTemplates(defaults, true, false);
    if (defaults.Count == 0) {
        Ask(2,
            kind == 3 ? tr("The default scripts are not available from the repository. The "
                           "list of scripts was left as it is.")
                      : tr("The default templates are not available from the repository. The "
                           "list of templates was left as it is."),
            {tr("&OK")});
        return;
    }
    ClearWorkList(kind);
    // Defaults are appended in the order the repository returned them, and the first row is shown
    // afterward.
    for (int i = 0; i < defaults.Count; ++i)
        list->Append(defaults.Items[i]);
    defaults.Clear();
    MarkListChanged(kind);
    FillList(kind);
    ShowListItem(kind, 0);
    PruneListCommands(kind);
    RefreshActionTrees();
}

// ---- showing and storing an entry

void TFormOptions::ShowFileEntryDetails(int kind, void *record)
{
    // With a null record every field is cleared and disabled, but the frame itself stays enabled.
    const RFileEntryControls c = FileEntryControls(this, kind);
    // The browse, edit and show buttons stay live without an entry.
    DetailFrame(kind)->setEnabled(true);
    const bool on = record != nullptr;
    // For templates, startup and shutdown are null; the if skips them.
    for (QWidget *w : {static_cast<QWidget *>(c.name), static_cast<QWidget *>(c.visible),
                       static_cast<QWidget *>(c.runOnLoad), static_cast<QWidget *>(c.showEditor),
                       static_cast<QWidget *>(c.fileName), static_cast<QWidget *>(c.mask),
                       static_cast<QWidget *>(c.idBytes), static_cast<QWidget *>(c.require),
                       static_cast<QWidget *>(c.category), static_cast<QWidget *>(c.startup),
                       static_cast<QWidget *>(c.shutdown)})
        if (w)
            w->setEnabled(on);
    // f stays zeroed when there is no record. Every read below is guarded by on, so its null
    // pointers are never dereferenced.
    RFileEntryFields f{};
    if (on)
        f = FileEntryFields(kind, record);
    c.visible->setChecked(on && *f.visible != 0);
    c.fileName->setText(on ? *f.fileName : QString());
    c.mask->setText(on ? *f.mask : QString());
    c.idBytes->setText(on ? *f.idBytes : QString());
    c.require->setChecked(on && *f.require != 0);
    c.runOnLoad->setChecked(on && *f.runOnLoad != 0);
    c.showEditor->setChecked(on && *f.showEditor != 0);
    if (c.startup) {
        c.startup->setChecked(on && *f.startup != 0);
        c.shutdown->setChecked(on && *f.shutdown != 0);
    }

    // clear, addItems and setEditText all emit editTextChanged. The flag stops
    // FileEntryCategoryEdited from writing those texts into the record or marking the list
    // changed.
    gCategoryUpdating = true;
    c.category->clear();
    const int repositoryKind = kind == 3 ? REPOS_SCRIPT : REPOS_TEMPLATE;
    if (gRepository)
        c.category->addItems(gRepository->GetCategories(repositoryKind));
    // Index -1 selects no list item, so the stored category shows as edit text even when the
    // repository lists no such category.
    c.category->setCurrentIndex(-1);
    c.category->setEditText(on ? *f.category : QString());
    gCategoryUpdating = false;

    c.status->clear();
    bool installed = false;
    // An entry counts as installed only if its id is above 0, it is found, its kind matches and it
    // is not flagged deleted. A found entry of the other kind shows "Local file".
    if (on && *f.repositoryId > 0 && gRepository) {
        const RRepositoryEntry *entry = gRepository->FindEntry(*f.repositoryId, true);
        if (entry && entry->kind == repositoryKind && !(entry->flags & REPOS_FLAG_DELETED)) {
            c.status->setText(tr("Installed from repository (v") + entry->version +
                              QLatin1Char(')'));
            installed = true;
        }
    }
    // With no record the label stays empty and the Show button is hidden.
    if (on && !installed)
        c.status->setText(tr("Local file"));
    c.show->setVisible(installed);
}

// A null record is ignored. repositoryId is never written here, so the repository link shown by
// ShowFileEntryDetails survives a store.
void TFormOptions::StoreFileEntryDetails(int kind, void *record)
{
    if (!record)
        return;
    const RFileEntryControls c = FileEntryControls(this, kind);
    const RFileEntryFields f = FileEntryFields(kind, record);
    *f.name = c.name->text();
    *f.visible = c.visible->isChecked() ? 1 : 0;
    *f.fileName = c.fileName->text();
    *f.runOnLoad = c.runOnLoad->isChecked() ? 1 : 0;
    *f.showEditor = c.showEditor->isChecked() ? 1 : 0;
    *f.mask = c.mask->text();
    *f.idBytes = c.idBytes->text();
    *f.require = c.require->isChecked() ? 1 : 0;
    *f.category = c.category->currentText();
    // Only scripts have the startup and shutdown boxes; for templates c.startup is null and this
    // is skipped.
    if (c.startup) {
        *f.startup = c.startup->isChecked() ? 1 : 0;
        *f.shutdown = c.shutdown->isChecked() ? 1 : 0;
    }
}

// ---- adding and browsing

void TFormOptions::AddFileEntries(int kind)
{
    const bool script = kind == 3;
    const QStringList files = GetOptionsHost()->GetOpenFileNames(
        this, script ? tr("Select Script") : tr("Select Template"),
        script ? gConfig->GetScriptDialogDirectory() : gConfig->GetTemplateDialogDirectory(),
        tr(script ? kScriptPageFilter : kTemplatePageFilter));
    // Cancelling the dialog leaves the list and the current entry untouched.
    if (files.isEmpty())
        return;
    // The entry shown now keeps what was typed into it.
    StoreCurrentItems();
    RList *list = GetWorkList(kind);
    int last = -1;
    for (const QString &path : files) {
        // Each file is read for its own header. A file without one, or a header too short for an
        // index, leaves that field empty, because QStringList::value returns an empty string out
        // of range.
        const QStringList header = ReadCommentHeader(path, false);
        void *record = script ? static_cast<void *>(new RScriptRecord)
                              : static_cast<void *>(new RTemplateEntry);
        const RFileEntryFields f = FileEntryFields(kind, record);
        *f.fileName = path;
        if (!header.isEmpty()) {
            *f.category = header.value(SUBMIT_CATEGORY);
            *f.mask = header.value(SUBMIT_FILE_MASK);
            *f.idBytes = header.value(SUBMIT_ID_BYTES);
        }
        const QString fileName = ExtractFileName(path);
        *f.name = ExtractFileBaseName(path);
        // The match is case-sensitive. Example: "ZIPTemplate.bt" gives prefix "ZIP" (14 - 11 = 3),
        // name "ZIP" and, if the header gave no mask, "*.ZIP"; "MyDataTemplate.bt" only renames to
        // "MyData".
        if (!script && fileName.endsWith(QLatin1String("Template.bt"))) {
            const QString prefix = fileName.left(fileName.size() - 11);
            // "Template.bt" alone keeps its own name: an empty one would
            // block OK.
            if (!prefix.isEmpty()) {
                *f.name = prefix;
                if (prefix.size() <= 3 && f.mask->isEmpty())
                    *f.mask = QStringLiteral("*.") + prefix;
            }
        }
        // Only the value from the last insert is kept, and ShowListItem later gets it, so the last
        // chosen file is the one shown.
        last = script ? RConfig::InsertScriptSorted(*list, static_cast<RScriptRecord *>(record))
                      : RConfig::InsertTemplateSorted(*list, static_cast<RTemplateEntry *>(record));
    }
    // Only the first file's folder is remembered, and only when it exists.
    const QString folder = ScriptPagesFolderOf(files.first());
    if (!folder.isEmpty() && DirectoryExists(folder))
        (script ? gConfig->LastScriptDirectory : gConfig->LastTemplateDirectory) = folder;
    MarkListChanged(kind);
    FillList(kind);
    ShowListItem(kind, last);
    RefreshActionTrees();
}

// Without a current entry there is nothing to fill, so nothing happens.
void TFormOptions::BrowseFileEntryName(int kind)
{
    const bool script = kind == 3;
    if (script ? !CurrentScript : !CurrentTemplate)
        return;
    const RFileEntryControls c = FileEntryControls(this, kind);
    QString start;
    if (!c.fileName->text().isEmpty()) {
        QString expanded;
        // A negative result means the path could not be expanded; the start folder then falls back
        // to the dialog directory.
        if (ExpandPathVariables(c.fileName->text(), expanded) >= 0)
            start = ScriptPagesFolderOf(expanded);
    }
    if (start.isEmpty())
        start =
            script ? gConfig->GetScriptDialogDirectory() : gConfig->GetTemplateDialogDirectory();
    const QString file = GetOptionsHost()->GetOpenFileName(
        this, script ? tr("Select Script") : tr("Select Template"), start,
        tr(script ? kScriptPageFilter : kTemplatePageFilter));
    if (file.isEmpty())
        return;
    c.fileName->setText(file);
    const QString folder = ScriptPagesFolderOf(file);
    (script ? gConfig->LastScriptDirectory : gConfig->LastTemplateDirectory) =
        !folder.isEmpty() && DirectoryExists(folder) ? folder : start;

    const QString fileName = ExtractFileName(file);
    QString prefix;
    if (!script) {
        // Unlike AddFileEntries, this match ignores case and requires the text at positions 0 to
        // 3. Example: "ZIPTemplate.bt" gives "ZIP", "Template.bt" gives an empty prefix, and
        // "LongNameTemplate.bt" gives none.
        const int at = fileName.indexOf(QLatin1String("Template.bt"), 0, Qt::CaseInsensitive);
        if (at >= 0 && at <= 3)
            prefix = fileName.left(at);
    }
    // The name is replaced only while it still looks generated, such as "Template5", so a name the
    // user typed survives. RenameListItem keeps the row in step.
    if (IsGeneratedEntryName(c.name->text(),
                             script ? QStringLiteral("Script") : QStringLiteral("Template"))) {
        const QString name = prefix.isEmpty() ? ExtractFileBaseName(file) : prefix;
        c.name->setText(name);
        RenameListItem(name);
    }
    // The mask is filled from the prefix only when it is empty.
    if (!script && c.mask->text().isEmpty() && !prefix.isEmpty())
        c.mask->setText(QStringLiteral("*.") + prefix);

    const QStringList header = ReadCommentHeader(file, false);
    if (header.isEmpty())
        return;
    // Header values override only when non-empty, so fields the header lacks keep what was typed.
    if (!header.value(SUBMIT_CATEGORY).isEmpty())
        c.category->setEditText(header.value(SUBMIT_CATEGORY));
    if (!header.value(SUBMIT_FILE_MASK).isEmpty())
        c.mask->setText(header.value(SUBMIT_FILE_MASK));
    if (!header.value(SUBMIT_ID_BYTES).isEmpty())
        c.idBytes->setText(header.value(SUBMIT_ID_BYTES));
}

// Each edit goes straight into the current record without waiting for StoreFileEntryDetails.
void TFormOptions::FileEntryCategoryEdited(int kind, const QString &text)
{
    if (gCategoryUpdating)
        return;
    void *record =
        kind == 3 ? static_cast<void *>(CurrentScript) : static_cast<void *>(CurrentTemplate);
    if (!record)
        return;
    *FileEntryFields(kind, record).category = text;
    MarkListChanged(kind);
    // The row shows "Category > Name": renaming to the same name redraws it.
    RenameListItem(FileEntryControls(this, kind).name->text());
}

// ---- the comment header

QStringList TFormOptions::ReadCommentHeader(const QString &path, bool syntaxMode)
{
    // An empty list comes back when the path is empty or cannot be opened, the first read fails,
    // wide text holds a NUL or has no complete line before a truncated end, or the bytes are
    // binary.
    RHeaderHead head;
    if (path.isEmpty() || !head.Open(path))
        return {};
    // The first chunk is read to look for a byte order mark.
    head.More();
    if (head.failed)
        return {};
    SubmitFields fields;
    // FF FE marks UTF-16 little-endian and FE FF big-endian.
    if (head.bytes.startsWith("\xFF\xFE") || head.bytes.startsWith("\xFE\xFF")) {
        // Wide text: the whole head at once (its bytes hold zeros anyway).
        while (head.More()) {
        }
        QStringDecoder decode(head.bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                                : QStringConverter::Utf16BE);
        // mid(2) drops the byte order mark before decoding.
        QString text = decode(head.bytes.mid(2));
        if (head.failed || text.contains(QChar(0)))
            return {};
        // A truncated head may end mid-line, so the text is cut at the last newline. With no
        // newline at all, no line is known to be complete and nothing is returned.
        if (head.Truncated()) {
            const int end = text.lastIndexOf(QLatin1Char('\n'));
            if (end < 0)
                return {};
            text.truncate(end);
        }
        QStringList lines = text.split(QLatin1Char('\n'));
        ReadHeader(
            fields,
            [&lines](int n, QString *line) {
                // Any index outside the lines ends the header. A trailing CR is removed so CRLF
                // files parse like LF ones.
                if (n < 0 || n >= lines.size())
                    return false;
                *line = lines[n];
                if (line->endsWith(QLatin1Char('\r')))
                    line->chop(1);
                return true;
            },
            syntaxMode, false);
        return fields;
    }
    // Lines are cut from the bytes as the parser asks for them: it stops at
    // the end of the header, so the rest of the head is never read.
    const int skip = head.bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Each pair holds a line's start and end byte offsets, with the newline excluded. Lines are
    // found only as far as the parser asks.
    std::vector<std::pair<int, int>> lines;
    int scan = skip;
    auto lineAt = [&](int n, QString *line) {
        if (n < 0)
            return false;
        while (int(lines.size()) <= n) {
            const int feed = head.bytes.indexOf('\n', scan);
            if (feed >= 0) {
                lines.emplace_back(scan, feed);
                scan = feed + 1;
                continue;
            }
            if (head.More())
                continue;
            // A line cut off by the end of the head is not read.
            if (head.Truncated() || scan >= head.bytes.size())
                return false;
            // A final line without a newline is accepted only when the head holds the whole file.
            lines.emplace_back(scan, head.bytes.size());
            scan = head.bytes.size();
        }
        int from = lines[size_t(n)].first, to = lines[size_t(n)].second;
        // The CR of a CRLF ending is dropped.
        if (to > from && head.bytes[to - 1] == '\r')
            --to;
        *line = QString::fromUtf8(head.bytes.constData() + from, to - from);
        return true;
    };
    ReadHeader(fields, lineAt, syntaxMode, false);
    // Binary data has no header, whatever its first bytes look like.
    if (head.binary || head.failed)
        return {};
    return fields;
}

// ---- the buttons that close the dialog

bool TFormOptions::AskCloseDialog(int32_t &askFlag)
{
    // A flag of 0 means the user chose not to be asked, so the close goes ahead.
    if (!askFlag)
        return true;
    const QString text = tr("This operation will close the Options dialog and save any "
                            "changes.\nAre you sure you want to continue?");
    int checked = 0;
    int answer;
    // A close-question hook wins over the message hook, which wins over the built-in box. Only the
    // first and last can fill checked; on the message hook path it stays 0 and the flag is set
    // back to 1.
    if (CloseQuestionHook)
        answer = CloseQuestionHook(text, &checked);
    else if (MessageHook)
        answer = MessageHook(4, text, {tr("C&ontinue"), tr("&Cancel")});
    else
        answer = ShowAskMessage(4, text, tr("Do not show this message again"), &checked,
                                tr("C&ontinue"), 0, tr("&Cancel"), 1);
    // 0 is Continue; any other answer cancels.
    if (answer != 0)
        return false;
    askFlag = checked ? 0 : 1;
    return true;
}

void TFormOptions::EditFileAndClose(const QString &typedPath)
{
    if (!AskCloseDialog(gConfig->AskCloseForEdit))
        return;
    // Cleared first so a path from an earlier attempt is never left pending.
    PendingOpenFile.clear();
    QString expanded;
    // If the path cannot be expanded, the dialog stays open with nothing pending and no message.
    if (ExpandPathVariables(typedPath, expanded) < 0)
        return;
    PendingOpenFile = expanded;
    // isFile excludes directories; an empty expansion also falls through to the error.
    if (!expanded.isEmpty() && QFileInfo(expanded).isFile() && FileExists(expanded)) {
        ApplyOptions(1);
        return;
    }
    // The path is cleared after the message, so a failed attempt leaves nothing pending.
    ShowOptionsError(QStringLiteral("The file '") + expanded +
                     QStringLiteral("' could not be found."));
    PendingOpenFile.clear();
}

void TFormOptions::ShowRepositoryEntryAndClose(int32_t entryId)
{
    if (!AskCloseDialog(gConfig->AskCloseForStatusInfo))
        return;
    // Set before ApplyOptions so the request is in place if it closes the dialog; the id is 0 when
    // no entry was current.
    RepositoryRequest = 1;
    RepositoryEntryId = entryId;
    ApplyOptions(1);
}

// ---- Permissions page

void TFormOptions::AddPermissionRow()
{
    const QString file = GetOptionsHost()->GetOpenFileName(this, tr("Select Template"),
                                                           gConfig->GetTemplateDialogDirectory(),
                                                           tr(kTemplatePageFilter));
    // Cancelling adds no row.
    if (file.isEmpty())
        return;
    const QString folder = ScriptPagesFolderOf(file);
    if (!folder.isEmpty() && DirectoryExists(folder))
        gConfig->LastTemplateDirectory = folder;
    // Answers typed into the table are kept before it is refilled.
    StoreCurrentItems();
    auto *row = new RPermission;
    row->name = file;
    // The new row starts with no permission bits set, appended at the end and then shown as the
    // last row.
    row->permissions = 0;
    WorkPermissions.Append(row);
    MarkListChanged(7);
    FillList(7);
    ShowListItem(7, WorkPermissions.Count - 1);
}
