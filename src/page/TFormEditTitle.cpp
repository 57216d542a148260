// The page's title and tab text, and the page's actions with their captions.
#include "page/TFormEdit.h"

#include "base/containers/RList.h"

#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "config/RBookmarksFile.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "page/RPageHost.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"

#include <QAction>
#include <QCoreApplication>

namespace {

struct PageActionCaption
{
    const char *name;
    const char *caption;
};

// The page's actions in creation order, with their captions.
const PageActionCaption kPageActionCaptions[] = {
    {"ActionPositionBottom", QT_TRANSLATE_NOOP("FormEdit", "&Bottom")},
    {"ActionPositionRight", QT_TRANSLATE_NOOP("FormEdit", "&Right")},
    {"ActionRepositorySubmit", QT_TRANSLATE_NOOP("FormEdit", "Submit to Repository...")},
    {"ActionRepositoryUpdate", QT_TRANSLATE_NOOP("FormEdit", "&Update from Repository")},
    {"ActionRepositoryCheck", QT_TRANSLATE_NOOP("FormEdit", "Check for &Modifications...")},
    {"ActionRepositoryDiff", QT_TRANSLATE_NOOP("FormEdit", "Diff...")},
    {"ActionRepositoryRevert", QT_TRANSLATE_NOOP("FormEdit", "Revert...")},
    {"ActionRepositoryViewInstalled",
     QT_TRANSLATE_NOOP("FormEdit", "View &Installed Information...")},
    {"ActionRepositoryViewLog", QT_TRANSLATE_NOOP("FormEdit", "&View Repository Information...")},
    {"ActionRepositoryView", QT_TRANSLATE_NOOP("FormEdit", "&View Repository...")},
    {"ActionRepositoryDelete", QT_TRANSLATE_NOOP("FormEdit", "Delete...")},
    {"ActionFileBarRunScript", QT_TRANSLATE_NOOP("FormEdit", "Show Run &Script")},
    {"ActionFileBarRunTemplate", QT_TRANSLATE_NOOP("FormEdit", "Show Run &Template")},
    {"ActionFileBarSyntax", QT_TRANSLATE_NOOP("FormEdit", "Show S&yntax")},
    {"ActionFileBarRepository", QT_TRANSLATE_NOOP("FormEdit", "Show &Repository")},
    {"ActionFileBarRunFile", QT_TRANSLATE_NOOP("FormEdit", "Show Run on &File")},
    {"ActionFileBarFloatingRun", QT_TRANSLATE_NOOP("FormEdit", "Show Overlaid &Run Icon")},
    {"ActionFileBarFloatingRepository",
     QT_TRANSLATE_NOOP("FormEdit", "Show Overlaid R&epository Icon")},
    {"ActionFileBarFloatingDebug", QT_TRANSLATE_NOOP("FormEdit", "Show Overlaid &Debug Icons")},
};


} // namespace

void TFormEdit::CreatePageActions()
{
    // The page's icons (file bar, overlaid buttons) are in this library.
    InitPageIcons();
    for (const PageActionCaption &entry : kPageActionCaptions) {
        auto *a = new QAction(this);
        a->setObjectName(QLatin1String(entry.name));
        actions.push_back(a);
    }
    PageAction("ActionPositionBottom")->setCheckable(true);
    PageAction("ActionPositionRight")->setCheckable(true);
    RetranslatePageActions();
}

void TFormEdit::RetranslatePageActions()
{
    setWindowTitle(QCoreApplication::translate("FormEdit", "Edit"));
    for (const PageActionCaption &entry : kPageActionCaptions)
        if (QAction *a = PageAction(entry.name))
            a->setText(QCoreApplication::translate("FormEdit", entry.caption));
}

QAction *TFormEdit::PageAction(const char *name) const
{
    const QLatin1String wanted(name);
    for (QAction *a : actions)
        if (a->objectName() == wanted)
            return a;
    return nullptr;
}

