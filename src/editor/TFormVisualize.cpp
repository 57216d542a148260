/*
 * Keeps one panel reachable through a file-level pointer and lays out a mini map with a vertical
 * edit scroll bar beside it. FollowPage asks the installed page hooks for a page's current view,
 * drops the five connections held for the previous view, and ties the new view's line, wrap,
 * scroll, line-index and destruction signals to the map and the panel; StopFollowing and the
 * destruction handler undo this. Both settings records, and the state read and written with the
 * configuration, come from the block in row 42, or from one static fallback block when that row
 * holds none.
 */
#include "editor/TFormVisualize.h"
#include "config/RFileInterface.h"
#include "config/RStateBlocks.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"
#include "editor/RScrollBarEdit.h"
#include "editor/TFormMiniMapOptions.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetState.h"
#include <QAction>
#include <QHBoxLayout>

namespace {

// Set by each constructor and cleared by the destructor only while it still points at that panel,
// so Get returns the newest panel.
TFormVisualize *gVisualize = nullptr;
// All three hooks are null until SetPageHooks runs, and every caller tests the hook it uses before
// calling it.
RVisualizePageHooks gPageHooks;

// Row 42 of the configuration holds the panel's two records.
RVisualizeStateBlock *VisualizeBlock()
{
    // When row 42 is missing or holds another type, the settings records and ReadState/WriteState
    // all share this one block for the rest of the run.
    static RVisualizeStateBlock fallback;
    auto *block = dynamic_cast<RVisualizeStateBlock *>(RStateBlocks::Get(42));
    return block ? block : &fallback;
}

} // namespace

TFormVisualize::TFormVisualize(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("FormVisualize"));
    resize(311, 246);
    ActionAllowDocking = new QAction(tr("&Allow Docking"), this);
    ActionAllowDocking->setObjectName(QStringLiteral("ActionAllowDocking"));
    ActionAllowDocking->setCheckable(true);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    MiniMap = new RMiniMap(this);
    MiniMap->setObjectName(QStringLiteral("MiniMap"));
    MiniMap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout->addWidget(MiniMap);
    ScrollBarRight = new RScrollBarEdit(Qt::Vertical, this);
    ScrollBarRight->setObjectName(QStringLiteral("ScrollBarRight"));
    ScrollBarRight->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    ScrollBarRight->setAutoFillBackground(true);
    horizontalLayout->addWidget(ScrollBarRight);
    // Connects the two on_ slots by the object names set above, so renaming the map or the action
    // quietly unhooks them.
    QMetaObject::connectSlotsByName(this);

    gVisualize = this;
    MiniMap->scrollBar = ScrollBarRight;
    ScrollBarRight->setEnabled(false);
    MiniMap->setContextMenuPolicy(Qt::CustomContextMenu);
}

TFormVisualize::~TFormVisualize()
{
    // Dropping the connections first keeps the lambdas, which capture this, from running on a
    // destroyed panel.
    Unfollow();
    if (gVisualize == this)
        gVisualize = nullptr;
}

TFormVisualize *TFormVisualize::Get()
{
    return gVisualize;
}

void TFormVisualize::SetPageHooks(const RVisualizePageHooks &hooks)
{
    gPageHooks = hooks;
}

RFileInterface *TFormVisualize::textSettings()
{
    return VisualizeBlock()->textSettings;
}

RFileInterface *TFormVisualize::hexSettings()
{
    return VisualizeBlock()->hexSettings;
}

void TFormVisualize::Unfollow()
{
    // Disconnecting a connection that was never made or is already gone returns false and changes
    // nothing, so Unfollow may run any number of times.
    disconnect(m_lineChanged);
    disconnect(m_wrapChanged);
    disconnect(m_scroll);
    disconnect(m_destroyed);
    disconnect(m_index);
    followed = nullptr;
}

