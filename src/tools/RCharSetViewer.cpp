/*
 * Draws one 256-code page of a character set as a 16 by 16 grid with a label before each row, and
 * handles hover tips, clicks, wheel scrolling and a font menu. UpdateLayout works out the cell
 * geometry and the scroll and page limits from the font and the widget size, then emits Resize so
 * the area can update its bars. Painting, tool tips and selection all get each cell's text through
 * GetCharText. The font drawn is either the widget's own or a shared one kept in a state block,
 * which ReadState and WriteState persist. RCharSetViewerArea passes bar moves into the viewer and
 * reads the limits back through UpdateScrollBars on Resize and after its own SelectCode and
 * SetPage.
 */
#include "tools/RCharSetViewer.h"

#include "config/RConfigVersions.h"
#include "config/RStateBlocks.h"
#include "document/RCharSet.h"
#include "widgets/RSmallWidgets.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCodec>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Uses the built-in state block with id 41 when RStateBlocks provides one, otherwise a static
// default, so callers never get null; settings made on that default are not in the block that
// ReadState and WriteState handle.
RCharChartState *ChartState()
{
    static RCharChartState fallback;
    RCharChartState *s = RStateBlocks::BuiltIn<RCharChartState>(41);
    return s ? s : &fallback;
}

// A code point is drawn only if it is non-negative, within the Unicode range, printable by Qt's
// rules, and neither DEL nor U+FFFD; -1, which GetCharText gives when there is no single code
// point, fails the first test.
bool ChartShowsChar(int value)
{
    return value >= 0 && value != 127 && value != 0xFFFD && value <= 0x10FFFF &&
           QChar::isPrint(char32_t(value));
}

} // namespace

RCharSetViewer::RCharSetViewer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    m_ownFont = font();
}

// ---- the shared font

bool RCharSetViewer::IsSharedFontUsed()
{
    return ChartState()->useSharedFont == 1;
}

QFont RCharSetViewer::SharedFont()
{
    QFont f;
    if (!ChartState()->sharedFont.isEmpty())
        f.fromString(ChartState()->sharedFont);
    return f;
}

void RCharSetViewer::SetSharedFont(const QFont &font)
{
    ChartState()->sharedFont = font.toString();
}

void RCharSetViewer::SetSharedFontUsed(int used)
{
    ChartState()->useSharedFont = used ? 1 : 0;
}

void RCharSetViewer::ReadState(FILE *stream, int version)
{
    if (RStateBlock *block = RStateBlocks::Get(41))
        block->Read(stream, version);
}

void RCharSetViewer::WriteState(FILE *stream)
{
    if (RStateBlock *block = RStateBlocks::Get(41))
        block->Write(stream, RConfigVersion::kConfigVersion);
}

QFont RCharSetViewer::FontInUse() const
{
    return IsSharedFontUsed() ? SharedFont() : m_ownFont;
}

void RCharSetViewer::SetFont(const QFont &font)
{
    m_ownFont = font;
    // A new layout is needed only when this font is the one drawn; with the shared font on, the
    // own font is stored for later use. No repaint is requested here.
    if (!IsSharedFontUsed())
        UpdateLayout();
}

// ---- classes of set

bool RCharSetViewer::IsUnicodeSet() const
{
    return m_set && m_set->unitSize >= 2;
}

bool RCharSetViewer::IsSingleByteSet() const
{
    return m_set && m_set->unitSize == 1 && m_set->fixedWidth;
}

void RCharSetViewer::SetCharSet(RCharSet *set)
{
    m_set = set;
    UpdateLayout();
    update();
}

// ---- layout

void RCharSetViewer::UpdateLayout()
{
    const QFontMetrics fm(FontInUse());
    const int w0 = fm.horizontalAdvance(QLatin1Char('0'));
    // Row labels get room for 3 characters in single-byte sets (e.g. "A0:"), 7 in Unicode sets
    // ("U+1230:") and 5 otherwise ("1230:"), each as wide as the digit zero.
    const int digits = (!m_set || IsSingleByteSet()) ? 3 : (IsUnicodeSet() ? 7 : 5);
    const int labelWidth = digits * w0;
    m_cellHeight = fm.height() + 2;
    // A cell is the free width divided by 16, but never wider than it is tall and never under 1
    // pixel; e.g. width 400, label 56 and height 20 give min(20, 344/16 = 21) = 20.
    m_cellWidth = std::max(1, std::min(m_cellHeight, (width() - labelWidth) / 16));
    m_labelX = (width() - labelWidth - 16 * m_cellWidth) / 2;
    m_firstCellX = m_labelX + labelWidth;
    m_rightX = m_firstCellX + 16 * m_cellWidth;
    m_top = 1;
    m_gridBottom = 16 * m_cellHeight + 1;
    m_widgetHeight = height();
    // The scroll range is the height of the 16 rows plus 3 pixels, minus the widget height, so a
    // widget tall enough for the whole grid cannot scroll.
    m_maxScroll = std::max(0, 16 * m_cellHeight + 3 - m_widgetHeight);
    // Scroll and page are clamped to the new limits, so shrinking the widget or switching to a
    // single-byte set never leaves them out of range.
    m_scroll = std::min(m_scroll, m_maxScroll);
    m_maxPage = (!m_set || IsSingleByteSet()) ? 0 : 255;
    m_page = std::min(m_page, m_maxPage);
    emit Resize();
}

