#pragma once
// The Page Setup dialog and the print routines that work on it: the one
// shared printer, the page geometry from the printer's metrics and the
// margins, page counting and painting, and the print job.
#include "base/Types.h"

#include <QDialog>
#include <QFont>
#include <QRect>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class RFrame;
class TFormEdit;

// What the printer reports: logical DPI and the paper and its printable
// part in device pixels (inclusive rectangles).
struct RPrinterMetrics
{
    int dpiX = 72;
    int dpiY = 72;
    QRect fullPage;
    QRect paintable;
};

// Where a page's parts go, in device pixels (inclusive rectangles).
struct RPageGeometry
{
    QRect text;
    QRect header;
    QRect footer;
    int TextWidth() const { return text.right() - text.left() + 1; }
};

// What the print dialog answered (the seam's form of it).
struct RPrintChoice
{
    enum Range { All, Selection, Pages };
    int range = All;
    int fromPage = 0;
    int toPage = 0;
    int copies = 1;
    bool collate = true;
    // Non-empty: print into this PDF file.
    QString outputFile;
};

class TFormPageSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPageSetup(QWidget *parent = nullptr);
    ~TFormPageSetup() override;

    void LoadValues();
    // 1 stored, 0 a control was refused (message shown, focus on it).
    int StoreValues();
    static QString FormatMargin(int twips, int units);
    // -1 for a text that is no number.
    static int ParseMargin(const QString &text, int units);

    // ---- print state
    void ReadPrinterMetrics();
    RPageGeometry Geometry() const;
    static RPageGeometry ComputeGeometry(const RPrinterMetrics &metrics, const int margins[4]);
    void BeginPrint();
    void EndPrint();
    // The font of the printed rows: while printing, the printer font made
    // small enough for a hex row to fit the text area; else the printer font.
    QFont RowFont() const;
    void PaintHeader(QPainter *painter, const QRect &band, int pageIndex, int pages);
    void PaintFooter(QPainter *painter, const QRect &band, int pageIndex, int pages);

    int resultCode = 0;
    RPrinterMetrics metrics;
    int lineHeight = 0;
    int linesPerPage = 0;
    int cachedPage = -1;
    Rint64 cachedStartLine = 0;
    int cachedStartWrapRow = 0;
    std::optional<QFont> rowFont;
    QLineEdit *insertTarget = nullptr;

    // Test seams: printer metrics instead of the printer's, the page the
    // routines print instead of the current one, and the print dialog.
    static inline std::function<void(RPrinterMetrics &)> MetricsHook;
    static inline std::function<TFormEdit *()> PageHook;
    static inline std::function<bool(QPrinter *printer, RPrintChoice &choice, int minPage,
                                     int maxPage, bool selectionOffered)>
        PrintDialogHook;
    // Called after each printed page of a job (a test cancels there).
    static inline std::function<void(int pageIndex)> PagePrintedHook;
    // The Page Setup dialog's own run (the seam plays it instead of exec).
    static inline std::function<int(TFormPageSetup *dialog)> ExecHook;

    // Controls, by their object names.
    RFrame *Frame = nullptr;
    QPushButton *ButtonFont = nullptr;
    QSpinBox *SpinWidth = nullptr;
    QLineEdit *EditHeaderLeft = nullptr, *EditHeaderCenter = nullptr, *EditHeaderRight = nullptr;
    QLineEdit *EditFooterLeft = nullptr, *EditFooterCenter = nullptr, *EditFooterRight = nullptr;
    QCheckBox *CheckHeaderLine = nullptr, *CheckFooterLine = nullptr;
    QPushButton *ButtonInsert = nullptr;
    QMenu *MenuInsert = nullptr;
    QLineEdit *EditMarginTop = nullptr, *EditMarginLeft = nullptr, *EditMarginRight = nullptr,
              *EditMarginBottom = nullptr;
    QRadioButton *RadioInches = nullptr, *RadioCm = nullptr;
    QPushButton *ButtonOk = nullptr, *ButtonCancel = nullptr, *ButtonPrinterSetup = nullptr,
                *ButtonHelp = nullptr, *ButtonPrintPreview = nullptr, *ButtonPrint = nullptr;

public slots:
    void on_ButtonFont_clicked();
    void on_RadioInches_clicked();
    void on_RadioCm_clicked();
    void on_ButtonOk_clicked();
    void on_ButtonCancel_clicked();
    void on_ButtonPrint_clicked();
    void on_ButtonPrintPreview_clicked();
    void on_ButtonPrinterSetup_clicked();
    void on_ButtonHelp_clicked();
    void On_MenuInsert_triggered(QAction *action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildControls();
    void ConvertUnits(int units);
    void Accept(int code);
};

// The shared printer, created on first use.
QPrinter *GetPrinter();
void EnsurePrinter();
// The one Page Setup object (created on first use, then the printer).
TFormPageSetup *EnsurePageSetup();
// The page the print routines work on: the current page.
TFormEdit *CurrentPrintPage();
// Pages of [start, start + size) (-1: the whole document) on the current
// page; paints page pageIndex unless countOnly. -1 when the rows cannot be
// counted or no row fits on a page.
int PrintPage(TFormPageSetup *setup, QPainter *painter, int pageIndex, Rint64 start, Rint64 size,
              bool countOnly);
void PrintDocument(TFormPageSetup *setup);
// The File menu's commands.
void ShowPageSetup();
void ShowPrintPreview();
