#pragma once
// A splitter whose handles report double clicks, and the thin bar beside a
// splitter's handle in the editor container that moves that handle when
// dragged and shows a collapsed pane again.
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

class QRubberBand;

class RSplitterHandle : public QSplitterHandle
{
    Q_OBJECT

public:
    RSplitterHandle(Qt::Orientation orientation, QSplitter *parent);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

class RSplitter : public QSplitter
{
    Q_OBJECT

public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle *createHandle() override;
};

class RSplitterButton : public QWidget
{
    Q_OBJECT

public:
    explicit RSplitterButton(QWidget *parent = nullptr);

    void SetSplitter(QWidget *pane, QSplitter *splitter, QSplitterHandle *handle);
    void UpdateHeight();
    // The splitter's parent, or its grandparent when the splitter sits in
    // another splitter: the widget drag positions are measured in.
    QWidget *DragContainer() const;

    // Owned by the page; they may go first.
    QPointer<QWidget> pane;
    QPointer<QSplitter> splitter;
    QPointer<QSplitterHandle> handle;
    QRubberBand *rubberBand = nullptr;
    int dragMin = 0;
    int dragMax = 0;
    int topLine = 0;
    int bottomLine = 0;

signals:
    void updateSplitter();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int DragY(const QMouseEvent *event) const;
    void MoveHandle(int y);
};
