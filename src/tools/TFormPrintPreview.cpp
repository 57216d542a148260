/*
 * Shows one printed page at a time, scaled, with page navigation and three zoom levels. Print and
 * page setup buttons close the dialog and leave a resultCode for the caller. Each page is painted
 * into pagePixmap at the printer's full-page size by the same PrintPage the print job uses, and
 * PaintBox draws that pixmap fitted and framed. ShowPrintPreview drives it: PreparePages renders
 * page 0 and learns the page count, exec runs the dialog, and resultCode 1 or 3 selects printing
 * or page setup. The pixmap is freed when the dialog finishes.
 */
#include "tools/TFormPrintPreview.h"

#include "base/files/RSystemUtils.h"
#include "ui/RWidgetText.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "tools/TFormPageSetup.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

// One preview is reused across calls. QPointer becomes null if the dialog is destroyed.
QPointer<TFormPrintPreview> gPrintPreview;

// Navigation and zoom symbols drawn for 16 × 16 buttons, in the ink of the
// buttons' text so that they read on the light and the dark themes alike.
QIcon PreviewIcon(const char *resource, int kind, const QColor &ink)
{
    const QString path = QStringLiteral(":/Icons/resources/") + QString::fromLatin1(resource);
    // A resource image, if present, is used as it is. Otherwise the symbol is drawn in the given
    // ink: kinds 0 to 3 are arrows, and other kinds are a lens.
    QPixmap stored(path);
    if (!stored.isNull())
        return QIcon(stored);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Each triangle is 5 pixels wide and runs from y 3 to 13. A left triangle's point is at x, and
    // a right triangle's point is at x + 5.
    auto triangle = [&](double x, bool left) {
        QPainterPath t;
        if (left) {
            t.moveTo(x + 5, 3);
            t.lineTo(x, 8);
            t.lineTo(x + 5, 13);
        } else {
            t.moveTo(x, 3);
            t.lineTo(x + 5, 8);
            t.lineTo(x, 13);
        }
        t.closeSubpath();
        p.drawPath(t);
    };
    switch (kind) {
    case 0: // first
        p.drawRect(3, 3, 2, 10);
        triangle(6, true);
        break;
    case 1: // previous
        triangle(5, true);
        break;
    case 2: // next
        triangle(6, false);
        break;
    case 3: // last
        triangle(5, false);
        p.drawRect(11, 3, 2, 10);
        break;
    default: { // zoom in (4) and out (5)
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.5));
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
        p.drawLine(QPointF(4, 6), QPointF(8, 6));
        // Only kind 4 gets the vertical stroke, which turns the minus into a plus.
        if (kind == 4)
            p.drawLine(QPointF(6, 4), QPointF(6, 8));
        break;
    }
    }
    return QIcon(pixmap);
}

QCursor PreviewZoomCursor(bool zoomIn)
{
    const QString path = zoomIn ? QStringLiteral(":/Icons/resources/cursor_zoom_in.png")
                                : QStringLiteral(":/Icons/resources/cursor_zoom_out.png");
    // The hot spot is the centre of the lens.
    return QCursor(QPixmap(path), 9, 9);
}

QToolButton *PreviewToolButton(QWidget *parent, const char *name, const char *tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(QString::fromLatin1(tip));
    b->setAutoRaise(true);
    return b;
}

QPushButton *PreviewButton(QWidget *parent, const char *name, const char *text)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

void TFormPrintPreview::UpdateToolIcons()
{
    // Each button is paired with its resource and its drawn kind. Null buttons are skipped.
    const struct
    {
        QToolButton *button;
        const char *resource;
        int kind;
    } symbols[] = {{ButtonFirstPage, "page_first_16.png", 0}, {ButtonPrevPage, "page_prev_16.png", 1},
                   {ButtonNextPage, "page_next_16.png", 2},   {ButtonLastPage, "page_last_16.png", 3},
                   {ButtonZoomIn, "page_zoomin_16.png", 4},   {ButtonZoomOut, "page_zoomout_16.png", 5}};
    // The buttons take the dialog's palette, which is the one already
    // changed when a new palette is announced.
    const QColor ink = palette().color(QPalette::Active, QPalette::ButtonText);
    for (const auto &symbol : symbols)
        if (symbol.button)
            symbol.button->setIcon(PreviewIcon(symbol.resource, symbol.kind, ink));
}

