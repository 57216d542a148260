#pragma once
// The character chart: one page of 256 codes of a character set as a grid
// of 16 x 16 cells with a label before each row; hovering shows a large
// tool tip, clicking selects a cell. RCharSetViewerArea adds the vertical
// scroll bar and the page bar.
#include <QFont>
#include <QPoint>
#include <QWidget>

#include <cstdio>

class QLineEdit;
class QMenu;
class QScrollBar;
class QVBoxLayout;
class RCharSet;

class RCharSetViewer : public QWidget
{
    Q_OBJECT

public:
    explicit RCharSetViewer(QWidget *parent = nullptr);

    void SetCharSet(RCharSet *set);
    RCharSet *GetCharSet() const { return m_set; }
    void SetFont(const QFont &font);
    QFont GetFont() const { return m_ownFont; }
    static void SetSharedFont(const QFont &font);
    static void SetSharedFontUsed(int used);
    static bool IsSharedFontUsed();
    static QFont SharedFont();
    void SelectCode(int code);
    void SetPage(int page);
    void SetScroll(int pixels);
    void SetSelectedCell(int cell) { m_selectedCell = cell; }
    void SetSelectedChar(int code) { m_selectedChar = code; }
    int GetPage() const { return m_page; }
    int GetScroll() const { return m_scroll; }
    int GetMaxScroll() const { return m_maxScroll; }
    int GetMaxPage() const { return m_maxPage; }
    int GetPageStep() const { return m_pageStep; }
    int GetSelectedCell() const { return m_selectedCell; }
    int GetSelectedChar() const { return m_selectedChar; }
    // The geometry of the last layout.
    QRect CellRect(int cell) const;
    void UpdateLayout();
    void UpdateHover(const QPoint &position);
    // The text of a code on this page and its code point (-1 for none).
    QString GetCharText(int code, int *value) const;
    // The tool tip of a cell ("(unprintable)" and the codes).
    QString ToolTipText(int cell) const;
    bool IsUnicodeSet() const;
    bool IsSingleByteSet() const;

    static void ReadState(FILE *stream, int version);
    static void WriteState(FILE *stream);

signals:
    void Resize();
    void CharClicked(int code);

public slots:
    void On_ActionChangeFont_triggered();
    void On_ActionResetFont_triggered();

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QFont FontInUse() const;

    RCharSet *m_set = nullptr;
    int m_cellWidth = 16, m_cellHeight = 16;
    int m_page = 0, m_scroll = 0, m_maxScroll = 0, m_maxPage = 0, m_widgetHeight = 0;
    int m_labelX = 0, m_firstCellX = 0, m_rightX = 0, m_top = 1, m_gridBottom = 257;
    int m_pageStep = 16;
    int m_selectedCell = -1, m_hoverCell = -1, m_selectedChar = -1;
    QFont m_ownFont;
    QPoint m_lastMouse{-1, -1};
    QMenu *m_menu = nullptr;
};

class RCharSetViewerArea : public QWidget
{
    Q_OBJECT

public:
    explicit RCharSetViewerArea(QWidget *parent = nullptr);

    void UpdateScrollBars();
    void SetCharSet(RCharSet *set) { Viewer->SetCharSet(set); }
    RCharSet *GetCharSet() const { return Viewer->GetCharSet(); }
    int GetViewerValue() const { return Viewer->GetSelectedCell(); }
    void SetViewerValue(int cell) { Viewer->SetSelectedCell(cell); }
    int GetSelectedChar() const { return Viewer->GetSelectedChar(); }
    void SetSelectedChar(int code) { Viewer->SetSelectedChar(code); }
    // The bars follow at once.
    void SelectCode(int code);
    int GetPage() const { return Viewer->GetPage(); }
    void SetPage(int page);
    QFont GetFont() const { return Viewer->GetFont(); }
    void SetFont(const QFont &font) { Viewer->SetFont(font); }
    static bool IsSharedFontUsed() { return RCharSetViewer::IsSharedFontUsed(); }
    static void SetSharedFontUsed(int used) { RCharSetViewer::SetSharedFontUsed(used); }

    QVBoxLayout *verticalLayout;
    RCharSetViewer *Viewer;
    QScrollBar *ScrollBarRight;
    QWidget *FrameBottom;
    QScrollBar *ScrollBarBottom;
    QLineEdit *EditPosition;

signals:
    void CharClicked(int code);

public slots:
    void on_ScrollBarRight_valueChanged(int value);
    void on_ScrollBarBottom_valueChanged(int value);
    void on_Viewer_Resize();
};
