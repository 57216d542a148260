// How the workspace tree looks: icons of sections, files and folders, the
// files' tool tips, theme colours, the item painting and the close button
// over the Project header.
#include "base/text/RTextUtils.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "syntax/RTheme.h"
#include "widgets/REditPage.h"
#include "widgets/RToolButton.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "config/RConfig.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QHoverEvent>
#include <QPainter>

namespace {

const QString kLooksPrefix = QStringLiteral(":/Icons/resources/");

// Rows are indexed by section kind minus one. Column 0 holds the icon for an expanded section and
// column 1 the icon for a collapsed one.
const char *const kLooksSectionIcons[6][2] = {
    {"folder_open_16.png", "folder_16.png"},
    {"folder_favorite_open_16.png", "folder_favorite_16.png"},
    {"folder_recent_open_16.png", "folder_recent_16.png"},
    {"folder_bookmark_open_16.png", "folder_bookmark_16.png"},
    {"folder_project_open_16.png", "folder_project_16.png"},
    {"folder_recentproject_open_16.png", "folder_recentproject_16.png"},
};

} // namespace

// Device names are checked before extensions. An extension counts only if its dot lies after the
// last slash, so "dir.v2/readme" has none and gets empty_16.png, while "a/B.BT" lowercases to
// ".bt" and gets the template icon.
QString RTreeWorkspace::GetFileIconName(const QString &name)
{
    const int device = GetDeviceTypeFromName(name);
    if (device == RFile::DeviceProcess)
        return QStringLiteral("chip_16.png");
    if (device == RFile::DeviceLogicalDrive || device == RFile::DevicePhysicalDrive)
        return QStringLiteral("drive_16.png");
    const QString plain = REditPage::StripTitleDecorations(name);
    const int slash = plain.lastIndexOf(QLatin1Char('/'));
    const int dot = plain.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot > slash ? plain.mid(dot).toLower() : QString();
    if (ext == QLatin1String(".1sc"))
        return QStringLiteral("script_16.png");
    if (ext == QLatin1String(".bt"))
        return QStringLiteral("template_16.png");
    if (ext == QLatin1String(".syntaxorvo"))
        return QStringLiteral("syntax_16.png");
    if (ext == QLatin1String(".1pj"))
        return QStringLiteral("project_16.png");
    if (ext == QLatin1String(".1wk"))
        return QStringLiteral("workspace_16.png");
    return QStringLiteral("empty_16.png");
}

namespace {

QIcon LooksIcon(const QString &file)
{
    // One QIcon per file: building one per row would reload the PNG.
    static QHash<QString, QIcon> plain;
    auto it = plain.find(file);
    if (it == plain.end())
        it = plain.insert(file, QIcon(kLooksPrefix + file));
    return *it;
}

// Meant for folder items only. A plain folder gets the ordinary folder icon and any other folder
// kind gets the live one, each in an open or closed form chosen by the item's open flag.
QString LooksFolderIconName(const RProjectItem *q)
{
    if (q->type == PROJECT_ITEM_FOLDER)
        return q->open ? QStringLiteral("folder_open_16.png") : QStringLiteral("folder_16.png");
    return q->open ? QStringLiteral("folder_live_open_16.png")
                   : QStringLiteral("folder_live_16.png");
}

const RTheme *LooksTheme()
{
    return &RTheme::Current();
}

} // namespace

// ---- Icons