void TFormPrintPreview::changeEvent(QEvent *event)
{
    // The base handler runs first, so the palette is already current when the icons are redrawn.
    QDialog::changeEvent(event);
    // A theme switched while the dialog lives recolours its symbols.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        UpdateToolIcons();
}

TFormPrintPreview::TFormPrintPreview(QWidget *parent) : QDialog(parent)
{
    // The icon resources are registered before UpdateToolIcons and the cursors look them up.
    Q_INIT_RESOURCE(tools_icons);
    setObjectName(QStringLiteral("FormPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    resize(656, 516);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    FrameTop = new QWidget(this);
    FrameTop->setObjectName(QStringLiteral("FrameTop"));
    auto *tools = new QHBoxLayout(FrameTop);
    tools->setContentsMargins(4, 4, 4, 4);
    tools->setSpacing(3);
    ButtonPrint = PreviewButton(FrameTop, "ButtonPrint", "P&rint...");
    ButtonPrint->setDefault(true);
    ButtonCancel = PreviewButton(FrameTop, "ButtonCancel", "&Close");
    ButtonPageSetup = PreviewButton(FrameTop, "ButtonPageSetup", "Pa&ge Setup...");
    LabelPage = new QLabel(QStringLiteral("Page:"), FrameTop);
    LabelPage->setObjectName(QStringLiteral("LabelPage"));
    ButtonFirstPage =
        PreviewToolButton(FrameTop, "ButtonFirstPage", "First Page");
    ButtonPrevPage =
        PreviewToolButton(FrameTop, "ButtonPrevPage", "Previous Page");
    EditPage = new QLineEdit(FrameTop);
    EditPage->setObjectName(QStringLiteral("EditPage"));
    EditPage->setMaximumWidth(30);
    EditPage->setAlignment(Qt::AlignCenter);
    ButtonNextPage =
        PreviewToolButton(FrameTop, "ButtonNextPage", "Next Page");
    ButtonLastPage =
        PreviewToolButton(FrameTop, "ButtonLastPage", "Last Page");
    LabelPageCount = new QLabel(QStringLiteral("of"), FrameTop);
    LabelPageCount->setObjectName(QStringLiteral("LabelPageCount"));
    ButtonZoomIn = PreviewToolButton(FrameTop, "ButtonZoomIn", "Zoom In");
    ButtonZoomOut =
        PreviewToolButton(FrameTop, "ButtonZoomOut", "Zoom Out");
    ButtonHelp = PreviewButton(FrameTop, "ButtonHelp", "&Help");
    tools->addWidget(ButtonPrint);
    tools->addWidget(ButtonCancel);
    tools->addWidget(ButtonPageSetup);
    tools->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *>{LabelPage, ButtonFirstPage, ButtonPrevPage,
                                                       EditPage, ButtonNextPage, ButtonLastPage,
                                                       LabelPageCount})
        tools->addWidget(w);
    tools->addStretch(1);
    tools->addWidget(ButtonZoomIn);
    tools->addWidget(ButtonZoomOut);
    tools->addStretch(1);
    tools->addWidget(ButtonHelp);
    column->addWidget(FrameTop);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("LineHorizontal"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setMaximumHeight(2);
    QPalette lp = line->palette();
    lp.setColor(QPalette::Active, QPalette::WindowText, QColor(0xBC, 0xBC, 0xBC));
    lp.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0xBC, 0xBC, 0xBC));
    lp.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x76, 0x74, 0x6C));
    line->setPalette(lp);
    column->addWidget(line);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::StyledPanel);
    ScrollBox->setFrameShadow(QFrame::Raised);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // PaintBox has no parent here. setWidget below places it inside the scroll area.
    PaintBox = new RPaintBox;
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    PaintBox->setFrameShape(QFrame::StyledPanel);
    PaintBox->setFrameShadow(QFrame::Raised);
    PaintBox->setGeometry(0, 0, 634, 484);
    ScrollBox->setWidget(PaintBox);
    // The scroll area does not resize PaintBox. SetZoom and resizeEvent set its size themselves.
    ScrollBox->setWidgetResizable(false);
    // A press on the page reaches the dialog, which zooms; the scroll bars
    // of a zoomed page stay usable.
    ScrollBox->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    // This bar steps through pages, not pixels. SetZoom hides it while a page is zoomed.
    ScrollBarPage = new QScrollBar(Qt::Vertical, this);
    ScrollBarPage->setObjectName(QStringLiteral("ScrollBarPage"));
    row->addWidget(ScrollBox, 1);
    row->addWidget(ScrollBarPage);
    column->addLayout(row, 1);

    UpdateToolIcons();

    auto *help = AddHelpAction(this, QStringLiteral("Help"));
    ClearWindowIcon(this);

    connect(help, &QAction::triggered, this, &TFormPrintPreview::on_ButtonHelp_clicked);
    connect(ButtonPrint, &QPushButton::clicked, this, &TFormPrintPreview::on_ButtonPrint_clicked);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormPrintPreview::on_ButtonCancel_clicked);
    connect(ButtonPageSetup, &QPushButton::clicked, this,
            &TFormPrintPreview::on_ButtonPageSetup_clicked);
    connect(ButtonHelp, &QPushButton::clicked, this, &TFormPrintPreview::on_ButtonHelp_clicked);
    connect(ButtonFirstPage, &QToolButton::clicked, this,
            &TFormPrintPreview::on_ButtonFirstPage_clicked);
    connect(ButtonPrevPage, &QToolButton::clicked, this,
            &TFormPrintPreview::on_ButtonPrevPage_clicked);
    connect(ButtonNextPage, &QToolButton::clicked, this,
            &TFormPrintPreview::on_ButtonNextPage_clicked);
    connect(ButtonLastPage, &QToolButton::clicked, this,
            &TFormPrintPreview::on_ButtonLastPage_clicked);
    connect(ButtonZoomIn, &QToolButton::clicked, this, &TFormPrintPreview::on_ButtonZoomIn_clicked);
    connect(ButtonZoomOut, &QToolButton::clicked, this,
            &TFormPrintPreview::on_ButtonZoomOut_clicked);
    connect(ScrollBarPage, &QScrollBar::valueChanged, this,
            &TFormPrintPreview::on_ScrollBarPage_valueChanged);
    connect(EditPage, &QLineEdit::textEdited, this, &TFormPrintPreview::on_EditPage_textEdited);
    connect(PaintBox, &RPaintBox::paint, this, &TFormPrintPreview::on_PaintBox_paint);
    // When the dialog finishes, the page image is freed.
    connect(this, &QDialog::finished, this, &TFormPrintPreview::On_finished);
}

