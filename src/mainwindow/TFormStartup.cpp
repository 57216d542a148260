/*
 * Builds two screens: a start page embedded as an edit page, and a multi-page welcome dialog. On
 * the start page, four checkable menu actions decide which sections (tips, recent files, news,
 * repository) are visible, and each toggle writes the flags back to the global configuration. The
 * recent-files list, the tip index and the news text are all read from that configuration when
 * UpdateFromOptions runs. The welcome dialog stacks its pages in an animated widget, keeps Back,
 * Next, Finish and the page dots in step with the target page, and leaves the user's choices in
 * members for the caller to read after it closes. Both screens take their colours from the current
 * theme and redo them in ApplyColors.
 */
#include "mainwindow/TFormStartup.h"

#include "base/files/RPathUtils.h"
#include "config/RConfig.h"
#include "syntax/RTheme.h"
#include "widgets/RComboPalette.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RStackedWidgetAnimate.h"
#include "widgets/RTreeView.h"

#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

TFormStartup::TFormStartup(QWidget *parent) : REditPage(parent)
{
    setObjectName(QStringLiteral("FormStartup"));
    SetTitle(QStringLiteral("Startup"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(8);
    m_heading = new QLabel(QStringLiteral("Orvo Editor"), this);
    QFont big = m_heading->font();
    // The heading is 1.8 times the label's default point size, so it scales with the system font.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    m_heading->setFont(big);
    // The heading row: what the page shows and what the program does at start-up.
    auto *top = new QHBoxLayout;
    top->addWidget(m_heading);
    top->addStretch(1);
    auto *show = new QToolButton(this);
    show->setObjectName(QStringLiteral("ButtonShow"));
    show->setText(QStringLiteral("Show"));
    show->setPopupMode(QToolButton::InstantPopup);
    auto *sections = new QMenu(show);
    // Every section action is checkable and shares one slot, which rereads all four states rather
    // than the one that changed.
    const auto addSection = [this, sections](const QString &text, const char *name) {
        QAction *action = sections->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &TFormStartup::OnSectionToggled);
        return action;
    };
    ActionShowTips = addSection(QStringLiteral("&Tips"), "ActionShowTips");
    ActionShowRecent = addSection(QStringLiteral("&Recent Files"), "ActionShowRecent");
    ActionShowNews = addSection(QStringLiteral("&News"), "ActionShowNews");
    ActionShowRepository = addSection(QStringLiteral("Re&pository"), "ActionShowRepository");
    show->setMenu(sections);
    top->addWidget(show);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Startup Action:"), this));
    ComboStartupAction = new QComboBox(this);
    ComboStartupAction->setObjectName(QStringLiteral("ComboStartupAction"));
    // The row order is the index handed to IndexToStartupAction and returned by
    // StartupActionToIndex, so these rows must stay in step with that mapping.
    ComboStartupAction->addItems({QStringLiteral("Show this page and restore open files"),
                                  QStringLiteral("Show this page"),
                                  QStringLiteral("Restore open files"),
                                  QStringLiteral("Create new file"),
                                  QStringLiteral("Display empty interface")});
    // activated fires only on user choice, not on setCurrentIndex, so UpdateFromOptions filling
    // the combo does not write the value back.
    connect(ComboStartupAction, &QComboBox::activated, this, [](int index) {
        if (gConfig)
            gConfig->StartupAction = RConfig::IndexToStartupAction(index);
    });
    top->addWidget(ComboStartupAction);
    column->addLayout(top);

    QFont bold = font();
    bold.setBold(true);
    m_tips = new QWidget(this);
    m_tips->setObjectName(QStringLiteral("PaneTips"));
    auto *tips = new QVBoxLayout(m_tips);
    tips->setContentsMargins(0, 0, 0, 0);
    auto *tipsHeading = new QLabel(QStringLiteral("Tip"), m_tips);
    tipsHeading->setFont(bold);
    tips->addWidget(tipsHeading);
    m_tip = new QLabel(m_tips);
    m_tip->setObjectName(QStringLiteral("LabelTip"));
    m_tip->setWordWrap(true);
    m_tip->setTextFormat(Qt::PlainText);
    tips->addWidget(m_tip);
    auto *steps = new QHBoxLayout;
    auto *previous = new QPushButton(QStringLiteral("&Previous"), m_tips);
    previous->setObjectName(QStringLiteral("ButtonPreviousTip"));
    auto *next = new QPushButton(QStringLiteral("Ne&xt"), m_tips);
    next->setObjectName(QStringLiteral("ButtonNextTip"));
    // Each button steps the stored tip index by one in its direction; StepTip wraps at both ends.
    connect(previous, &QPushButton::clicked, this, [this] { StepTip(-1); });
    connect(next, &QPushButton::clicked, this, [this] { StepTip(1); });
    steps->addWidget(previous);
    steps->addWidget(next);
    steps->addStretch(1);
    tips->addLayout(steps);
    column->addWidget(m_tips);

    m_recentHeading = new QLabel(QStringLiteral("Recent Files"), this);
    m_recentHeading->setFont(bold);
    column->addWidget(m_recentHeading);
    // Each entry shows its file name and, past the split the user may drag,
    // its folder; a click opens it, Delete takes it off the list.
    m_recent = new RTreeView(this);
    m_recent->setObjectName(QStringLiteral("ListRecentFiles"));
    m_recent->setFrameShape(QFrame::NoFrame);
    m_recent->header()->hide();
    m_recent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_recentModel = new QStandardItemModel(m_recent);
    m_recent->setModel(m_recentModel);
    m_recent->setItemDelegate(new RTreeViewFilesDelegate(m_recent));
    // The filter goes on both objects because key presses reach the view itself, while resizes
    // happen on its viewport.
    m_recent->installEventFilter(this);
    m_recent->viewport()->installEventFilter(this);
    connect(m_recent, &RTreeView::leftClicked, this, &TFormStartup::OnItemChosen);
    connect(m_recent, &RTreeView::itemDeleted, this, &TFormStartup::OnItemDeleted);
    // The recent list gets stretch 2 and the news label stretch 1, so spare height goes two to one
    // between them.
    column->addWidget(m_recent, 2);
    m_newsHeading = new QLabel(QStringLiteral("News"), this);
    m_newsHeading->setFont(bold);
    column->addWidget(m_newsHeading);
    m_news = new QLabel(this);
    m_news->setObjectName(QStringLiteral("LabelNews"));
    m_news->setWordWrap(true);
    m_news->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_news->setTextFormat(Qt::PlainText);
    column->addWidget(m_news, 1);

    m_repository = new QWidget(this);
    m_repository->setObjectName(QStringLiteral("PaneRepository"));
    auto *repository = new QVBoxLayout(m_repository);
    repository->setContentsMargins(0, 0, 0, 0);
    auto *repositoryHeading = new QLabel(QStringLiteral("Repository"), m_repository);
    repositoryHeading->setFont(bold);
    repository->addWidget(repositoryHeading);
    auto *repositoryText = new QLabel(
        QStringLiteral("Templates and scripts shared by other users, ready to install."),
        m_repository);
    repositoryText->setWordWrap(true);
    repository->addWidget(repositoryText);
    auto *browse = new QPushButton(QStringLiteral("Open &Repository..."), m_repository);
    browse->setObjectName(QStringLiteral("ButtonOpenRepository"));
    // The button only forwards the request as a signal; this page does not open the repository
    // itself.
    connect(browse, &QPushButton::clicked, this, &TFormStartup::repositoryRequested);
    auto *browseRow = new QHBoxLayout;
    browseRow->addWidget(browse);
    browseRow->addStretch(1);
    repository->addLayout(browseRow);
    column->addWidget(m_repository);
    setAutoFillBackground(true);
    // Colours are set once here; a theme change needs another call to ApplyColors.
    ApplyColors();
}

void TFormStartup::ApplyColors()
{
    const RTheme &theme = RTheme::Current();
    // Both theme colours are used twice, for the window roles and for the Base/Text roles, so the
    // page and any child that paints Base match.
    const QColor fore = theme.GetColor(48), back = theme.GetColor(49);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::WindowText, fore);
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Text, fore);
    setPalette(pal);
    // The entries are paths: their own colour, with the row colours of the
    // page behind them.
    QPalette list = theme.GetListPalette();
    // Base and AlternateBase get the same colour, so alternating rows, if the view draws them,
    // look the same as the page.
    list.setColor(QPalette::Base, back);
    list.setColor(QPalette::AlternateBase, back);
    list.setColor(QPalette::Text, theme.GetColor(115));
    m_recent->setPalette(list);
    update();
}