QIcon RTreeWorkspace::GetFavoriteIcon(const QString &iconFile, const QString &prefix)
{
    // The cache is keyed by icon file alone, so the prefix passed the first time for a file is the
    // one its icon keeps.
    static QHash<QString, QIcon> iconCache;
    auto it = iconCache.find(iconFile);
    if (it != iconCache.end())
        return *it;
    // The pixmap has 16 times the ratio device pixels per side but is painted in 16 logical
    // pixels; a ratio of 1.5 gives 24 by 24. The favourite mark is painted over the file icon.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int side = qRound(16 * ratio);
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        const QRect r(0, 0, 16, 16);
        QIcon(prefix + iconFile).paint(&p, r, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        QIcon(prefix + QStringLiteral("favorite_16.png"))
            .paint(&p, r, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    return *iconCache.insert(iconFile, QIcon(pixmap));
}

QIcon RTreeWorkspace::GetFileIcon(const QString &name, int itemType)
{
    const QString file = GetFileIconName(name);
    // Favourite rows get the icon with the favourite mark only when the config option is on; with
    // no config they get the plain icon.
    if (itemType == WORKSPACE_ITEM_FAVORITE && gConfig && gConfig->WorkspaceFavoriteIcons)
        return GetFavoriteIcon(file, kLooksPrefix);
    return LooksIcon(file);
}

void RTreeWorkspace::SetItemIconByName(QTreeWidgetItem *item, const QString &name)
{
    const RProjectItem *q = GetProjectItem(item);
    const QIcon icon = q && q->IsFolder() ? LooksIcon(LooksFolderIconName(q))
                                          : GetFileIcon(name, item->type());
    // Unchanged icons are left alone: each change costs a row lookup.
    if (item->icon(0).cacheKey() != icon.cacheKey())
        item->setIcon(0, icon);
}

void RTreeWorkspace::SetItemIcon(QTreeWidgetItem *item, int kind, const QString &name)
{
    // Kind 0 picks the icon the way SetItemIconByName does but always sets it. Kinds 1, 2 and 4
    // get fixed icons, and any other kind, 3 included, clears the icon.
    switch (kind) {
    case 0: {
        const RProjectItem *q = GetProjectItem(item);
        if (q && q->IsFolder())
            item->setIcon(0, LooksIcon(LooksFolderIconName(q)));
        else
            item->setIcon(0, GetFileIcon(name, item->type()));
        break;
    }
    case 1:
        item->setIcon(0, LooksIcon(QStringLiteral("script_16.png")));
        break;
    case 2:
        item->setIcon(0, LooksIcon(QStringLiteral("template_16.png")));
        break;
    case 4:
        item->setIcon(0, LooksIcon(QStringLiteral("syntax_16.png")));
        break;
    default:
        item->setIcon(0, QIcon());
        break;
    }
}

void RTreeWorkspace::UpdateSectionIcon(QTreeWidgetItem *item)
{
    const int kind = GetSectionKind(item);
    // Kinds below 1 keep their icon. For kind 2 with expanded[1] set, the row gets
    // folder_favorite_open_16.png.
    if (kind < 1)
        return;
    item->setIcon(0, LooksIcon(QString::fromLatin1(kLooksSectionIcons[kind - 1][expanded[kind - 1] ? 0 : 1])));
}

// ---- Tool tips

QString RTreeWorkspace::BuildToolTip(const QString &path, const QString &filter,
                                     const QString &subdirs)
{
    if (path.isEmpty())
        return QString();
    const QString open = QStringLiteral("<div style='white-space:pre'>");
    const QString close = QStringLiteral("</div>");
    // The path splits at its last slash: "/home/u/a.txt" shows "/home/u/" plain and "a.txt" in
    // bold, and a path with no slash is all bold. Both parts are escaped, and white-space:pre
    // keeps runs of spaces.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    QString out = open + path.left(slash + 1).toHtmlEscaped() + QStringLiteral("<b>") +
                  path.mid(slash + 1).toHtmlEscaped() + QStringLiteral("</b>") + close;
    if (!filter.isEmpty())
        out += open + QStringLiteral("Filter = ") + filter.toHtmlEscaped() + close;
    if (!subdirs.isEmpty())
        out += open + QStringLiteral("Include Subdirectories = ") + subdirs.toHtmlEscaped() +
               close;
    qint64 size = -1, time = 0;
    // A set hook that answers true supplies both size and time. Otherwise the size comes from
    // disk, and only for an existing, readable regular file; no time is known in that case.
    const bool page = PageFileInfoHook && PageFileInfoHook(path, &size, &time);
    if (!page) {
        const QFileInfo info(path);
        size = info.exists() && info.isFile() && info.isReadable() ? info.size() : -1;
        time = 0;
    }
    // Zero-byte files and unknown sizes add no size line.
    if (size > 0) {
        out += open + QStringLiteral("Size: ") + FormatWithThousands(size) +
               QStringLiteral(" bytes");
        const QString shortSize = FormatSize(size, true);
        if (!shortSize.isEmpty())
            out += QStringLiteral(" (") + shortSize + QLatin1Char(')');
        out += close;
    }
    // The modification time appears only when the hook answered.
    if (page && time > 0)
        out += open + QStringLiteral("Modified on Disk: ") + RFile::FormatFileTime(time) + close;
    return out;
}

QVariant RWorkspaceTreeWidgetItem::data(int column, int role) const
{
    // An open file's path column shows its title: one stored text, so a
    // retitle is one change of the row.
    if (column == 1 && type() == WORKSPACE_ITEM_OPEN_FILE &&
        (role == Qt::DisplayRole || role == Qt::EditRole))
        return QTreeWidgetItem::data(0, role);
    // A project file row takes its name from the project item for both columns and builds its icon
    // on each request. A renamed item therefore shows its new name without any change to the row's
    // stored text.
    if (projectItem && projectItem->type == PROJECT_ITEM_FILE &&
        type() == WORKSPACE_ITEM_PROJECT) {
        if (column <= 1 && (role == Qt::DisplayRole || role == Qt::EditRole))
            return projectItem->name;
        if (column == 0 && role == Qt::DecorationRole)
            return RTreeWorkspace::GetFileIcon(projectItem->name, WORKSPACE_ITEM_PROJECT);
    }
    if (role != Qt::ToolTipRole)
        return QTreeWidgetItem::data(column, role);
    // A header gets a tooltip only when its text starts with "Project" and a project is loaded;
    // the tooltip shows the project file's path.
    if (type() == WORKSPACE_ITEM_HEADER) {
        const auto *tree = qobject_cast<const RTreeWorkspace *>(treeWidget());
        const QString text = QTreeWidgetItem::data(0, Qt::DisplayRole).toString();
        if (tree && tree->GetProject() && text.startsWith(QLatin1String("Project")))
            return RTreeWorkspace::BuildToolTip(tree->GetProject()->fileName, QString(), QString());
        return QString();
    }
    // Live items describe their directory, filter and subdirectory flag, written as true or false.
    // Other folders get no tooltip.
    if (projectItem && projectItem->IsLive())
        return RTreeWorkspace::BuildToolTip(projectItem->dir, projectItem->filter,
                                            projectItem->subdirs ? QStringLiteral("true")
                                                                 : QStringLiteral("false"));
    if (projectItem && projectItem->IsFolder())
        return QString();
    // Every other row uses its column 0 text as the path. For project files that text is the
    // item's name, through the branch above.
    return RTreeWorkspace::BuildToolTip(data(0, Qt::DisplayRole).toString(), QString(), QString());
}

// ---- Colours and painting

void RTreeWorkspace::ApplyThemeColors()
{
    const RTheme *theme = LooksTheme();
    QPalette pal = theme->GetListPalette();
    // The same four roles are set in all three colour groups, so focus and enabled state leave
    // them unchanged. The delegate uses Light for the hover fill and Mid for the directory
    // column's text.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, theme->GetColor(75));
        pal.setColor(group, QPalette::Base, theme->GetColor(76));
        pal.setColor(group, QPalette::Light, theme->GetColor(119));
        pal.setColor(group, QPalette::Mid, theme->GetColor(120));
    }
    setPalette(pal);
    UpdateCloseButtonColor();
}

void RTreeWorkspace::UpdateCloseButtonColor()
{
    if (!m_closeButton || !m_closeButton->isVisible())
        return;
    // Only a visible button is recoloured. The colour switches when Header(5) is the current item
    // and the tree has focus.
    const bool current = Header(5) && currentItem() == Header(5) && hasFocus();
    QPalette pal = m_closeButton->palette();
    pal.setBrush(QPalette::Window, LooksTheme()->GetColor(current ? 87 : 119));
    m_closeButton->setPalette(pal);
    m_closeButton->update();
}

bool RTreeWorkspace::event(QEvent *e)
{
    // Hover positions are in the tree's coordinates, so they are mapped to the viewport, where
    // itemAt and visualItemRect work.
    if (m_closeButton && (e->type() == QEvent::HoverMove || e->type() == QEvent::HoverEnter)) {
        QTreeWidgetItem *h = Header(5);
        const QPoint at = viewport()->mapFrom(
            this, static_cast<QHoverEvent *>(e)->position().toPoint());
        if (h && project && itemAt(at) == h) {
            QRect row = visualItemRect(h);
            row.setLeft(0);
            row.setRight(viewport()->width() - 1);
            // The row is widened to the full viewport and the 16-pixel button ends at its right
            // edge. With a viewport 200 wide, right is 199 and the button spans x 184 to 199.
            m_closeButton->setGeometry(row.right() - 15, row.top(), 16, row.height());
            m_closeButton->show();
            UpdateCloseButtonColor();
            m_closeButton->raise();
        } else {
            m_closeButton->hide();
        }
    } else if (m_closeButton && e->type() == QEvent::HoverLeave) {
        m_closeButton->hide();
    }
    // Every event still goes on to the base class, hover events included.
    return RTreeWidget::event(e);
}

void RTreeWorkspaceFilesDelegate::drawDecoration(QPainter *painter,
                                                 const QStyleOptionViewItem &option,
                                                 const QRect &rect, const QPixmap &pixmap) const
{
    const auto *tree = qobject_cast<const RTreeWorkspace *>(parent());
    const bool dragging = tree && tree->IsDragging();
    // The hover fill covers the whole cell and is drawn before the icon, which stays on top. It is
    // skipped while dragging and on selected rows.
    if (!dragging && (option.state & QStyle::State_MouseOver) &&
        !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, option.palette.brush(
                                           option.state & QStyle::State_Active ? QPalette::Active
                                                                               : QPalette::Inactive,
                                           QPalette::Light));
    QItemDelegate::drawDecoration(painter, option, rect, pixmap);
}

void RTreeWorkspaceFilesDelegate::drawDisplay(QPainter *painter,
                                              const QStyleOptionViewItem &option,
                                              const QRect &rect, const QString &text) const
{
    const auto *tree = qobject_cast<const RTreeWorkspace *>(parent());
    if (!tree) {
        QItemDelegate::drawDisplay(painter, option, rect, text);
        return;
    }
    painter->save();
    QPalette::ColorGroup group = QPalette::Disabled;
    if (option.state & QStyle::State_Enabled)
        group = (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QModelIndex &index = option.index;
    // Top-level rows are headers. Their column 0 text is drawn from past the icon area to 3 pixels
    // short of the tree's width, clipped to this cell.
    const bool header = !index.parent().isValid();
    QRect textRect = rect;
    QString shown;
    if (header) {
        shown = index.siblingAtColumn(0).data(Qt::DisplayRole).toString();
        const int m = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree);
        textRect.setLeft(18 + 2 * m);
        textRect.setRight(tree->width() - 3);
        painter->setClipRect(textRect.intersected(option.rect));
    } else if (index.column() == 1) {
        painter->setClipRect(rect);
        const int slash = text.lastIndexOf(QLatin1Char('/'));
        shown = text.left(slash + 1);
        if (!selected)
            painter->setPen(option.palette.color(group, QPalette::Mid));
        painter->setFont(option.font);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(shown, Qt::ElideMiddle, textRect.width()));
        painter->restore();
        return;
    } else {
        painter->setClipRect(rect);
        // Other cells show only the name after the last slash, with a uuid split off when the name
        // carries one, and keep a 2-pixel right margin.
        shown = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
        if (RFile::IsNameWithUuid(shown))
            shown = RFile::SplitNameAndUuid(shown);
        textRect.setRight(textRect.right() - 2);
    }
    QFont font = option.font;
    // Without a config, both bold options count as on. Text ending in '*' is bold under
    // WorkspaceModifiedBold, and headers are bold under WorkspaceHeadersBold.
    const bool modifiedBold = gConfig ? gConfig->WorkspaceModifiedBold != 0 : true;
    const bool headersBold = gConfig ? gConfig->WorkspaceHeadersBold != 0 : true;
    if ((modifiedBold && text.endsWith(QLatin1Char('*'))) || (headersBold && header))
        font.setWeight(QFont::Bold);
    painter->setFont(font);
    const QFontMetrics fm(font);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      fm.elidedText(shown, Qt::ElideMiddle, textRect.width()));
    painter->restore();
}

QSize RTreeWorkspaceFilesDelegate::sizeHint(const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    // Rows get 4 pixels more height than the default hint.
    return QItemDelegate::sizeHint(option, index) + QSize(0, 4);
}

QWidget *RTreeWorkspaceFilesDelegate::createEditor(QWidget *parent,
                                                   const QStyleOptionViewItem &option,
                                                   const QModelIndex &index) const
{
    // Only column 0 is editable; other columns get no editor.
    if (index.column() != 0)
        return nullptr;
    return QItemDelegate::createEditor(parent, option, index);
}