QRect RCharSetViewer::CellRect(int cell) const
{
    const int row = cell / 16, column = cell % 16;
    // Cells are numbered 0..255 row by row, and the y position moves up by the current scroll;
    // e.g. cell 37 is row 2, column 5. The height is one pixel less than the row pitch.
    return QRect(m_firstCellX + column * m_cellWidth, m_top + row * m_cellHeight - m_scroll,
                 m_cellWidth, m_cellHeight - 1);
}

// ---- characters

QString RCharSetViewer::GetCharText(int code, int *value) const
{
    QString text;
    if (m_set) {
        if (IsUnicodeSet()) {
            text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        } else {
            char bytes[2];
            int n = 0;
            if (code <= 255) {
                bytes[n++] = char(code);
            } else {
                bytes[n++] = char(code >> 8);
                bytes[n++] = char(code & 0xFF);
            }
            QTextCodec::ConverterState state;
            text = m_set->ToUnicode(0, bytes, n, &state);
            // Leftover or invalid bytes mean the code is not one complete character, so the text
            // is cleared and the value then becomes -1.
            if (state.remainingChars != 0 || state.invalidChars != 0)
                text.clear();
        }
    }
    if (value) {
        // Only a text of exactly one code point gives a value; an empty text or several code
        // points give -1.
        const QList<uint> points = text.toUcs4();
        *value = points.size() == 1 ? int(points[0]) : -1;
    }
    return text;
}

QString RCharSetViewer::ToolTipText(int cell) const
{
    const int code = m_page * 256 + cell;
    int value = -1;
    const QString text = GetCharText(code, &value);
    QString tip = ChartShowsChar(value)
                      ? QStringLiteral("<font size='+4'>") + text.toHtmlEscaped() +
                            QStringLiteral("</font>")
                      : QStringLiteral("(unprintable)");
    tip += QStringLiteral("<br>");
    if (!IsUnicodeSet())
        tip += QString::asprintf("0x%02X (%d)", code, code) + QStringLiteral("<br>");
    tip += QString::asprintf("U+%04X", unsigned(value));
    return tip;
}

// ---- painting