void TFormStartup::UpdateFromOptions()
{
    // Without a configuration, every section is shown.
    ActionShowTips->setChecked(!gConfig || gConfig->StartPageShowTips);
    ActionShowRecent->setChecked(!gConfig || gConfig->StartPageShowRecent);
    ActionShowNews->setChecked(!gConfig || gConfig->StartPageShowNews);
    ActionShowRepository->setChecked(!gConfig || gConfig->StartPageShowRepository);
    ComboStartupAction->setCurrentIndex(
        RConfig::StartupActionToIndex(gConfig ? gConfig->StartupAction : 3));
    // setChecked does not emit triggered, so the visibility is applied here directly instead of
    // through OnSectionToggled.
    ShowSections();
    // A step of zero validates the stored index and shows that tip without moving.
    StepTip(0);
    RefreshRecentFiles();
    RefreshDynamicContent();
}

void TFormStartup::ShowSections()
{
    // Each section's heading and body are switched together, so a hidden section leaves no orphan
    // heading.
    m_tips->setVisible(ActionShowTips->isChecked());
    const bool recent = ActionShowRecent->isChecked();
    m_recentHeading->setVisible(recent);
    m_recent->setVisible(recent);
    const bool news = ActionShowNews->isChecked();
    m_newsHeading->setVisible(news);
    m_news->setVisible(news);
    m_repository->setVisible(ActionShowRepository->isChecked());
}

