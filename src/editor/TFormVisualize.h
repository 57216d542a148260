#pragma once
// The dockable panel with one large mini map of the view the user works in:
// it follows the current view of the current page, and keeps its own
// mini-map settings for text and hex views, stored with the configuration.
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <cstdio>

class QAction;
class QHBoxLayout;
class REditOrvo;
class RFileInterface;
class RLineIndex;
class RMiniMap;
class RScrollBarEdit;
class RVisualizeStateBlock;
class TFormEdit;
class TFormMiniMapOptions;

// What the panel asks of the pages; the document pages install it.
struct RVisualizePageHooks
{
    REditOrvo *(*currentView)(TFormEdit *page) = nullptr;
    TFormEdit *(*currentPage)() = nullptr;
    // The page's options popup, made when it has none.
    TFormMiniMapOptions *(*ensureMiniMapOptions)(TFormEdit *page) = nullptr;
};

class TFormVisualize : public QWidget
{
    Q_OBJECT

public:
    explicit TFormVisualize(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormVisualize() override;

    // The program's panel; null while none exists.
    static TFormVisualize *Get();
    static void SetPageHooks(const RVisualizePageHooks &hooks);

    void FollowPage(TFormEdit *page);
    void StopFollowing(TFormEdit *page);
    void ApplySettings(int textMode, RLineIndex *index);
    void UpdateColors();
    void InvalidateAll();
    void InvalidateRange(qint64 from, qint64 to);

    // The two records of the configuration (text, then hex); from version
    // 12003 on.
    static void ReadState(FILE *stream, int version);
    static void WriteState(FILE *stream);
    static RFileInterface *textSettings();
    static RFileInterface *hexSettings();

    QAction *ActionAllowDocking;
    QHBoxLayout *horizontalLayout;
    RMiniMap *MiniMap;
    RScrollBarEdit *ScrollBarRight;

    QPointer<REditOrvo> followed;

public slots:
    void on_MiniMap_customContextMenuRequested(const QPoint &pos);
    void on_ActionAllowDocking_triggered(bool checked);
    void On_EditorScroll();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Unfollow();

    QMetaObject::Connection m_lineChanged, m_wrapChanged, m_scroll, m_destroyed, m_index;
};