TFormPrintPreview::~TFormPrintPreview() = default;

void TFormPrintPreview::ReadPrinterMetrics()
{
    // The preview keeps its own copy of the page size and resolution, read from the current
    // printer.
    TFormPageSetup *setup = EnsurePageSetup();
    setup->ReadPrinterMetrics();
    dpiX = setup->metrics.dpiX;
    dpiY = setup->metrics.dpiY;
    fullPage = setup->metrics.fullPage;
}

int TFormPrintPreview::PreparePages()
{
    // A count of 1 lets page 0 render. RenderPage then replaces it with the real count, or with
    // -1, which stops the preview from showing.
    page = 0;
    pageCount = 1;
    ReadPrinterMetrics();
    RenderPage();
    if (pageCount < 0)
        return -1;
    UpdateControls();
    // Each preview starts at the fitted zoom.
    SetZoom(0, nullptr);
    return 0;
}

void TFormPrintPreview::RenderPage()
{
    // The pixmap is sized once, from the sheet at that moment. On_finished drops it, so a later
    // showing builds one for the printer then current.
    if (!pagePixmap)
        pagePixmap = std::make_unique<QPixmap>(std::max(1, fullPage.width()),
                                               std::max(1, fullPage.height()));
    QPainter painter(pagePixmap.get());
    // The sheet is cleared to white because PrintPage draws only text and lines.
    painter.fillRect(fullPage, Qt::white);
    TFormPageSetup *setup = EnsurePageSetup();
    setup->BeginPrint();
    pageCount = PrintPage(setup, &painter, page, -1, -1, false);
    setup->EndPrint();
    if (pageCount >= 0)
        PaintBox->update();
}