void TFormStartup::OnSectionToggled()
{
    if (gConfig) {
        // All four flags are stored as 0 or 1 on every toggle, whichever action fired.
        gConfig->StartPageShowTips = ActionShowTips->isChecked() ? 1 : 0;
        gConfig->StartPageShowRecent = ActionShowRecent->isChecked() ? 1 : 0;
        gConfig->StartPageShowNews = ActionShowNews->isChecked() ? 1 : 0;
        gConfig->StartPageShowRepository = ActionShowRepository->isChecked() ? 1 : 0;
    }
    ShowSections();
}

// The tips are rebuilt on every call and indexed by position, so reordering or removing one
// changes which tip a stored index points to.
QStringList TFormStartup::Tips()
{
    return {
        QStringLiteral("Run a template on a file to see its structure in the Template Results "
                       "panel."),
        QStringLiteral("Find in Files looks through the files of a folder and lists every match "
                       "in a panel of its own."),
        QStringLiteral("Compare Files shows where two files differ."),
        QStringLiteral("The Inspector panel shows the bytes at the caret as numbers of every "
                       "type."),
        QStringLiteral("Edit As chooses how a file is shown: as hex, as text, or in another "
                       "character set."),
        QStringLiteral("Toggle Bookmark marks the caret's place; Next Bookmark and Previous "
                       "Bookmark jump between the marks."),
        QStringLiteral("The Histogram shows how often each byte value occurs in a file or a "
                       "selection."),
        QStringLiteral("Files left unsaved by a crash are offered again at the next start; "
                       "Manage Recovery lists them."),
    };
}

void TFormStartup::StepTip(int delta)
{
    const QStringList tips = Tips();
    // The position is kept only in the configuration; with none, every call starts from the first
    // tip.
    int index = gConfig ? gConfig->StartPageTipIndex : 0;
    // A new start shows the first tip; stepping runs round the list.
    if (index < 0 || index >= tips.size())
        index = 0;
    // Adding the size before the modulo keeps a step of -1 from going negative: with eight tips,
    // index 0 and delta -1 give (0 - 1 + 8) % 8 = 7, and index 7 with delta 1 gives 0.
    index = int((index + delta + tips.size()) % tips.size());
    if (gConfig)
        gConfig->StartPageTipIndex = index;
    m_tip->setText(tips[index]);
}

void TFormStartup::RefreshRecentFiles()
{
    // The model is rebuilt from scratch, which drops the current selection and invalidates any
    // index held before this call.
    m_recentModel->clear();
    if (!gConfig)
        return;
    for (int i = 0; i < gConfig->RecentFiles.GetCount(); ++i) {
        const QString &name = gConfig->RecentFiles.Get(i);
        // Untitled entries carry their identifier after "|"; show the name.
        const int bar = name.indexOf(QLatin1Char('|'));
        // For example, "name|x" is shown as "name", and the separators are converted to the
        // platform's form for display only.
        auto *item = new QStandardItem(QDir::toNativeSeparators(bar < 0 ? name : name.left(bar)));
        // The full stored string, including any part after "|", is what a click emits and what
        // Delete removes from the configuration.
        item->setData(name, Qt::UserRole);
        item->setToolTip(name);
        m_recentModel->appendRow(item);
    }
    // Fitted after every rebuild, because the longest name may have changed.
    FitSplit();
}

