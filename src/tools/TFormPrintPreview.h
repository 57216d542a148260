#pragma once
// The Print Preview dialog: the printed pages one at a time, exactly as
// the print job paints them, at three zoom levels.
#include <QDialog>
#include <QRect>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPainter;
class QPixmap;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QToolButton;
class RPaintBox;

class TFormPrintPreview : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPrintPreview(QWidget *parent = nullptr);
    ~TFormPrintPreview() override;

    // Page 1 at zoom level 0; -1 when the pages cannot be counted.
    int PreparePages();
    void ReadPrinterMetrics();
    void RenderPage();
    void UpdateControls();
    // The page and zoom symbols in the buttons' text colour.
    void UpdateToolIcons();
    void SetPage(int index, bool force);
    // anchor: a point in PaintBox coordinates, or null.
    void SetZoom(int level, const QPoint *anchor);
    // The page fitted into a rectangle, shrunk by 10 pixels on every side.
    static QRect FitPage(const QRect &target, int pageRight, int pageBottom);
    static void PaintPage(QPainter *painter, const QPixmap *pixmap, const QRect &target,
                          int pageRight, int pageBottom);

    int resultCode = 0;
    int page = 0;
    int pageCount = 1;
    int zoomLevel = 0;
    std::unique_ptr<QPixmap> pagePixmap;
    int dpiX = 72, dpiY = 72;
    QRect fullPage;

    // The dialog's own run (the seam plays it instead of exec).
    static inline std::function<int(TFormPrintPreview *dialog)> ExecHook;

    QWidget *FrameTop = nullptr;
    QPushButton *ButtonPrint = nullptr, *ButtonCancel = nullptr, *ButtonPageSetup = nullptr,
                *ButtonHelp = nullptr;
    QToolButton *ButtonFirstPage = nullptr, *ButtonPrevPage = nullptr, *ButtonNextPage = nullptr,
                *ButtonLastPage = nullptr, *ButtonZoomIn = nullptr, *ButtonZoomOut = nullptr;
    QLineEdit *EditPage = nullptr;
    QLabel *LabelPage = nullptr, *LabelPageCount = nullptr;
    QScrollArea *ScrollBox = nullptr;
    RPaintBox *PaintBox = nullptr;
    QScrollBar *ScrollBarPage = nullptr;

public slots:
    void on_ButtonPrint_clicked();
    void on_ButtonCancel_clicked();
    void on_ButtonPageSetup_clicked();
    void on_ButtonFirstPage_clicked();
    void on_ButtonPrevPage_clicked();
    void on_ButtonNextPage_clicked();
    void on_ButtonLastPage_clicked();
    void on_ButtonZoomIn_clicked();
    void on_ButtonZoomOut_clicked();
    void on_ButtonHelp_clicked();
    void on_ScrollBarPage_valueChanged(int value);
    void on_EditPage_textEdited(const QString &text);
    void on_PaintBox_paint(QWidget *box, QPainter *painter);
    void On_finished(int result);

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool relayout = false;
};

// The one preview, created on first use.
TFormPrintPreview *PrintPreviewDialog();