void TFormPrintPreview::UpdateControls()
{
    // Next and Last need a later page, and First and Prev need an earlier one. Zoom runs from
    // level 0 to level 2.
    ButtonNextPage->setEnabled(page < pageCount - 1);
    ButtonLastPage->setEnabled(page < pageCount - 1);
    ButtonPrevPage->setEnabled(page > 0);
    ButtonFirstPage->setEnabled(page > 0);
    ButtonZoomIn->setEnabled(zoomLevel < 2);
    ButtonZoomOut->setEnabled(zoomLevel > 0);
    EditPage->setText(QString::number(page + 1));
    LabelPageCount->setText(QStringLiteral("of %1").arg(pageCount));
    // The blocker stops setValue from emitting valueChanged, which would call SetPage from within
    // itself.
    const QSignalBlocker block(ScrollBarPage);
    ScrollBarPage->setMaximum(std::max(0, pageCount - 1));
    ScrollBarPage->setValue(page);
    ScrollBarPage->setPageStep(1);
    ScrollBarPage->setSingleStep(1);
}

void TFormPrintPreview::SetPage(int index, bool force)
{
    // Example: with 5 pages, index 9 becomes 4. With a count of 0, index -1 becomes 0.
    if (index >= pageCount)
        index = pageCount - 1;
    if (index < 0)
        index = 0;
    if (index != page || force) {
        page = index;
        RenderPage();
        UpdateControls();
    }
}

void TFormPrintPreview::on_ButtonFirstPage_clicked()
{
    SetPage(0, false);
}

void TFormPrintPreview::on_ButtonLastPage_clicked()
{
    SetPage(std::max(0, pageCount - 1), false);
}

void TFormPrintPreview::on_ButtonNextPage_clicked()
{
    SetPage(page < 0 ? 0 : page + 1, false);
    // At the last page Next becomes disabled, so focus moves to Prev.
    if (page == pageCount - 1)
        ButtonPrevPage->setFocus();
}

void TFormPrintPreview::on_ButtonPrevPage_clicked()
{
    SetPage(std::max(0, page - 1), false);
    if (page == 0)
        ButtonNextPage->setFocus();
}

void TFormPrintPreview::on_ScrollBarPage_valueChanged(int value)
{
    SetPage(value, false);
}

void TFormPrintPreview::on_EditPage_textEdited(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok, 10);
    // Partial or out-of-range text leaves the page as it is. A valid number renders the page even
    // if it is already shown.
    if (!ok || n < 1 || n > pageCount)
        return;
    page = int(n - 1);
    RenderPage();
    UpdateControls();
}

void TFormPrintPreview::wheelEvent(QWheelEvent *event)
{
    const int d = event->angleDelta().y();
    event->accept();
    if (d == 0)
        return;
    // Scrolling down moves forward. Example: d = -240 moves 2 pages forward, d = 120 moves 1 back,
    // and d = -30 still moves 1 forward.
    const int step = (d <= -120 || d >= 120) ? d / -120 : (d < 0 ? 1 : -1);
    int next = page + step;
    next = std::clamp(next, 0, std::max(0, pageCount - 1));
    if (next != page)
        SetPage(next, false);
}

QRect TFormPrintPreview::FitPage(const QRect &target, int pageRight, int pageBottom)
{
    // Fits the page's shape into target, centred, and then shrinks it by 10 pixels on each side.
    // Example: target 600 × 400 and aspect 0.75 give a drawn width of 300 from x 150; after the
    // inset the rectangle is (160,10)–(440,390).
    const double aspect = double(pageRight) / pageBottom;
    const int w = target.right() - target.left();
    const int h = target.bottom() - target.top();
    QRect r;
    if (h > 0 && aspect > double(w) / h) {
        const int drawn = RoundToInt(w / aspect);
        const int top = target.top() + (h - drawn) / 2;
        r = QRect(QPoint(target.left(), top), QPoint(target.right(), top + drawn));
    } else {
        const int drawn = RoundToInt(aspect * h);
        const int left = target.left() + (w - drawn) / 2;
        r = QRect(QPoint(left, target.top()), QPoint(left + drawn, target.bottom()));
    }
    return r.adjusted(10, 10, -10, -10);
}

