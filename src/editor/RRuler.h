#pragma once
// The strip above an editor view that marks the columns of a row: in hex
// mode one mark per byte cell of each area, in text mode one per character
// column. It shows the caret's column as an arrow and, without labels, the
// column under the mouse as a small "v" with a tool tip naming both.
#include <QFrame>

class REditOrvo;

class RRuler : public QFrame
{
    Q_OBJECT

public:
    explicit RRuler(QWidget *parent = nullptr);

    void SetBackgroundColor(int color);
    void SetTextColor(int color);
    void SetMarkerColor(int color);
    void SetLineColor(int color);
    void SetDecimal(int on);
    void SetShowLabels(int on);
    void SetShowArrows(int on);
    void SetEditor(REditOrvo *view);
    void SetRulerFont(const QFont &font);
    void UpdateHeight();
    // The column under a point of the ruler; -1 left of the first column
    // in text mode.
    int UpdateHoverColumn(const QPoint &position) const;
    // "Ruler: ..." for the hovered column, then "Current: ..." for the caret.
    QString RulerTipText() const;
    void ShowRulerTip(const QPoint &globalPos);

    int backgroundColor = -2;
    int textColor = -3;
    int markerColor = 0;
    int lineColor = -4;
    int decimal = 0;
    int showLabels = 1;
    int showArrows = 1;
    REditOrvo *editor = nullptr;
    int hoverColumn = -1;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Every label goes through here (tests read them back).
    virtual void DrawLabel(QPainter &p, int x, int baseline, const QString &text);

private:
    void PaintTextColumns(QPainter &p, const QRect &rect, int bottom, double x0);
    void PaintHexArea(QPainter &p, const QRect &rect, int bottom, double x0, int cellChars,
                      const double *cellX);
    void DrawArrow(QPainter &p, int x, int top);
    void DrawHoverMark(QPainter &p, int x, int top);
    int CaretColumn() const;
    template<class T>
    bool Store(T &field, T value)
    {
        if (field == value)
            return false;
        field = value;
        if (isVisible())
            update();
        return true;
    }
};