void TFormVisualize::FollowPage(TFormEdit *page)
{
    REditOrvo *view = page && gPageHooks.currentView ? gPageHooks.currentView(page) : nullptr;
    // Returns early when the same live view is already followed, or when there is no view and the
    // map shows none; a null view while the map still has an editor, as after the followed view
    // was deleted, goes on and clears it.
    if (view == followed.data() && (view || !MiniMap->editor))
        return;
    // The old view is disconnected before the map takes the new one, so none of its signals reach
    // the map afterwards.
    Unfollow();
    MiniMap->SetEditor(view);
    if (view) {
        followed = view;
        m_lineChanged =
            connect(view, &REditOrvo::OnLineChanged, MiniMap, &RMiniMap::On_LineChanged);
        m_wrapChanged =
            connect(view, &REditOrvo::OnWrapWidthChanged, MiniMap, &RMiniMap::On_WrapWidthChanged);
        // Scrolling goes through the panel because both the scroll bar range and the map viewport
        // must follow it.
        m_scroll = connect(view, &REditOrvo::OnScroll, this, &TFormVisualize::On_EditorScroll);
        // The page frees its line index when it changes Edit As: the map
        // must not keep reading the old one.
        m_index = connect(view, &REditOrvo::OnLineIndexChanged, MiniMap,
                          [this, view] { MiniMap->SetLineIndex(view->lineIndex); });
        // A view closed without its page saying so must not stay drawn.
        m_destroyed = connect(view, &QObject::destroyed, this, [this] {
            Unfollow();
            MiniMap->SetEditor(nullptr);
            ScrollBarRight->SetEditor(nullptr);
            ScrollBarRight->setEnabled(false);
        });
    }
    // Also runs for a null view, which detaches and disables the bar.
    ScrollBarRight->SetEditor(view);
    ScrollBarRight->setEnabled(view != nullptr);
    ScrollBarRight->UpdateRange();
}

void TFormVisualize::StopFollowing(TFormEdit *page)
{
    REditOrvo *view = page && gPageHooks.currentView ? gPageHooks.currentView(page) : nullptr;
    // Only the page whose current view is the followed one detaches the panel; closing any other
    // page leaves it as it is.
    if (!view || view != followed.data())
        return;
    Unfollow();
    MiniMap->SetEditor(nullptr);
    ScrollBarRight->SetEditor(nullptr);
    ScrollBarRight->setEnabled(false);
}

void TFormVisualize::ApplySettings(int textMode, RLineIndex *index)
{
    MiniMap->ApplySettings(textMode ? textSettings() : hexSettings(), index);
    MiniMap->SetTextMode(textMode);
}

void TFormVisualize::UpdateColors()
{
    MiniMap->UpdateColors();
    QPalette palette = MiniMap->palette();
    palette.setColor(QPalette::All, QPalette::Base,
                     QColor::fromRgb(QRgb(RTheme::Current().GetColorValue(167))));
    MiniMap->setPalette(palette);
}

void TFormVisualize::InvalidateAll()
{
    MiniMap->InvalidateAll();
}

void TFormVisualize::InvalidateRange(qint64 from, qint64 to)
{
    MiniMap->InvalidateRange(from, to);
}

void TFormVisualize::On_EditorScroll()
{
    ScrollBarRight->UpdateRange();
    MiniMap->UpdateViewport();
}

void TFormVisualize::ReadState(FILE *stream, int version)
{
    VisualizeBlock()->Read(stream, version);
}

void TFormVisualize::WriteState(FILE *stream)
{
    VisualizeBlock()->Write(stream, RConfigVersion::kConfigVersion);
}

void TFormVisualize::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The panel's hex map always fills its width.
    RFileInterface *hex = hexSettings();
    // Only the hex record follows the width; the new bytes per row reach the map only while it
    // shows hex.
    hex->miniMapWidth = MiniMap->width();
    hex->UpdateMiniMapBytesPerRow();
    if (!MiniMap->textMode)
        MiniMap->SetBytesPerLine(hex->miniMapBytesPerRow);
}

void TFormVisualize::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

void TFormVisualize::on_MiniMap_customContextMenuRequested(const QPoint &pos)
{
    // sender() is null when the slot is called directly, and then no popup opens.
    auto *source = qobject_cast<QWidget *>(sender());
    TFormEdit *page = gPageHooks.currentPage ? gPageHooks.currentPage() : nullptr;
    if (!source || !page || !gPageHooks.ensureMiniMapOptions)
        return;
    TFormMiniMapOptions *options = gPageHooks.ensureMiniMapOptions(page);
    if (!options)
        return;
    const QPoint global = source->mapToGlobal(pos);
    // With no anchor, global becomes the popup's top-left; it opens as a panel popup without a
    // modal loop and edits the record of the mode the map shows now.
    options->ShowOptions(MiniMap->textMode ? textSettings() : hexSettings(), nullptr, &global, 1, 1,
                         MiniMap);
}

void TFormVisualize::on_ActionAllowDocking_triggered(bool checked)
{
    SetDockable(this, checked);
}