void RCharSetViewer::paintEvent(QPaintEvent *)
{
    if (!m_set)
        return;
    QPainter p(this);
    p.setFont(FontInUse());
    const QPen defaultPen = p.pen();
    const bool unicode = IsUnicodeSet(), single = IsSingleByteSet();
    const bool custom = single && m_set->table;
    int noted = -1;
    for (int row = 0; row < 16; ++row) {
        const int y = m_top + row * m_cellHeight - m_scroll;
        const int rowValue = m_page * 256 + row * 16;
        const QString label = unicode  ? QString::asprintf("U+%04X:", rowValue)
                              : single ? QString::asprintf("%02X:", rowValue)
                                       : QString::asprintf("%04X:", rowValue);
        p.setPen(defaultPen);
        p.drawText(QRect(m_labelX, y, m_firstCellX - m_labelX, m_cellHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
        for (int column = 0; column < 16; ++column) {
            const int cell = row * 16 + column;
            const int code = m_page * 256 + cell;
            int value = -1;
            QString text = GetCharText(code, &value);
            // With limit128 set, code points of 128 and above are drawn as a dot, the same as
            // unprintable ones.
            const bool shown = ChartShowsChar(value) && (value < 128 || !m_set->limit128);
            if (!shown)
                text = QStringLiteral(".");
            if (custom && m_set->GetTableEntry(code & 0xFF) != -1)
                p.setPen(QColor(250, 107, 0));
            else
                p.setPen(defaultPen);
            p.drawText(CellRect(cell), Qt::AlignCenter, text);
            // Records the cell on this page that shows the selected code point, so that character
            // is outlined even when it was chosen at a different code.
            if (value >= 0 && value == m_selectedChar)
                noted = cell;
        }
    }
    auto outline = [&p](const QRect &r, const QColor &colour) {
        p.setPen(colour);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.drawRect(r.adjusted(-1, -1, 1, 1));
    };
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(m_firstCellX, m_top - m_scroll, m_rightX - m_firstCellX,
                     16 * m_cellHeight));
    // Outlines are drawn last so they lie over the grid frame; the hover outline comes after the
    // selection outline and covers it where the two overlap.
    if (m_selectedCell >= 0 && m_selectedCell < 256)
        outline(CellRect(m_selectedCell), QColor(196, 196, 196));
    if (noted >= 0)
        outline(CellRect(noted), QColor(196, 196, 196));
    if (m_hoverCell >= 0)
        outline(CellRect(m_hoverCell), QColor(119, 176, 234));
}

// ---- hover, click, wheel

void RCharSetViewer::UpdateHover(const QPoint &position)
{
    m_lastMouse = position;
    int cell = -1;
    // Only points inside the grid's x span and between m_top and m_gridBottom hit a cell; the
    // scroll is added back so that a scrolled grid maps to the right row.
    if (position.x() >= m_firstCellX && position.x() < m_rightX && position.y() >= m_top &&
        position.y() < m_gridBottom) {
        const int column = std::min(15, (position.x() - m_firstCellX) / m_cellWidth);
        const int row = std::min(15, (position.y() + m_scroll - m_top) / m_cellHeight);
        cell = column + 16 * row;
    }
    // The tip is rebuilt only when the hovered cell changes and a set is shown, and it appears
    // only while the application has an active window.
    if (cell != m_hoverCell && m_set) {
        QToolTip::hideText();
        m_hoverCell = cell;
        if (cell >= 0 && QApplication::activeWindow())
            QToolTip::showText(mapToGlobal(CellRect(cell).bottomRight()), ToolTipText(cell),
                               this);
    }
    update();
}

bool RCharSetViewer::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverMove:
        UpdateHover(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
        m_hoverCell = -1;
        update();
        break;
    case QEvent::ToolTip:
        // The chart shows its own tip.
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

void RCharSetViewer::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release over a cell selects; the cell is the one last hovered and is not
    // recomputed from the release position.
    if (event->button() != Qt::LeftButton || m_hoverCell < 0)
        return;
    m_selectedCell = m_hoverCell;
    int value = -1;
    GetCharText(m_page * 256 + m_hoverCell, &value);
    m_selectedChar = value;
    update();
    emit CharClicked(m_page * 256 + m_hoverCell);
}

void RCharSetViewer::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas move the page horizontally and scroll vertically, each clamped; wheels that
    // give no pixel data scroll by m_cellWidth pixels per event in the wheel's direction.
    if (!pixels.isNull()) {
        if (pixels.x() != 0) {
            m_page = std::clamp(m_page - pixels.x(), 0, m_maxPage);
            UpdateHover(m_lastMouse);
        }
        if (pixels.y() != 0) {
            m_scroll = std::clamp(m_scroll - pixels.y(), 0, m_maxScroll);
            UpdateHover(m_lastMouse);
        }
    } else {
        const int dy = event->angleDelta().y();
        if (dy == 0)
            return;
        m_scroll = std::clamp(m_scroll + (dy > 0 ? -m_cellWidth : m_cellWidth), 0, m_maxScroll);
        UpdateHover(m_lastMouse);
    }
    emit Resize();
}

void RCharSetViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdateLayout();
}

void RCharSetViewer::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->addAction(QStringLiteral("&Change Font"), this,
                          &RCharSetViewer::On_ActionChangeFont_triggered);
        m_menu->addAction(QStringLiteral("&Reset Font"), this,
                          &RCharSetViewer::On_ActionResetFont_triggered);
    }
    m_menu->popup(event->globalPos());
}

void RCharSetViewer::On_ActionChangeFont_triggered()
{
    bool ok = false;
    const QFont chosen = ::GetFont(&ok, FontInUse(), this, QStringLiteral("Choose Font"),
                                 QFontDialog::DontUseNativeDialog);
    if (!ok)
        return;
    // The chosen font becomes the shared font and sharing is turned on, so every viewer reading
    // the shared state draws with it.
    SetSharedFont(chosen);
    SetSharedFontUsed(1);
    UpdateLayout();
    update();
}

void RCharSetViewer::On_ActionResetFont_triggered()
{
    // Reset copies this widget's own font into the shared slot and turns sharing off, so this
    // chart goes back to drawing its own font.
    SetSharedFont(m_ownFont);
    SetSharedFontUsed(0);
    UpdateLayout();
    update();
}