void TFormPrintPreview::SetZoom(int level, const QPoint *anchor)
{
    // The cursor shows zoom-in until the last level, and the toolbar keeps a normal arrow.
    setCursor(PreviewZoomCursor(level < 2));
    FrameTop->setCursor(Qt::ArrowCursor);
    zoomLevel = level;
    // While relayout is set, painting is skipped, because PaintBox changes size during this call.
    relayout = true;
    const QSize viewport(ScrollBox->width() - 2, ScrollBox->height() - 2);
    double rx = 0, ry = 0;
    QPoint anchorView;
    const int pageRight = fullPage.right(), pageBottom = fullPage.bottom();
    const bool anchored = anchor && pageRight > 0 && pageBottom > 0;
    if (anchored) {
        const QRect fit = FitPage(PaintBox->rect(), pageRight, pageBottom);
        // The clicked point is saved as a fraction of the fitted page, with its offset in the
        // visible view. After resizing, the scroll bars are set so the same spot of the page stays
        // under the cursor.
        rx = std::clamp(double(anchor->x() - fit.left()) / std::max(1, fit.width() - 1), 0.0, 1.0);
        ry = std::clamp(double(anchor->y() - fit.top()) / std::max(1, fit.height() - 1), 0.0, 1.0);
        anchorView = *anchor - QPoint(ScrollBox->horizontalScrollBar()->value(),
                                      ScrollBox->verticalScrollBar()->value());
    }
    if (level > 0 && dpiY > 0 && pageBottom > 0) {
        // Level 2 shows the page at 150 dpi, and level 1 uses the average of that scale and the
        // fit-to-height scale. Example: dpiY 96 gives 1.5625; with a box 500 high and pageBottom
        // 1056, level 1 is about (1.5625 + 0.473) / 2 ≈ 1.02.
        const double scale = level == 2 ? 150.0 / dpiY
                                        : (150.0 / dpiY + double(ScrollBox->height()) / pageBottom) / 2;
        ScrollBarPage->hide();
        ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        PaintBox->resize(int(pageRight * scale), int(pageBottom * scale));
    } else {
        ScrollBarPage->show();
        ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        PaintBox->resize(viewport);
    }
    if (anchored) {
        const QRect fit = FitPage(PaintBox->rect(), pageRight, pageBottom);
        ScrollBox->horizontalScrollBar()->setValue(int(rx * (fit.width() - 1)) + fit.left() -
                                                   anchorView.x());
        ScrollBox->verticalScrollBar()->setValue(int(ry * (fit.height() - 1)) + fit.top() -
                                                 anchorView.y());
    }
    // Pending events run so the new size and scroll bars take effect before painting resumes.
    QApplication::processEvents();
    relayout = false;
    PaintBox->update();
}

void TFormPrintPreview::on_ButtonZoomIn_clicked()
{
    // The page is rendered again even when the zoom is already at its limit.
    if (zoomLevel <= 1)
        SetZoom(zoomLevel + 1, nullptr);
    RenderPage();
    UpdateControls();
}

void TFormPrintPreview::on_ButtonZoomOut_clicked()
{
    if (zoomLevel > 0)
        SetZoom(zoomLevel - 1, nullptr);
    RenderPage();
    UpdateControls();
}

void TFormPrintPreview::mousePressEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    const QPoint inBox = PaintBox->mapFromGlobal(global);
    const QPoint inScroll = ScrollBox->mapFromGlobal(global);
    // Presses outside the scroll area go to the base class. Inside it, because the viewport passes
    // the press through, a click cycles zoom 0→1→2→0, and only zooming in is anchored at the
    // click.
    if (!ScrollBox->rect().contains(inScroll)) {
        QDialog::mousePressEvent(event);
        return;
    }
    const int level = zoomLevel == 2 ? 0 : zoomLevel + 1;
    SetZoom(level, level > 0 ? &inBox : nullptr);
    UpdateControls();
}

void TFormPrintPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Level 1 depends on the height of the scroll area, so a zoomed page is sized again. At fit,
    // the box follows the area minus its 2-pixel frame.
    if (zoomLevel > 0)
        SetZoom(zoomLevel, nullptr);
    else
        PaintBox->resize(ScrollBox->width() - 2, ScrollBox->height() - 2);
}

void TFormPrintPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ButtonPrint->setFocus();
}

void TFormPrintPreview::on_PaintBox_paint(QWidget *box, QPainter *painter)
{
    if (relayout)
        return;
    // The box rectangle loses one pixel on the right and bottom to give the inclusive right and
    // bottom coordinates FitPage uses.
    PaintPage(painter, pagePixmap.get(), QRect(0, 0, box->width(), box->height()).adjusted(0, 0, -1, -1),
              fullPage.right(), fullPage.bottom());
}

void TFormPrintPreview::PaintPage(QPainter *painter, const QPixmap *pixmap, const QRect &target,
                                  int pageRight, int pageBottom)
{
    if (!pixmap || pageRight <= 0 || pageBottom <= 0)
        return;
    // The page is filled white and the pixmap is scaled smoothly into it. A dark 2-pixel border
    // sits 2 pixels outside the page, and a light shadow sits 4 pixels below and to the right.
    const QRect r = FitPage(target, pageRight, pageBottom);
    painter->fillRect(r, Qt::white);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(r, *pixmap, pixmap->rect());
    painter->setPen(QPen(Qt::darkGray, 2));
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    painter->drawLine(l - 2, t - 2, rt + 2, t - 2);
    painter->drawLine(l - 2, b + 2, rt + 2, b + 2);
    painter->drawLine(l - 2, t - 2, l - 2, b + 2);
    painter->drawLine(rt + 2, t - 2, rt + 2, b + 2);
    painter->setPen(QPen(Qt::lightGray, 2));
    painter->drawLine(l + 4, b + 4, rt + 4, b + 4);
    painter->drawLine(rt + 4, t + 4, rt + 4, b + 4);
}

void TFormPrintPreview::on_ButtonPrint_clicked()
{
    // resultCode 1 asks the caller to print, and 3 asks for page setup. Close rejects, so the code
    // is not read.
    resultCode = 1;
    accept();
}

void TFormPrintPreview::on_ButtonCancel_clicked()
{
    reject();
}

void TFormPrintPreview::on_ButtonPageSetup_clicked()
{
    resultCode = 3;
    accept();
}

void TFormPrintPreview::on_ButtonHelp_clicked()
{
    if (RPageHost::Get())
        RPageHost::Get()->ShowHelpTopic(QStringLiteral("PrintPreview"));
}

void TFormPrintPreview::On_finished(int)
{
    pagePixmap.reset();
}

TFormPrintPreview *PrintPreviewDialog()
{
    if (!gPrintPreview) {
        // The parent is chosen only when the dialog is created.
        gPrintPreview = new TFormPrintPreview(CurrentPrintPage() ? CurrentPrintPage()->window()
                                                                 : QApplication::activeWindow());
        gPrintPreview->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    return gPrintPreview;
}

void ShowPrintPreview()
{
    TFormPageSetup *setup = EnsurePageSetup();
    TFormPrintPreview *preview = PrintPreviewDialog();
    // The preview takes the parent window's geometry.
    if (QWidget *frame = preview->parentWidget())
        preview->setGeometry(frame->geometry());
    // When no page can be printed, the preview is not shown.
    if (preview->PreparePages() == -1)
        return;
    const int result = TFormPrintPreview::ExecHook ? TFormPrintPreview::ExecHook(preview)
                                                   : preview->exec();
    if (result == QDialog::Accepted) {
        if (preview->resultCode == 1) {
            PrintDocument(setup);
        } else if (preview->resultCode == 3) {
            setup->LoadValues();
            // When page setup is accepted, resultCode 1 prints and 2 opens the preview again
            // through a new call to this function.
            const int r = TFormPageSetup::ExecHook ? TFormPageSetup::ExecHook(setup) : setup->exec();
            if (r == QDialog::Accepted) {
                if (setup->resultCode == 1)
                    PrintDocument(setup);
                else if (setup->resultCode == 2)
                    ShowPrintPreview();
            }
        }
    }
    // The main window takes back any cursor the preview left on it.
    if (RPageHost::Get())
        QTimer::singleShot(250, [] {
            // The host is checked again, since it may be gone by the time the timer fires.
            if (RPageHost::Get())
                RPageHost::Get()->FixCursor();
        });
}