void TFormStartup::FitSplit()
{
    // Until the user drags the split, it sits where the longest name fits
    // (within half the list), so names show whole and folders elide.
    if (m_recent->splitPosition != m_autoSplit)
        return;
    const QFontMetrics metrics(m_recent->font());
    int widest = 0;
    for (int i = 0; i < m_recentModel->rowCount(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(
                                  ExtractFileName(m_recentModel->item(i)->text())));
    // Example: with a 600-pixel viewport, half is 300, so a widest name of 200 sets the split to
    // 216, and one of 400 caps it at 300. With a 200-pixel viewport, half is raised to 125, which
    // pins the split at 125.
    const int half = qMax(125, m_recent->viewport()->width() / 2);
    m_autoSplit = qBound(125, widest + 16, half);
    // The split that was set is remembered, so a later call can tell whether the user has moved it
    // since.
    m_recent->splitPosition = m_autoSplit;
    m_recent->viewport()->update();
}

void TFormStartup::RefreshDynamicContent()
{
    // A newer news file beside the program replaces the stored text.
    m_news->setText(gConfig ? gConfig->GetNewsText() : QString());
}

void TFormStartup::OnItemChosen(const QModelIndex &index)
{
    if (index.isValid())
        emit fileChosen(index.data(Qt::UserRole).toString());
}

void TFormStartup::OnItemDeleted(QModelIndex &index)
{
    if (!index.isValid() || !gConfig)
        return;
    // The entry is matched by its full stored string.
    gConfig->RecentFiles.Remove(index.data(Qt::UserRole).toString());
    // The row must be read before the refresh, because clearing the model invalidates this index.
    const int row = index.row();
    RefreshRecentFiles();
    const int rows = m_recentModel->rowCount();
    if (rows > 0)
        m_recent->setCurrentIndex(m_recentModel->index(qMin(row, rows - 1), 0));
}

bool TFormStartup::eventFilter(QObject *watched, QEvent *event)
{
    // Return opens the current entry as a click does.
    if (m_recent && watched == m_recent && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnItemChosen(m_recent->currentIndex());
            // The key is consumed so the view does not also act on it.
            return true;
        }
    }
    if (m_recent && watched == m_recent->viewport() && event->type() == QEvent::Resize)
        FitSplit();
    return REditPage::eventFilter(watched, event);
}

// ---- The welcome dialog

namespace {

// A feature on the first page: a bold title over a line or two of text, on
// a faint panel.
class WelcomeFeatureTile : public QFrame
{
public:
    WelcomeFeatureTile(const QString &title, const QString &text, QWidget *parent)
        : QFrame(parent)
    {
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(14, 12, 14, 14);
        v->setSpacing(4);
        auto *head = new QLabel(title, this);
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        v->addWidget(head);
        note = new QLabel(text, this);
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        v->addWidget(note, 1);
    }