// ---- selection and position

void RCharSetViewer::SelectCode(int code)
{
    // The low byte picks the cell and the rest picks the page; a negative code uses page 0, and
    // the page is clamped to the set's limit.
    m_selectedCell = code & 0xFF;
    const int page = code < 0 ? 0 : std::clamp(code >> 8, 0, m_maxPage);
    if ((code >> 8) != m_page) {
        m_page = page;
        UpdateHover(m_lastMouse);
    }
    int value = -1;
    GetCharText(m_page * 256 + m_selectedCell, &value);
    m_selectedChar = value;
    update();
}

void RCharSetViewer::SetPage(int page)
{
    // Out-of-range pages are clamped, and an unchanged page returns early, so repeated bar signals
    // cause no extra hover updates.
    page = std::clamp(page, 0, m_maxPage);
    if (page == m_page)
        return;
    m_page = page;
    UpdateHover(m_lastMouse);
}

void RCharSetViewer::SetScroll(int pixels)
{
    pixels = std::clamp(pixels, 0, m_maxScroll);
    if (pixels == m_scroll)
        return;
    m_scroll = pixels;
    UpdateHover(m_lastMouse);
}

// ---- the area

RCharSetViewerArea::RCharSetViewerArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RCharSetViewerArea"));
    setWindowTitle(QStringLiteral("Form"));
    resize(444, 222);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    Viewer = new RCharSetViewer(this);
    Viewer->setObjectName(QStringLiteral("Viewer"));
    Viewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ScrollBarRight = new QScrollBar(Qt::Vertical, this);
    ScrollBarRight->setObjectName(QStringLiteral("ScrollBarRight"));
    ScrollBarRight->setAutoFillBackground(true);
    row->addWidget(Viewer);
    row->addWidget(ScrollBarRight);
    verticalLayout->addLayout(row, 1);
    FrameBottom = new QWidget(this);
    FrameBottom->setObjectName(QStringLiteral("FrameBottom"));
    auto *bottom = new QHBoxLayout(FrameBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    ScrollBarBottom = new QScrollBar(Qt::Horizontal, FrameBottom);
    ScrollBarBottom->setObjectName(QStringLiteral("ScrollBarBottom"));
    ScrollBarBottom->setMaximum(200);
    EditPosition = new QLineEdit(FrameBottom);
    EditPosition->setObjectName(QStringLiteral("EditPosition"));
    EditPosition->setMaximumWidth(80);
    EditPosition->hide();
    bottom->addWidget(ScrollBarBottom, 1);
    bottom->addWidget(EditPosition);
    verticalLayout->addWidget(FrameBottom);
    // Must follow the naming of every child, because connectSlotsByName matches the
    // on_<name>_<signal> slots against object names; e.g. the viewer's Resize reaches
    // on_Viewer_Resize.
    QMetaObject::connectSlotsByName(this);
    connect(Viewer, &RCharSetViewer::CharClicked, this, &RCharSetViewerArea::CharClicked);
    UpdateScrollBars();
}

void RCharSetViewerArea::UpdateScrollBars()
{
    // Signals are blocked while the bars are set, so changing their ranges and values does not
    // feed back into the viewer's SetScroll or SetPage.
    const QSignalBlocker right(ScrollBarRight), bottom(ScrollBarBottom);
    ScrollBarRight->setMaximum(Viewer->GetMaxScroll());
    ScrollBarRight->setValue(Viewer->GetScroll());
    ScrollBarRight->setPageStep(std::max(1, Viewer->height()));
    ScrollBarRight->setVisible(Viewer->GetMaxScroll() > 0);
    ScrollBarBottom->setMaximum(Viewer->GetMaxPage());
    ScrollBarBottom->setValue(Viewer->GetPage());
    ScrollBarBottom->setPageStep(Viewer->GetPageStep());
    FrameBottom->setVisible(Viewer->GetMaxPage() > 0);
}

void RCharSetViewerArea::SelectCode(int code)
{
    Viewer->SelectCode(code);
    UpdateScrollBars();
}

void RCharSetViewerArea::SetPage(int page)
{
    Viewer->SetPage(page);
    UpdateScrollBars();
}

void RCharSetViewerArea::on_ScrollBarRight_valueChanged(int value)
{
    Viewer->SetScroll(value);
}

void RCharSetViewerArea::on_ScrollBarBottom_valueChanged(int value)
{
    Viewer->SetPage(value);
}

void RCharSetViewerArea::on_Viewer_Resize()
{
    UpdateScrollBars();
}