void TFormEdit::UpdateTitle()
{
    if (!m_file)
        return;
    ++titleUpdates;
    // Name, view number and the unsaved mark.
    QString title = m_file->Name();
    const bool drive = m_file->DeviceType() == RFile::DeviceLogicalDrive ||
                       m_file->DeviceType() == RFile::DevicePhysicalDrive;
    // A drive says where it is read from; the tab drops the brackets again.
    if (drive) {
        const auto *device = dynamic_cast<const RFileDrive *>(m_file);
        const QString description = device ? device->GetDescription() : QString();
        if (!description.isEmpty())
            title += QStringLiteral(" (") + description + QStringLiteral(") ");
    }
    AppendViewNumber(title);
    if (m_file->IsModified() && !calculator)
        title += QLatin1Char('*');
    // The tab shows the name without the read-only and keep-time marks:
    // its indicators show them.
    const int index = GetTabIndex();
    if (index != -1) {
        RTabWidget *group = GetTabWidget();
        QString text = EscapeAmpersands(ExtractFileName(title, drive));
        // The blank that followed a drive's brackets would end the tab text.
        while (drive && text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        const bool readOnly = m_file->IsReadOnly();
        const bool keepTime = m_file->KeepFileTime();
        // A save retitles several times: only what changed is set.
        if (group->tabText(index) != text)
            group->setTabText(index, text);
        if (group->tabToolTip(index) != title)
            group->setTabToolTip(index, title);
        RTabBar *bar = group->tabBar();
        if (bar->IsTabReadOnly(index) != readOnly)
            group->SetTabReadOnlyMark(index, readOnly);
        if (bar->IsTabKeepTime(index) != keepTime)
            group->SetTabKeepTimeMark(index, keepTime);
        if (IsCurrentTab())
            UpdateFloatingWindowTitle(this);
        if (RTabBar *twin = bar->linkedBar) {
            if (index < twin->count()) {
                if (twin->tabText(index) != text)
                    twin->setTabText(index, text);
                if (twin->tabToolTip(index) != title)
                    twin->setTabToolTip(index, title);
                if (twin->IsTabReadOnly(index) != readOnly)
                    twin->SetTabReadOnly(index, readOnly);
                if (twin->IsTabKeepTime(index) != keepTime)
                    twin->SetTabKeepTime(index, keepTime);
            }
        }
    }
    // The full title carries the marks the tab shows as indicators.
    if (m_file->IsReadOnly())
        title += kReadOnlyMark;
    if (m_file->KeepFileTime())
        title += kKeepTimeMark;
    RPageHost *host = RPageHost::Get();
    host->SetOpenFileTitle(this, title);
    // A renamed document takes its bookmarks along.
    if (bookmarkRecord && bookmarkRecord->fileName != m_file->Name()) {
        bookmarkRecord->fileName = m_file->Name();
        host->RefreshBookmarkedFiles();
    }
    SetTitle(title);
    // Making a page current retitles the window itself, so an unchanged
    // title of the current page needs no second pass.
    if (!IsCurrentPage()) {
        notifiedTitle.clear();
    } else if (title != notifiedTitle) {
        notifiedTitle = title;
        host->UpdateTitle(this);
    }
    // The icon follows unsaved edits.
    if (repositoryId > 0)
        UpdateRepositoryIcon();
}

QString TFormEdit::TitleStateMarks() const
{
    const QString title = GetTitle();
    qsizetype from = title.size();
    for (;;) {
        const QStringView head = QStringView(title).left(from);
        if (head.endsWith(kReadOnlyMark))
            from -= kReadOnlyMark.size();
        else if (head.endsWith(kKeepTimeMark))
            from -= kKeepTimeMark.size();
        else
            break;
    }
    return title.mid(from);
}

int TFormEdit::AppendViewNumber(QString &title) const
{
    RList *views = m_file ? m_file->Pages() : nullptr;
    if (!views || views->Count <= 1)
        return 0;
    const int index = GetViewIndex();
    if (index < 0)
        return 0;
    title += QLatin1Char(':') + QString::number(index + 1);
    return 1;
}