    // The description label is public so the dialog can collect it and give it the muted note
    // colour.
    QLabel *note = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        QColor fill = palette().color(QPalette::WindowText);
        // The panel is the text colour at an alpha of 24 out of 255, so it shows faintly on both
        // light and dark themes.
        fill.setAlpha(24);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// A tutorial to pick: the hover label made reachable from the keyboard,
// Space or Return choosing it as a click does.
class WelcomeTutorialCard : public RLabelHover
{
public:
    explicit WelcomeTutorialCard(QWidget *parent) : RLabelHover(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMargin(11);
        setTextFormat(Qt::RichText);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Space, Return and Enter emit the same clicked signal a mouse click does, so keyboard
            // and mouse choose the card alike.
            emit clicked();
            return;
        default:
            RLabelHover::keyPressEvent(event);
        }
    }
    void focusInEvent(QFocusEvent *event) override
    {
        RLabelHover::focusInEvent(event);
        // A repaint on focus change makes the focus frame drawn in paintEvent appear or disappear.
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        RLabelHover::focusOutEvent(event);
        update();
    }
    void paintEvent(QPaintEvent *event) override
    {
        RLabelHover::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        // The rectangle is shrunk by one pixel on the right and bottom so the one-pixel pen stays
        // inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// A few rows of a hex view in the current theme's colours: addresses,
// bytes and characters, alternating lines, a selection, modified bytes and
// a find result.
class WelcomeThemePreview : public QFrame
{
public:
    explicit WelcomeThemePreview(QWidget *parent) : QFrame(parent)
    {
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // The height fits exactly the sample rows plus padding above and below, and the vertical
        // size policy stays fixed at that.
        setMinimumHeight(Rows * fontMetrics().height() + 2 * Pad);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        return QSize(480, Rows * fontMetrics().height() + 2 * Pad);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        static const char sample[] = "Orvo Editor opens any file and edits it byte by byte: "
                                     "hex and text in step.";
        const RTheme &theme = RTheme::Current();
        QPainter p(this);
        const QFontMetrics fm = fontMetrics();
        const int lh = fm.height(), cw = fm.horizontalAdvance(QLatin1Char('0'));
        // The address column is room for seven digit widths plus padding on both sides; the hex
        // column starts one pad further on.
        const int addrWidth = cw * 7 + 2 * Pad;
        // Each byte takes three character cells (two digits and a gap); one more cell separates
        // the hex and character columns, which gives hexX plus 49 cells for 16 bytes per row.
        const int hexX = addrWidth + Pad, charX = hexX + cw * (3 * PerRow + 1);
        p.fillRect(rect(), theme.GetColor(13));
        p.fillRect(QRect(0, 0, addrWidth, height()), theme.GetColor(18));
        for (int row = 0; row < Rows; ++row) {
            const int y = Pad + row * lh;
            if (row % 2)
                p.fillRect(QRect(addrWidth, y, width() - addrWidth, lh), theme.GetColor(34));
            p.setPen(theme.GetColor(17));
            p.drawText(QRect(Pad, y, addrWidth - Pad, lh), Qt::AlignVCenter,
                       QStringLiteral("%1h:").arg(row * PerRow, 4, 16, QLatin1Char('0')).toUpper());
            for (int i = 0; i < PerRow; ++i) {
                const int at = row * PerRow + i;
                // Positions at or past the text's terminating null show as 00 in hex and "." in
                // the character column.
                const unsigned char byte = at < int(sizeof sample) - 1 ? sample[at] : 0;
                QColor fg = theme.GetColor(12);
                QColor bg;
                if (row == 1 && i >= 5 && i < 11) { // the selection
                    fg = theme.GetColor(14);
                    bg = theme.GetColor(15);
                } else if (row == 2 && i >= 2 && i < 6) { // a find result
                    bg = theme.GetColor(41);
                } else if (row == 3 && i >= 9 && i < 12) { // modified bytes
                    fg = theme.GetColor(31);
                }
                const QRect hex(hexX + i * 3 * cw, y, 3 * cw, lh);
                const QRect chr(charX + i * cw, y, cw, lh);
                if (bg.isValid()) {
                    // In the last column the highlight drops its trailing gap cell, so it does not
                    // run into the separator.
                    p.fillRect(hex.adjusted(0, 0, i + 1 < PerRow ? 0 : -cw, 0), bg);
                    p.fillRect(chr, bg);
                }
                p.setPen(fg);
                p.drawText(hex, Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
                p.drawText(chr, Qt::AlignLeft | Qt::AlignVCenter,
                           QString(QLatin1Char(byte >= 0x20 && byte < 0x7F ? char(byte) : '.')));
            }
        }
        p.setPen(theme.GetColor(33));
        // The divider is drawn half a cell before the character column, in the middle of the gap
        // cell.
        p.drawLine(charX - cw / 2, 0, charX - cw / 2, height());
    }

private:
    enum { Rows = 5, PerRow = 16, Pad = 6 };
};

QString WelcomeCardText(const char *title, const char *text)
{
    // Both parts are HTML-escaped before they go into the rich-text card, so characters such as
    // "&" or "<" show as typed.
    return QStringLiteral("<b>%1</b><br>%2")
        .arg(QString::fromUtf8(title).toHtmlEscaped(), QString::fromUtf8(text).toHtmlEscaped());
}

} // namespace

TFormWelcome::TFormWelcome(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormWelcome"));
    setWindowTitle(QStringLiteral("Welcome to Orvo Editor"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Grown below to what the layout needs, which its pages set.
    resize(640, 420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_pages = new RStackedWidgetAnimate(this);
    m_pages->setObjectName(QStringLiteral("WelcomePages"));
    m_pages->SetSpeed(350);
    column->addWidget(m_pages, 1);

    // What the editor is.
    {
        QWidget *page = NewPage(
            QStringLiteral("Welcome to Orvo Editor"),
            QStringLiteral("Orvo Editor edits text and binary files of any size, drives and "
                           "memory. These few pages set it up and show you where to begin."));
        auto *grid = new QGridLayout;
        grid->setSpacing(12);
        const char *const tiles[][2] = {
            {"Hex and Text", "Edit bytes and text side by side, in files of any size, on raw "
                             "drives and in the memory of processes you may trace."},
            {"Binary Templates", "Map the bytes of a file onto structures you can read and edit "
                                 "as a tree of variables."},
            {"Scripts", "Automate editing with scripts written in a C-like language."},
            {"Tools", "Find and replace, compare files, checksums, histograms, disassembly, "
                      "import and export."},
        };
        // i / 2 and i % 2 fill a two-by-two grid row by row; tile 3 lands in row 1, column 1.
        for (int i = 0; i < 4; ++i) {
            auto *tile = new WelcomeFeatureTile(QString::fromUtf8(tiles[i][0]),
                                                QString::fromUtf8(tiles[i][1]), page);
            m_notes << tile->note;
            grid->addWidget(tile, i / 2, i % 2);
        }
        // The cast holds because NewPage always gives each page a QVBoxLayout.
        static_cast<QVBoxLayout *>(page->layout())->addLayout(grid);
        static_cast<QVBoxLayout *>(page->layout())->addStretch(1);
    }
    // The theme and whether this dialog comes back.
    {
        QWidget *page = NewPage(QStringLiteral("Choose Your Look"),
                                QStringLiteral("Pick the colours you like best. The editor "
                                               "behind this dialog shows them at once."));
        auto *v = static_cast<QVBoxLayout *>(page->layout());
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *label = new QLabel(QStringLiteral("&Theme:"), page);
        m_theme = new QComboBox(page);
        m_theme->setObjectName(QStringLiteral("ComboTheme"));
        m_theme->setMinimumWidth(260);
        label->setBuddy(m_theme);
        row->addWidget(label);
        row->addWidget(m_theme);
        row->addStretch(1);
        v->addLayout(row);
        auto *later = new QLabel(QStringLiteral("View > Theme changes it at any time."), page);
        m_notes << later;
        v->addWidget(later);
        v->addSpacing(10);
        m_preview = new WelcomeThemePreview(page);
        m_preview->setObjectName(QStringLiteral("ThemePreview"));
        v->addWidget(m_preview);
        v->addSpacing(14);
        m_showOnStartup = new RCheckBoxHover(page);
        m_showOnStartup->setObjectName(QStringLiteral("CheckShowOnStartup"));
        m_showOnStartup->setText(QStringLiteral("&Show this welcome at every start-up"));
        m_showOnStartup->setMinimumHeight(34);
        v->addWidget(m_showOnStartup);
        v->addStretch(1);
        // activated fires only on user picks, so FillThemes setting the current row does not
        // rebuild the theme.
        connect(m_theme, &QComboBox::activated, this, &TFormWelcome::OnThemeChosen);
    }
    // The tutorials (second-to-last).
    {
        QWidget *page = NewPage(QStringLiteral("Start with a Tutorial"),
                                QStringLiteral("Would you like to start with a tutorial? Pick "
                                               "one to open it now."));
        auto *v = static_cast<QVBoxLayout *>(page->layout());
        const char *const cards[][2] = {
            {"First Steps Tutorial",
             "Open a file, move around, edit bytes and text, and run a template."},
            {"Writing Templates Tutorial",
             "Describe a file format of your own and see it as a tree of variables."},
            {"Repository Tutorial",
             "Find, install and update the templates and scripts that others share."},
        };
        for (int t = 0; t < 3; ++t) {
            auto *card = new WelcomeTutorialCard(page);
            card->setObjectName(QStringLiteral("LabelTutorial%1").arg(t + 1));
            card->setText(WelcomeCardText(cards[t][0], cards[t][1]));
            v->addWidget(card);
            connect(card, &RLabelHover::clicked, this, [this, t] {
                // The tutorials are stored as 1 to 3, leaving 0 for "none chosen"; choosing one
                // closes the dialog as accepted, ending the walk through the pages.
                m_tutorial = t + 1;
                accept();
            });
        }
        v->addSpacing(6);
        auto *skip = new QLabel(QStringLiteral("Press Next to go on without one."), page);
        m_notes << skip;
        v->addWidget(skip);
        v->addStretch(1);
    }
    // The repository (last).
    {
        QWidget *page =
            NewPage(QStringLiteral("Templates and Scripts"),
                    QStringLiteral("The repository holds templates and scripts written by other "
                                   "users."));
        auto *v = static_cast<QVBoxLayout *>(page->layout());
        auto *grid = new QGridLayout;
        grid->setSpacing(12);
        const char *const tiles[][2] = {
            {"Browse", "Look through the templates and scripts of the repository by category."},
            {"Install", "Add one with a click; it runs like one of your own."},
            {"Update", "New versions of what you installed are found for you."},
            {"Submit", "Share a template or script of your own with other users."},
        };
        for (int i = 0; i < 4; ++i) {
            auto *tile = new WelcomeFeatureTile(QString::fromUtf8(tiles[i][0]),
                                                QString::fromUtf8(tiles[i][1]), page);
            m_notes << tile->note;
            grid->addWidget(tile, i / 2, i % 2);
        }
        v->addLayout(grid);
        v->addSpacing(14);
        m_repository = new RCheckBoxHover(page);
        m_repository->setObjectName(QStringLiteral("CheckRepository"));
        m_repository->setText(QStringLiteral("&Open the Repository"));
        m_repository->setMinimumHeight(34);
        v->addWidget(m_repository);
        v->addSpacing(6);
        auto *finish = new QLabel(QStringLiteral("Press Finish to start editing."), page);
        m_notes << finish;
        v->addWidget(finish);
        v->addStretch(1);
    }

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    // Exit on the left, the dots centred, Back and Next on the right.
    auto *buttons = new QGridLayout;
    buttons->setContentsMargins(16, 10, 16, 12);
    m_exitButton = new QPushButton(QStringLiteral("E&xit Program"), this);
    m_exitButton->setAutoDefault(false);
    m_back = new QPushButton(QStringLiteral("< &Back"), this);
    m_back->setAutoDefault(false);
    m_next = new QPushButton(QStringLiteral("&Next >"), this);
    // Next is the default button, so Return in the dialog advances; Exit and Back are not
    // auto-default, so focusing them does not take that role.
    m_next->setDefault(true);
    // Wide enough for "Finish" and "Next >" alike, so the row does not jump.
    const int wide = qMax(m_next->sizeHint().width(), fontMetrics().horizontalAdvance(
                                                         QStringLiteral("Finish")) + 32);
    m_next->setMinimumWidth(qMax(wide, 96));
    m_back->setMinimumWidth(qMax(m_back->sizeHint().width(), 96));
    m_dots = new RStackedWidgetIndicator(this);
    m_dots->SetCount(PageCount);
    auto *left = new QHBoxLayout;
    left->addWidget(m_exitButton);
    left->addStretch(1);
    auto *right = new QHBoxLayout;
    right->addStretch(1);
    right->addWidget(m_back);
    right->addWidget(m_next);
    buttons->addLayout(left, 0, 0);
    buttons->addWidget(m_dots, 0, 1, Qt::AlignCenter);
    buttons->addLayout(right, 0, 2);
    buttons->setColumnStretch(0, 1);
    buttons->setColumnStretch(2, 1);
    column->addLayout(buttons);

    connect(m_back, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { Step(1); });
    // A clicked dot goes through GoTo, so its bounds and animation checks apply.
    connect(m_dots, &RStackedWidgetIndicator::clicked, this, &TFormWelcome::GoTo);
    connect(m_exitButton, &QPushButton::clicked, this, [this] {
        // The flag lets a caller tell Exit apart from closing the window, which also rejects the
        // dialog.
        m_exit = true;
        reject();
    });
    SetShowOnStartup(gConfig && gConfig->ShowWelcomeOnStartup);
    FillThemes();
    ApplyColors();
    // Page 0 is set without animation, and this also sets up Back, Next and the dots for that
    // page.
    SetPage(0);
    // A fixed size: the pages are laid out for it, and the window manager
    // then adds no resize handle, a light bar under the dark button row.
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

QWidget *TFormWelcome::NewPage(const QString &heading, const QString &intro)
{
    auto *page = new QWidget(m_pages);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(36, 28, 36, 12);
    v->setSpacing(8);
    auto *title = new QLabel(heading, page);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    v->addWidget(title);
    auto *text = new QLabel(intro, page);
    text->setWordWrap(true);
    // Every intro is added to the note labels, which ApplyColors gives the muted colour.
    m_notes << text;
    v->addWidget(text);
    v->addSpacing(14);
    // Pages are appended, so their index is their order of creation.
    m_pages->addWidget(page);
    return page;
}

QWidget *TFormWelcome::Page(int index) const
{
    return m_pages->widget(index);
}

void TFormWelcome::SetWelcomeStartPage(int which)
{
    // A new showing: the answers of an earlier one do not carry over.
    m_tutorial = 0;
    m_exit = false;
    // Here 0 or less opens the first page, 1 the tutorial page second from the end, and any other
    // value the last page.
    SetPage(which <= 0 ? 0 : which == 1 ? PageCount - 2 : PageCount - 1);
}

void TFormWelcome::SetPage(int index)
{
    // Out-of-range requests are clamped, not ignored as in GoTo.
    index = qBound(0, index, PageCount - 1);
    // A slide still running ends where it was heading first.
    if (m_pages->animating && m_pages->animationGroup)
        m_pages->animationGroup->setCurrentTime(m_pages->animationGroup->totalDuration());
    m_pages->setCurrentIndex(index);
    UpdateControls(index);
}

int TFormWelcome::CurrentPage() const
{
    // During a slide this is the destination page, not the one still shown.
    return m_pages->GetTargetIndex();
}

void TFormWelcome::GoTo(int index)
{
    // Requests while a slide runs are dropped, so rapid clicks cannot start a second slide or
    // desync the controls.
    if (index < 0 || index >= PageCount || index == CurrentPage() || m_pages->animating)
        return;
    // While the dialog is hidden there is nothing to animate, so the page is set directly.
    if (!isVisible()) {
        SetPage(index);
        return;
    }
    m_pages->GotoPageIndex(index);
    // The controls update at the start of the slide, to the page being slid to.
    UpdateControls(index);
}

void TFormWelcome::Step(int delta)
{
    // Next on the last page, labelled Finish there, accepts the dialog instead of moving; Back on
    // page 0 asks for -1, which GoTo ignores.
    if (delta > 0 && CurrentPage() == PageCount - 1) {
        accept();
        return;
    }
    GoTo(CurrentPage() + delta);
}

void TFormWelcome::UpdateControls(int index)
{
    m_back->setEnabled(index > 0);
    m_next->setText(index == PageCount - 1 ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
    m_dots->SetCurrent(index);
    // Back becomes disabled on page 0, so focus moves to Next rather than being left on a disabled
    // button.
    if (m_back->hasFocus() && index == 0)
        m_next->setFocus();
}

bool TFormWelcome::RepositoryChoice() const
{
    return m_repository->isChecked();
}

void TFormWelcome::SetShowOnStartup(bool on)
{
    m_showOnStartup->setChecked(on);
}

bool TFormWelcome::ShowOnStartupChoice() const
{
    return m_showOnStartup->isChecked();
}

void TFormWelcome::FillThemes()
{
    const RTheme &theme = RTheme::Current();
    m_theme->clear();
    // Names that also appear in the second list are shown only there, after the separator, so no
    // name is listed twice.
    const QStringList current = theme.GetThemeNames(false, false, false, false);
    const QStringList older = theme.GetThemeNames(false, false, true, false);
    for (const QString &name : current)
        if (!older.contains(name))
            m_theme->addItem(name, name);
    m_theme->insertSeparator(m_theme->count());
    for (const QString &name : older)
        m_theme->addItem(name, name);
    if (theme.IsCustom()) {
        m_theme->insertSeparator(m_theme->count());
        // A custom theme is shown by its display name but stored by its internal name, which
        // OnThemeChosen hands to Build.
        m_theme->addItem(theme.GetCustomDisplayName(), theme.name);
    }
    // If the current theme is not in the list, findData gives -1 and the first row is selected.
    m_theme->setCurrentIndex(qMax(0, m_theme->findData(theme.name)));
}

void TFormWelcome::OnThemeChosen(int row)
{
    const QString name = m_theme->itemData(row).toString();
    // Separator rows carry no data, so they give an empty name and are skipped, as is choosing the
    // theme already in use.
    if (name.isEmpty() || name == RTheme::Current().name)
        return;
    RTheme::Current().Build(name, 0, 0);
    // The signal lets the window behind the dialog restyle at once; this dialog then redoes its
    // own colours and preview.
    emit themeChanged();
    ApplyColors();
    m_preview->update();
}

void TFormWelcome::ApplyColors()
{
    const RTheme &theme = RTheme::Current();
    ApplyComboPalette(theme, m_theme);
    // The pages in the start page's colours over the window's button row.
    const QColor fg = theme.GetColor(48), bg = theme.GetColor(49);
    QPalette pages = m_pages->palette();
    pages.setColor(QPalette::Window, bg);
    pages.setColor(QPalette::WindowText, fg);
    m_pages->setPalette(pages);
    m_pages->setAutoFillBackground(true);
    // Secondary text: the text three quarters over the background, so it
    // stays readable in every theme.
    const QColor note = QColor::fromRgbF(fg.redF() * 0.75f + bg.redF() * 0.25f,
                                         fg.greenF() * 0.75f + bg.greenF() * 0.25f,
                                         fg.blueF() * 0.75f + bg.blueF() * 0.25f);
    for (QLabel *label : std::as_const(m_notes)) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, note);
        label->setPalette(p);
    }
}

void TFormWelcome::showEvent(QShowEvent *event)
{
    // Refilled at each showing, so the list and its selection match the theme current at that
    // moment.
    FillThemes();
    ApplyColors();
    QDialog::showEvent(event);
    // Focus goes to Next after the base show handling, so Return advances from the start.
    m_next->setFocus();
}
