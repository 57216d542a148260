// The find bar as a widget: modes, rows laid out by hand, showing and
// hiding, keys, auto-hide, colours; and its types, values, previews and
// histories.
#include "find/TFormFindBar.h"
#include "find/TFormFindClearHistory.h"
#include "find/RBarWidgets.h"

#include "base/containers/RStringList.h"
#include "base/text/RTypedValue.h"
#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "find/TFormFindBarOptions.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "search/RFind.h"
#include "search/RFindRanges.h"
#include "search/RFindSettings.h"
#include "search/RFindWorkerEngine.h"
#include "syntax/RTheme.h"
#include "widgets/RResizeLine.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"
#include "widgets/TFormFloatingList.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>

#include <functional>

// ---------------------------------------------------------------- host

RFindBarHost::~RFindBarHost() = default;

// The default host only shows the bar and ignores whether the bars sit above the editor. A host
// installed with SetHost can position the bar instead.
void RFindBarHost::PlaceBar(QWidget *bar, bool)
{
    bar->show();
}

RFindRanges *RFindBarHost::FindInFilesResults(bool count)
{
    // There are two sets for the whole program: index 1 holds count searches and index 0 holds the
    // rest. Every caller shares them.
    static RFindRanges sets[2];
    return &sets[count ? 1 : 0];
}

void RFindBarHost::ClearFindInFilesResults(bool count)
{
    // When no bar exists, the set is simply cleared; otherwise the bar's files search is cancelled
    // first.
    if (TFormFindBar *bar = TFormFindBar::Get())
        bar->CancelFilesSearch();
    FindInFilesResults(count)->Clear();
}

int RFindBarHost::ShowVariableResult(TFormEdit *, int result, bool)
{
    // The default host passes the result through unchanged.
    return result;
}

void RFindBarHost::ReportError(const QString &text)
{
    ShowError(text);
}

void RFindBarHost::ReportInfo(const QString &text)
{
    ShowInfo(text);
}

int RFindBarHost::AskContinue(const QString &text, const QString &checkText, int *checked)
{
    (void)checkText;
    (void)checked;
    // The check box text and its flag are not used by this default. The two buttons carry 0 for
    // Continue and 1 for Cancel.
    return ShowMessageBox(4, text, RMessageButton(QStringLiteral("C&ontinue"), 0),
                          RMessageButton(QStringLiteral("&Cancel"), 1));
}

namespace {
// A null host pointer makes Host() fall back to the default host. The bar pointer is set by the
// constructor and cleared by the destructor.
RFindBarHost *gFindBarHost = nullptr;
TFormFindBar *gFindBar = nullptr;

RFindBarHost *FindBarDefaultHost()
{
    // Created on first use and kept for the rest of the program.
    static RFindBarHost host;
    return &host;
}

// Colours of the theme are stored as 0x00BBGGRR.
QColor FindBarSlotColor(int32_t value)
{
    // For example, 0x00336699 splits into red 0x99, green 0x66 and blue 0x33; the top byte is
    // dropped, so the colour is opaque.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The table is indexed by find type. Column 0 is the full name used in the type lists; column 1 is
// the short name shown on the type buttons.
const char *const kFindBarTypeNames[18][2] = {
    {"Text", "Text"},
    {"Hex Bytes", "Hex Bytes"},
    {"ASCII String", "ASCII"},
    {"Unicode String", "Unicode"},
    {"EBCDIC String", "EBCDIC"},
    {"Signed Byte", "Byte"},
    {"Unsigned Byte", "UByte"},
    {"Signed Short", "Short"},
    {"Unsigned Short", "UShort"},
    {"Signed Int", "Int"},
    {"Unsigned Int", "UInt"},
    {"Signed Int64", "Int64"},
    {"Unsigned Int64", "UInt64"},
    {"Float", "Float"},
    {"Double", "Double"},
    {"Variable Name", "Name"},
    {"Variable Value", "Value"},
    {"Variable Comment", "Comment"},
};

// If the current value contains any of these characters, TakeSelectionAsFindValue tests it as a
// regular expression against the selection before replacing it.
const char kFindBarRegexChars[] = ".[]^$()\\/*{}?+|:&";

// A thread may be connected by the creation hook and by the bar itself.
const Qt::ConnectionType kFindBarQueuedOnce =
    Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
} // namespace

// ---------------------------------------------------------------- construction

TFormFindBar::TFormFindBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormFindBar"));
    // The pointer is set before the widgets are built, so Get() already returns this bar during
    // construction.
    gFindBar = this;
    BuildWidgets();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TFormFindBar::On_Timer_timeout);
    // The main engine's own signals (it never searches, but previews may
    // report nothing); page threads connect theirs when created.
    RFind *main = MainFind();
    // The connection is queued, so the slot runs later on the bar's own event loop, whichever
    // thread emits the signal.
    connect(main, &RFind::FindRangesUpdated, this, &TFormFindBar::On_FindRangesUpdated,
            Qt::QueuedConnection);
    // The bar starts hidden; ShowBar brings it up through the host.
    hide();
}

TFormFindBar::~TFormFindBar()
{
    if (m_filesThread) {
        // A files search thread that still exists is cancelled before it is deleted.
        m_filesThread->Cancel(true, false, false);
        delete m_filesThread;
    }
    // The global is cleared only if it still names this bar, so a bar registered later keeps its
    // entry.
    if (gFindBar == this)
        gFindBar = nullptr;
}

TFormFindBar *TFormFindBar::Get()
{
    return gFindBar;
}

void TFormFindBar::SetHost(RFindBarHost *host)
{
    gFindBarHost = host;
}

RFindBarHost *TFormFindBar::Host()
{
    return gFindBarHost ? gFindBarHost : FindBarDefaultHost();
}

RFindWorkerEngine *TFormFindBar::MainEngine()
{
    // One engine, created on the first call, is shared by every caller.
    static RFindWorkerEngine engine;
    return &engine;
}

RFind *TFormFindBar::MainFind()
{
    return MainEngine()->Engine();
}

void TFormFindBar::ConnectThread(RThreadFind *thread)
{
    if (!thread)
        return;
    // Because UniqueConnection is set, a second connect of the same signal and slot is refused.
    // This makes repeated ConnectThread calls for one thread harmless.
    connect(thread, &RThreadFind::onFindFinished, this, &TFormFindBar::On_FindFinished,
            kFindBarQueuedOnce);
    auto *engine = dynamic_cast<RFindWorkerEngine *>(thread->GetEngine());
    // An engine of any other type has no RFind to connect, so that thread reports only its finish.
    if (!engine)
        return;
    RFind *find = engine->Engine();
    connect(find, &RFind::FindRangesUpdated, this, &TFormFindBar::On_FindRangesUpdated,
            kFindBarQueuedOnce);
    connect(find, &RFind::ShowSearchingFile, this, &TFormFindBar::On_ShowSearchingFile,
            kFindBarQueuedOnce);
    connect(find, &RFind::ShowSavingFile, this, &TFormFindBar::On_ShowSavingFile,
            kFindBarQueuedOnce);
    connect(find, &RFind::ShowSavingFileError, this, &TFormFindBar::On_ShowSavingFileError,
            kFindBarQueuedOnce);
}

namespace {
QLabel *FindBarLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    return l;
}

RResizeLine *FindBarResizer(QWidget *parent, const char *name)
{
    auto *r = new RResizeLine(parent);
    r->setObjectName(QLatin1String(name));
    r->setCursor(Qt::SizeHorCursor);
    return r;
}

QLineEdit *FindBarHexBox(QWidget *parent, const char *name, const QString &tip)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // The preview is read-only and frameless and takes focus only on a click, so Tab skips it.
    e->setReadOnly(true);
    e->setToolTip(tip);
    e->setFrame(false);
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

// The bar's own Alt actions press these buttons: a mnemonic claiming the
// same key would make the key ambiguous, and then neither would run.
void SetTextWithoutMnemonicKey(QAbstractButton *button, const QString &text)
{
    // The order matters: setText installs the mnemonic, so the shortcut has to be cleared after
    // it. The ampersand is still drawn.
    button->setText(text);
    button->setShortcut(QKeySequence());
}

// Takes the keys of the given actions before the shortcut map sees them:
// "Sea&rch" of the menu bar also claims Alt+R, and two owners of a key make
// it ambiguous, so the menu would open or nothing would run.
class RActionKeyClaim : public QObject
{
public:
    RActionKeyClaim(QObject *parent, QList<QAction *> actions,
                    std::function<bool(const QAction *)> wanted)
        : QObject(parent), m_actions(std::move(actions)), m_wanted(std::move(wanted))
    {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only these two events carry shortcut keys. ShortcutOverride comes first and decides
        // whether the shortcut map may take the key.
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        // While a modal dialog or popup is active, its keys are left alone.
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        // The event becomes a key sequence, such as Alt+A, and is compared with each action's
        // shortcut.
        const QKeySequence key(static_cast<QKeyEvent *>(event)->keyCombination());
        for (QAction *a : std::as_const(m_actions)) {
            // An action is skipped if it is disabled, has a different key, or is rejected by the
            // predicate, which lets the owner decide per mode.
            if (!a->isEnabled() || a->shortcut() != key || !m_wanted(a))
                continue;
            // Claimed: the key comes back as a key press, which runs it.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else
                a->trigger();
            // Returning true stops the event from going further, so the shortcut map never sees a
            // claimed key.
            return true;
        }
        return false;
    }

private:
    QList<QAction *> m_actions;
    std::function<bool(const QAction *)> m_wanted;
};

} // namespace

// Creates the controls of all three rows under their frames, the Find All menu, and the Alt
// actions with their key claim, and connects every signal. Nothing is positioned here; LayoutRows
// does that.
void TFormFindBar::BuildWidgets()
{
    LineBar = new QFrame(this);
    LineBar->setObjectName(QStringLiteral("LineBar"));
    LineBar->setFrameShape(QFrame::HLine);
    LineBar->setFrameShadow(QFrame::Plain);
    LineBar->setMaximumHeight(1);

    FrameFind = new QFrame(this);
    FrameFind->setObjectName(QStringLiteral("FrameFind"));
    ButtonFindClose = MakeBarButton(FrameFind, "ButtonFindClose");
    ButtonFindClose->closeCross = 1;
    LabelFind = FindBarLabel(FrameFind, "LabelFind", QStringLiteral("Find"));
    QFont bold = LabelFind->font();
    bold.setBold(true);
    LabelFind->setFont(bold);
    ButtonFindType = MakeBarButton(FrameFind, "ButtonFindType", QStringLiteral("Text:"));
    MarkBarPopupButton(ButtonFindType);
    EditFindValue = MakeBarValueBox(FrameFind, "EditFindValue");
    EditFindValue->setMaxLength(3300000);
    ButtonFindNext =
        MakeBarButton(FrameFind, "ButtonFindNext", QString(), ":/Icons/resources/MoveDown_16.png");
    ButtonFindPrevious = MakeBarButton(FrameFind, "ButtonFindPrevious", QString(),
                                       ":/Icons/resources/MoveUp_16.png");
    for (RToolButton *b : {ButtonFindNext, ButtonFindPrevious}) {
        b->doubleClickPresses = 1;
        b->transparent = 1;
    }
    ButtonFindAll = MakeBarButton(FrameFind, "ButtonFindAll", QString());
    SetTextWithoutMnemonicKey(ButtonFindAll, QStringLiteral("&All"));
    ButtonFindAll->greyArrow = 1;
    ButtonUnlockRange = MakeBarButton(FrameFind, "ButtonUnlockRange", QString(),
                                      ":/Icons/resources/unlock_find_16.png",
                                      QStringLiteral("Unlock Selection"));
    ButtonCancel = MakeBarButton(FrameFind, "ButtonCancel", QStringLiteral("Cancel"));
    ButtonOptions = MakeBarButton(FrameFind, "ButtonOptions", QStringLiteral("Optio&ns"));
    MarkBarPopupButton(ButtonOptions);
    ResizerFind = FindBarResizer(FrameFind, "ResizerFind");
    EditFindHexBytes =
        FindBarHexBox(FrameFind, "EditFindHexBytes", QStringLiteral("Hex Bytes to Find"));
    ButtonFindHelp = MakeBarButton(FrameFind, "ButtonFindHelp", QStringLiteral("?"), nullptr,
                                   QStringLiteral("Help on Find"));

    FrameReplace = new QFrame(this);
    FrameReplace->setObjectName(QStringLiteral("FrameReplace"));
    ButtonReplaceClose = MakeBarButton(FrameReplace, "ButtonReplaceClose");
    ButtonReplaceClose->closeCross = 1;
    LabelReplace = FindBarLabel(FrameReplace, "LabelReplace", QStringLiteral("Replace"));
    LabelReplace->setFont(bold);
    ButtonReplaceType = MakeBarButton(FrameReplace, "ButtonReplaceType", QStringLiteral("Text:"));
    MarkBarPopupButton(ButtonReplaceType);
    EditReplaceValue = MakeBarValueBox(FrameReplace, "EditReplaceValue");
    EditReplaceValue->setMaxLength(3300000);
    ButtonReplaceNext = MakeBarButton(FrameReplace, "ButtonReplaceNext", QString(),
                                      ":/Icons/resources/ReplaceNext_16.png");
    ButtonReplacePrevious = MakeBarButton(FrameReplace, "ButtonReplacePrevious", QString(),
                                          ":/Icons/resources/ReplacePrevious_16.png");
    for (RToolButton *b : {ButtonReplaceNext, ButtonReplacePrevious})
        b->doubleClickPresses = 1;
    ButtonReplaceAll = MakeBarButton(FrameReplace, "ButtonReplaceAll", QString());
    SetTextWithoutMnemonicKey(ButtonReplaceAll, QStringLiteral("&Replace All"));
    ResizerReplace = FindBarResizer(FrameReplace, "ResizerReplace");
    EditReplaceHexBytes = FindBarHexBox(FrameReplace, "EditReplaceHexBytes",
                                        QStringLiteral("Hex Bytes to Replace"));
    ButtonReplaceHelp = MakeBarButton(FrameReplace, "ButtonReplaceHelp", QStringLiteral("?"),
                                      nullptr, QStringLiteral("Help on Replace"));

    FrameFiles = new QFrame(this);
    FrameFiles->setObjectName(QStringLiteral("FrameFiles"));
    ButtonFilesClose = MakeBarButton(FrameFiles, "ButtonFilesClose");
    ButtonFilesClose->closeCross = 1;
    LabelFiles = FindBarLabel(FrameFiles, "LabelFiles", QStringLiteral("in Files:"));
    LabelFiles->setFont(bold);
    EditFindIn = MakeBarValueBox(FrameFiles, "EditFindIn");
    ButtonBrowse = MakeBarButton(FrameFiles, "ButtonBrowse", QString(),
                                 ":/Icons/resources/browse_16.png",
                                 QStringLiteral("Choose Directory"));
    ResizerInFiles = FindBarResizer(FrameFiles, "ResizerInFiles");
    LabelFileTypes = FindBarLabel(FrameFiles, "LabelFileTypes", QStringLiteral("File Types:"));
    LabelFileTypes->setFont(bold);
    EditFileTypes = MakeBarValueBox(FrameFiles, "EditFileTypes");
    ResizerFileTypes = FindBarResizer(FrameFiles, "ResizerFileTypes");
    ButtonFilesHelp = MakeBarButton(FrameFiles, "ButtonFilesHelp", QStringLiteral("?"));

    // The Find All menu holds the window's add-highlight and count commands.
    FindAllMenu = new QMenu(this);
    FindAllMenu->setObjectName(QStringLiteral("FindAllMenu"));
    RPageHost *pages = RPageHost::Get();
    // Actions the page host does not provide are skipped, so the menu can end up with one entry or
    // none.
    for (const char *name : {"ActionViewHighlightAdd", "ActionSearchCount"}) {
        QAction *a = pages ? pages->WindowAction(QLatin1String(name)) : nullptr;
        if (a)
            FindAllMenu->addAction(a);
    }
    connect(FindAllMenu, &QMenu::aboutToHide, this, &TFormFindBar::On_FindBarMenu_aboutToHide);

    // Every action starts disabled. EnableShortcuts turns them on when the bar shows and off when
    // it hides.
    auto makeAction = [this](const char *name, const QKeySequence &key, auto slot) {
        auto *a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::ApplicationShortcut);
        a->setEnabled(false);
        addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ActionOptions = makeAction("ActionFindBarOptions", QKeySequence(Qt::ALT | Qt::Key_N),
                               &TFormFindBar::on_ButtonOptions_pressed);
    ActionFindAll = makeAction("ActionFindBarFindAll", QKeySequence(Qt::ALT | Qt::Key_A),
                               &TFormFindBar::On_ButtonFindAll_clicked);
    ActionReplaceAll = makeAction("ActionFindBarReplaceAll", QKeySequence(Qt::ALT | Qt::Key_R),
                                  &TFormFindBar::On_ButtonReplaceAll_clicked);
    // Replace All only where there is a replace row: elsewhere Alt+R stays
    // the Search menu's.
    m_keyClaim = new RActionKeyClaim(this, {ActionOptions, ActionFindAll, ActionReplaceAll},
                                     [this](const QAction *a) {
                                         return a != ActionReplaceAll || m_mode == 1 ||
                                                m_mode == 3;
                                     });

    // The find and replace resizers share one slot because both rows size their value boxes from
    // State().findWidth.
    connect(ResizerFind, &RResizeLine::resize, this, &TFormFindBar::On_LineFind_resize);
    connect(ResizerReplace, &RResizeLine::resize, this, &TFormFindBar::On_LineFind_resize);
    connect(ResizerInFiles, &RResizeLine::resize, this, &TFormFindBar::On_LineFindIn_resize);
    connect(ResizerFileTypes, &RResizeLine::resize, this, &TFormFindBar::On_LineFileTypes_resize);
    connect(EditFindValue->button, &QToolButton::pressed, this,
            &TFormFindBar::On_EditFindValue_popup);
    connect(EditReplaceValue->button, &QToolButton::pressed, this,
            &TFormFindBar::On_EditReplaceValue_popup);
    connect(EditFindIn->button, &QToolButton::pressed, this, &TFormFindBar::On_EditFindIn_popup);
    connect(EditFileTypes->button, &QToolButton::pressed, this,
            &TFormFindBar::On_EditFileTypes_popup);

    connect(ButtonFindType, &QToolButton::pressed, this, &TFormFindBar::on_ButtonFindType_pressed);
    connect(ButtonReplaceType, &QToolButton::pressed, this,
            &TFormFindBar::on_ButtonReplaceType_pressed);
    connect(ButtonOptions, &QToolButton::pressed, this, &TFormFindBar::on_ButtonOptions_pressed);
    connect(ButtonFindClose, &QToolButton::clicked, this, &TFormFindBar::on_ButtonFindClose_clicked);
    connect(ButtonReplaceClose, &QToolButton::clicked, this,
            &TFormFindBar::on_ButtonReplaceClose_clicked);
    connect(ButtonFilesClose, &QToolButton::clicked, this,
            &TFormFindBar::on_ButtonFilesClose_clicked);
    connect(ButtonFindNext, &QToolButton::clicked, this, &TFormFindBar::on_ButtonFindNext_clicked);
    connect(ButtonFindPrevious, &QToolButton::clicked, this,
            &TFormFindBar::on_ButtonFindPrevious_clicked);
    connect(ButtonFindAll, &QToolButton::clicked, this, &TFormFindBar::On_ButtonFindAll_clicked);
    connect(ButtonFindAll, &RToolButton::popup, this, &TFormFindBar::on_ButtonFindAll_popup);
    connect(ButtonReplaceNext, &QToolButton::clicked, this,
            &TFormFindBar::on_ButtonReplaceNext_clicked);
    connect(ButtonReplacePrevious, &QToolButton::clicked, this,
            &TFormFindBar::on_ButtonReplacePrevious_clicked);
    connect(ButtonReplaceAll, &QToolButton::clicked, this,
            &TFormFindBar::On_ButtonReplaceAll_clicked);
    connect(ButtonCancel, &QToolButton::clicked, this, &TFormFindBar::on_ButtonCancel_clicked);
    connect(ButtonUnlockRange, &QToolButton::clicked, this,
            &TFormFindBar::on_ButtonUnlockRange_clicked);
    connect(ButtonBrowse, &QToolButton::clicked, this, &TFormFindBar::on_ButtonBrowse_clicked);
    connect(ButtonFindHelp, &QToolButton::clicked, this, [] {
        if (RPageHost *h = RPageHost::Get())
            h->ShowHelpTopic(QStringLiteral("Find"));
    });
    connect(ButtonReplaceHelp, &QToolButton::clicked, this, [] {
        if (RPageHost *h = RPageHost::Get())
            h->ShowHelpTopic(QStringLiteral("Replace"));
    });
    connect(ButtonFilesHelp, &QToolButton::clicked, this, [this] {
        if (RPageHost *h = RPageHost::Get())
            h->ShowHelpTopic(m_mode == 2 ? QStringLiteral("FindInFiles")
                                         : QStringLiteral("ReplaceInFiles"));
    });
    connect(EditFindValue, &QLineEdit::returnPressed, this,
            &TFormFindBar::on_EditFindValue_returnPressed);
    connect(EditReplaceValue, &QLineEdit::returnPressed, this,
            &TFormFindBar::on_EditReplaceValue_returnPressed);
    connect(EditFindIn, &QLineEdit::returnPressed, this, &TFormFindBar::on_EditFindIn_returnPressed);
    connect(EditFileTypes, &QLineEdit::returnPressed, this,
            &TFormFindBar::on_EditFileTypes_returnPressed);
    connect(EditFindValue, &QLineEdit::textEdited, this,
            &TFormFindBar::on_EditFindValue_textEdited);
    connect(EditReplaceValue, &QLineEdit::textEdited, this,
            &TFormFindBar::on_EditReplaceValue_textEdited);
    connect(EditFindIn, &QLineEdit::textChanged, this, &TFormFindBar::on_EditFindIn_textChanged);

    // The four value boxes and the bar itself are filtered so that eventFilter sees focus-in
    // events and the history and Escape keys.
    for (QWidget *box : {static_cast<QWidget *>(EditFindValue),
                         static_cast<QWidget *>(EditReplaceValue),
                         static_cast<QWidget *>(EditFindIn), static_cast<QWidget *>(EditFileTypes)})
        box->installEventFilter(this);
    installEventFilter(this);
}

// ---------------------------------------------------------------- state

RFindBarState &TFormFindBar::State() const
{
    // When no stored state exists, callers still get a reference. Writes then go to this
    // function-static object.
    static RFindBarState fallback;
    RFindBarState *s = GetFindBarState();
    return s ? *s : fallback;
}

RFindSettings &TFormFindBar::Settings() const
{
    // There is no null check, so GetGlobalFindSettings must return a valid object.
    return *GetGlobalFindSettings();
}

TFormEdit *TFormFindBar::CurrentPage() const
{
    RPageHost *h = RPageHost::Get();
    return h ? h->CurrentPage() : nullptr;
}

bool TFormFindBar::IsOpenPage(const void *page) const
{
    // The page is compared only by address against the open pages, so a pointer to a closed page
    // can be tested without being dereferenced.
    if (!page)
        return false;
    RPageHost *h = RPageHost::Get();
    if (!h)
        return false;
    for (TFormEdit *p : h->OpenPages())
        if (static_cast<const void *>(p) == page)
            return true;
    return false;
}

int TFormFindBar::ComputeContext() const
{
    TFormEdit *page = CurrentPage();
    // There are four contexts: 3 with no page, 1 in hex mode, 2 when the page's character set
    // index is 4, and 0 otherwise. State keeps one find type and one replace type per context.
    if (!page)
        return 3;
    if (page->IsHexMode())
        return 1;
    return page->GetCharSetIndex() == 4 ? 2 : 0;
}

int TFormFindBar::FindType() const
{
    // The context is clamped to 0..3, and a stored type outside the offered range reads as type 0.
    const int t = State().findType[qBound(0, m_context, 3)];
    return t >= 0 && t < FIND_TYPE_COUNT ? t : 0;
}

int TFormFindBar::ReplaceType() const
{
    const int t = State().replaceType[qBound(0, m_context, 3)];
    // Replace types stop at FIND_DOUBLE, so any later stored value reads as 0.
    return t >= 0 && t <= FIND_DOUBLE ? t : 0;
}

// ---------------------------------------------------------------- showing

void TFormFindBar::ShowBar(int mode)
{
    // The visibility is read before the host places the bar. A bar that is already shown gets no
    // new showEvent, so its shortcuts are re-enabled here to follow the new mode, since Alt+R
    // depends on it.
    const bool wasShown = isVisible();
    // Modes: 0 is find, 1 is find and replace, 2 is find in files, and 3 is replace in files,
    // which shows all three rows.
    m_mode = qBound(0, mode, 3);
    if (wasShown)
        EnableShortcuts(true);
    // The context is recomputed so the type buttons show the current page's types.
    m_context = ComputeContext();
    m_barsBelow = gConfig && gConfig->BarsAbove ? 0 : 1;
    ButtonFindType->setText(GetTypeName(FindType(), true, false) + QLatin1Char(':'));
    m_idleMs = 0;
    if (m_mode == 1 || m_mode == 3)
        ButtonReplaceType->setText(GetTypeName(ReplaceType(), true, false) + QLatin1Char(':'));
    ButtonFilesHelp->setToolTip(m_mode == 3 ? QStringLiteral("Help on Replace in Files")
                                            : QStringLiteral("Help on Find in Files"));
    ButtonUnlockRange->setToolTip(QStringLiteral("Unlock Selection"));
    // The direction first, so the popups of this show open the right way.
    for (RToolButton *b : {ButtonFindType, ButtonReplaceType, ButtonOptions, ButtonFindAll,
                           EditFindValue->button, EditReplaceValue->button, EditFindIn->button,
                           EditFileTypes->button}) {
        b->setArrowType(m_barsBelow ? Qt::UpArrow : Qt::DownArrow);
        b->menuArrowUp = m_barsBelow;
        b->update();
    }
    Host()->PlaceBar(this, m_barsBelow == 0);
    activateWindow();
    SetValueError(false);
    UpdateOptionsButton();
    LayoutRows();
    // A selection, else the latest history entry, fills empty values.
    // Not the bar's own hit, though: with the bar up, that is the hit of a
    // shorter value while the typed one is still searched or found nothing.
    const bool ownHit = wasShown && SelectionIsOwnHit(CurrentPage());
    // The selection is tried first unless it is the bar's own hit. History fills the box only if
    // nothing was taken and the box is empty. For example, with the bar already shown on its own
    // hit and an empty box, the selection is ignored and the first history entry goes in.
    if (!(!ownHit && TakeSelectionAsFindValue()) && EditFindValue->text().isEmpty()) {
        const QStringList list = GetFindHistory();
        if (!list.isEmpty()) {
            EditFindValue->setText(list.first());
            // The position is now on entry 0, so the next Down steps to entry 1.
            m_historyPos[0] = 0;
        }
    }
    const bool replaceMode = m_mode == 1 || m_mode == 3;
    if (replaceMode && EditReplaceValue->text().isEmpty()) {
        const QStringList list = GetReplaceHistory();
        if (!list.isEmpty()) {
            EditReplaceValue->setText(list.first());
            m_historyPos[1] = 0;
        }
    }
    // In the replace modes the focus goes to the replace value; otherwise it goes to the find
    // value.
    QLineEdit *focus = replaceMode ? static_cast<QLineEdit *>(EditReplaceValue)
                                   : static_cast<QLineEdit *>(EditFindValue);
    focus->setFocus(Qt::OtherFocusReason);
    focus->selectAll();
    // The preview is computed after the values are filled in, so it matches what is shown.
    UpdateHexBytes();
    // Folder and file types default to their latest history entries.
    if (m_mode >= 2) {
        if (EditFindIn->text().isEmpty()) {
            const RHistoryList *h = gConfig ? &gConfig->FindInFilesFolderHistory : nullptr;
            // With no folder history, a placeholder text fills the folder box.
            EditFindIn->setText(h && h->GetCount() ? h->Get(0)
                                                   : QStringLiteral("(enter a directory)"));
        }
        if (EditFileTypes->text().isEmpty()) {
            const RHistoryList *h = gConfig ? &gConfig->FindInFilesMaskHistory : nullptr;
            EditFileTypes->setText(h && h->GetCount() ? h->Get(0) : QStringLiteral("*"));
        }
        // The file types box is enabled or disabled according to the folder text just set.
        UpdateFileTypesEnabled();
    }
    // Button tips follow the actions' tips, which show the shortcuts.
    if (RPageHost *h = RPageHost::Get()) {
        const std::pair<RToolButton *, const char *> tips[] = {
            {ButtonFindNext, "ActionSearchFindNext"},
            {ButtonFindPrevious, "ActionSearchFindPrevious"},
            {ButtonReplaceNext, "ActionSearchReplaceNext"},
            {ButtonReplacePrevious, "ActionSearchReplacePrevious"}};
        for (const auto &t : tips)
            if (QAction *a = h->WindowAction(QLatin1String(t.second)))
                t.first->setToolTip(a->toolTip());
    }
    // Find as you type starts where the caret stands now.
    if (TFormEdit *page = CurrentPage())
        SetAnchorAtCaret(page);
}

void TFormFindBar::SetAnchor(TFormEdit *page, Rint64 position)
{
    // The page is remembered along with its search origin.
    m_anchorPage = page;
    page->SetSearchOrigin(position);
}

void TFormFindBar::SetAnchorAtCaret(TFormEdit *page)
{
    // The anchor is the start of the selection when something is selected, otherwise the caret.
    SetAnchor(page, page->GetSelectionSize() > 0 ? page->GetSelectionStart()
                                                 : page->GetCursorPosition());
}

void TFormFindBar::HideBar()
{
    // As an input bar's: the page current before hiding gets the keys back.
    QPointer<TFormEdit> page = CurrentPage();
    hide();
    if (page)
        page->FocusEditor();
    // After the page gets its focus back, the host repaints the window.
    Host()->RepaintWindow();
}

void TFormFindBar::OnPageContextChanged()
{
    const int context = ComputeContext();
    // Only a real change of context matters. A visible bar is hidden rather than updated, and the
    // next ShowBar reads the new context's types.
    if (context == m_context)
        return;
    m_context = context;
    if (isVisible())
        HideBar();
}

void TFormFindBar::EnableShortcuts(bool on)
{
    ActionOptions->setEnabled(on);
    ActionFindAll->setEnabled(on);
    // Without a replace row Alt+R must have the Search menu as its only
    // owner: a second one makes the key ambiguous, and the shortcut map
    // then hands it to each owner in turn.
    ActionReplaceAll->setEnabled(on && (m_mode == 1 || m_mode == 3));
}

void TFormFindBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
    EnableShortcuts(true);
    // The application-wide key claim is installed only while the bar is visible and removed in
    // hideEvent, so the bar takes Alt keys only while it shows.
    qApp->installEventFilter(m_keyClaim);
}

void TFormFindBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
    EnableShortcuts(false);
    qApp->removeEventFilter(m_keyClaim);
}

void TFormFindBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutRows();
}

void TFormFindBar::On_Timer_timeout()
{
    // The count rises by one second per tick. It goes back to 0 while progress runs, the focus is
    // inside the bar, the options popup or the floating list is visible, or a search runs. With
    // AutoHideDelay 5, the bar hides after five quiet ticks.
    m_idleMs += 1000;
    RProgress *gui = RProgress::GetGui();
    QWidget *focus = QApplication::focusWidget();
    const bool floatingList = TFormFloatingList::GetFloatingList() &&
                              TFormFloatingList::GetFloatingList()->isVisible();
    if ((gui && gui->IsRunning()) || (focus && isAncestorOf(focus)) ||
        (m_options && m_options->isVisible()) || floatingList || IsSearchRunning(false))
        m_idleMs = 0;
    // The idle count is kept even with auto-hide off, but nothing is hidden.
    if (!gConfig || !gConfig->AutoHide)
        return;
    if (m_idleMs >= gConfig->AutoHideDelay * 1000) {
        // The timer is stopped before hiding so no further tick can call HideBar again.
        m_timer.stop();
        HideBar();
    }
}

bool TFormFindBar::eventFilter(QObject *watched, QEvent *event)
{
    // Coming back to the value box: find as you type starts at the caret
    // the user left.
    const auto focusReason = [event] { return static_cast<QFocusEvent *>(event)->reason(); };
    // Focus that comes back from window activation or from a closing popup, such as a history
    // list, keeps the old anchor.
    if (event->type() == QEvent::FocusIn && watched == EditFindValue &&
        focusReason() != Qt::ActiveWindowFocusReason && focusReason() != Qt::PopupFocusReason) {
        if (TFormEdit *page = CurrentPage())
            SetAnchorAtCaret(page);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
        // Unlike the value boxes, the bar itself lets Up and Down pass.
        if (watched == this)
            return false;
        // StepHistory ignores any widget other than the four value boxes.
        StepHistory(qobject_cast<QWidget *>(watched), key->key() == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        // In modes 0 and 1 a running incremental find is cancelled on the page, and the same
        // Escape then hides the bar.
        if (m_mode < 2 && IsIncrementalRunning()) {
            if (TFormEdit *page = CurrentPage())
                page->CancelFind();
        } else if (IsSearchRunning(false)) {
            // A search that goes on stops first; the next Escape hides the bar.
            StopRunningSearch(m_mode >= 2 ? 1 : 0);
            return true;
        }
        HideBar();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- layout

int TFormFindBar::TextWidth(const QString &text, bool labelFont) const
{
    QString plain = text;
    // Ampersands are removed so mnemonic markers add no width; "Optio&ns" is measured as
    // "Options".
    plain.remove(QLatin1Char('&'));
    // With labelFont set, the text is measured in LabelFind's bold font; otherwise the bar's own
    // font is used.
    const QFontMetrics fm(labelFont ? LabelFind->font() : font());
    return fm.horizontalAdvance(plain);
}

int TFormFindBar::VisibleRows() const
{
    // Mode 0 has one row, modes 1 and 2 have two, and mode 3 has three.
    return 1 + ((m_mode == 1 || m_mode == 3) ? 1 : 0) + (m_mode >= 2 ? 1 : 0);
}

int TFormFindBar::BarHeightFor(int rows) const
{
    // Each row is the font height plus 10, plus 1 for the top line. A 16-pixel font with three
    // rows gives 3 × 26 + 1 = 79.
    return rows * (QFontMetrics(font()).height() + 10) + 1;
}

void TFormFindBar::On_UpdateLayout()
{
    LayoutRows();
}

void TFormFindBar::LayoutLater()
{
    // The layout is redone once, one second later.
    QTimer::singleShot(1000, this, &TFormFindBar::On_UpdateLayout);
}

void TFormFindBar::LayoutRows()
{
    const int h = QFontMetrics(font()).height();
    const bool replace = m_mode == 1 || m_mode == 3;
    const bool files = m_mode >= 2;
    FrameReplace->setVisible(replace);
    FrameFiles->setVisible(files);
    const int rowHeight = h + 10;
    LineBar->setGeometry(0, 0, width(), 1);
    // The rows are stacked below the one-pixel line. With h = 16 in mode 3, the rows start at y 1,
    // 27 and 53; in mode 2 the files row starts at 27.
    int y = 1;
    FrameFind->setGeometry(0, y, width(), rowHeight);
    LayoutRow1(h);
    y += rowHeight;
    if (replace) {
        FrameReplace->setGeometry(0, y, width(), rowHeight);
        LayoutRow2(h);
        y += rowHeight;
    }
    if (files) {
        FrameFiles->setGeometry(0, y, width(), rowHeight);
        LayoutRow3(h);
    }
    // The height is fixed to the visible rows, so the host cannot stretch the bar.
    setFixedHeight(VisibleRows() * rowHeight + 1);
}

namespace {
// Places a control of the given width at x on a row; returns the next x.
int FindBarPlace(QWidget *w, int x, int width, int rowHeight, bool box = false)
{
    // Every control placed here is shown. Controls a mode does not use have to be hidden by the
    // caller.
    w->setVisible(true);
    // A box is inset by one pixel and is two pixels shorter than the row: with a 26-pixel row it
    // sits at y 1 and is 24 pixels high.
    if (box)
        w->setGeometry(x, 1, width, rowHeight - 2);
    else
        w->setGeometry(x, 0, width, rowHeight);
    return x + width;
}

int FindBarOwnWidth(QWidget *w)
{
    return w->sizeHint().width();
}
} // namespace

void TFormFindBar::LayoutRow1(int h)
{
    const int rh = h + 10;
    const bool replace = m_mode == 1 || m_mode == 3;
    RFindBarState &st = State();
    int x = FindBarPlace(ButtonFindClose, 0, FindBarOwnWidth(ButtonFindClose), rh) + 3;
    // In the replace modes the label is measured as "Replace", so both rows' type buttons start at
    // the same x.
    x = FindBarPlace(LabelFind, x,
                     TextWidth(replace ? LabelReplace->text() : LabelFind->text(), true) + 2, rh);
    // Both type buttons take the wider of the two texts plus 32, which keeps the value boxes of
    // rows 1 and 2 aligned.
    int typeWidth = TextWidth(ButtonFindType->text(), false);
    if (replace)
        typeWidth = qMax(typeWidth, TextWidth(ButtonReplaceType->text(), false));
    x = FindBarPlace(ButtonFindType, x, typeWidth + 32, rh);
    // The width of the value box comes from State().findWidth, which row 2 shares.
    x = FindBarPlace(EditFindValue, x, st.findWidth, rh, true);

    TFormEdit *page = CurrentPage();
    const bool locked = page && page->IsRangeLocked();
    // Mode 3 has no buttons in row 1; its action sits in row 2 as Replace in Files.
    if (m_mode == 3) {
        for (QWidget *w : {static_cast<QWidget *>(ButtonFindNext),
                           static_cast<QWidget *>(ButtonFindPrevious),
                           static_cast<QWidget *>(ButtonFindAll),
                           static_cast<QWidget *>(ButtonUnlockRange)})
            w->hide();
    } else if (m_mode == 2) {
        ButtonFindNext->hide();
        ButtonFindPrevious->hide();
        ButtonUnlockRange->hide();
        // In mode 2 the Find All button becomes Find in Files with its menu.
        ButtonFindAll->setText(QStringLiteral("Find in Files"));
        ButtonFindAll->setToolTip(QString());
        ButtonFindAll->setEnabled(true);
        ButtonFindAll->setPopupMode(QToolButton::MenuButtonPopup);
        x = FindBarPlace(ButtonFindAll, x, TextWidth(ButtonFindAll->text(), false) + 32, rh);
    } else {
        // For a variable type, the Find All button shows no text.
        SetTextWithoutMnemonicKey(ButtonFindAll, IsVariableFindType(FindType())
                                                     ? QString()
                                                     : QStringLiteral("&All"));
        ButtonFindAll->setToolTip(QStringLiteral("Find All"));
        ButtonFindAll->setPopupMode(m_mode == 0 ? QToolButton::MenuButtonPopup
                                                : QToolButton::DelayedPopup);
        x = FindBarPlace(ButtonFindNext, x, FindBarOwnWidth(ButtonFindNext), rh);
        x = FindBarPlace(ButtonFindPrevious, x, FindBarOwnWidth(ButtonFindPrevious), rh);
        // Find All is placed only in mode 0. Its width is the larger of the text plus 16 and the
        // size hint.
        if (m_mode == 0)
            x = FindBarPlace(ButtonFindAll, x,
                             qMax(TextWidth(ButtonFindAll->text(), false) + 16,
                                  FindBarOwnWidth(ButtonFindAll)),
                             rh);
        else
            ButtonFindAll->hide();
        if (locked)
            x = FindBarPlace(ButtonUnlockRange, x, FindBarOwnWidth(ButtonUnlockRange), rh);
        else
            ButtonUnlockRange->hide();
    }
    // Cancel gets a place only while a search runs at the time of layout.
    if (IsSearchRunning(false))
        x = FindBarPlace(ButtonCancel, x, TextWidth(ButtonCancel->text(), false) + 32, rh);
    else
        ButtonCancel->hide();
    // Options is as wide as Replace All in row 2, so the columns of the two rows line up.
    int optionsWidth = TextWidth(ButtonOptions->text(), false);
    if (replace)
        optionsWidth = qMax(optionsWidth, TextWidth(ButtonReplaceAll->text(), false));
    x = FindBarPlace(ButtonOptions, x, optionsWidth + 32, rh);
    // In the replace modes the resizer of the value boxes sits in row 2, so row 1 hides its own.
    ResizerFind->setVisible(!replace);
    if (!replace)
        x = FindBarPlace(ResizerFind, x, 8, rh);
    const int helpWidth = FindBarOwnWidth(ButtonFindHelp);
    // Help is pinned to the right edge, and the hex preview fills the gap, never below 0. With a
    // width of 800, a 24-pixel Help button and x at 600, the preview is 176 pixels wide.
    const int right = width() - helpWidth;
    FindBarPlace(EditFindHexBytes, x, qMax(0, right - x), rh, true);
    FindBarPlace(ButtonFindHelp, right, helpWidth, rh);
}

void TFormFindBar::LayoutRow2(int h)
{
    const int rh = h + 10;
    RFindBarState &st = State();
    int x = FindBarPlace(ButtonReplaceClose, 0, FindBarOwnWidth(ButtonReplaceClose), rh) + 3;
    x = FindBarPlace(LabelReplace, x, TextWidth(LabelReplace->text(), true) + 2, rh);
    const int typeWidth = qMax(TextWidth(ButtonFindType->text(), false),
                               TextWidth(ButtonReplaceType->text(), false));
    x = FindBarPlace(ButtonReplaceType, x, typeWidth + 32, rh);
    // The same width as the find box keeps the two value boxes the same size.
    x = FindBarPlace(EditReplaceValue, x, st.findWidth, rh, true);
    if (m_mode == 3) {
        ButtonReplaceNext->hide();
        ButtonReplacePrevious->hide();
        // In mode 3 the row drops the step buttons, and its main button runs the replace in files.
        SetTextWithoutMnemonicKey(ButtonReplaceAll, QStringLiteral("&Replace in Files"));
    } else {
        x = FindBarPlace(ButtonReplaceNext, x, FindBarOwnWidth(ButtonReplaceNext), rh);
        x = FindBarPlace(ButtonReplacePrevious, x, FindBarOwnWidth(ButtonReplacePrevious), rh);
        TFormEdit *page = CurrentPage();
        // Keep the columns of both rows in line with row 1's unlock button.
        if (page && page->IsRangeLocked())
            x += FindBarOwnWidth(ButtonUnlockRange);
        SetTextWithoutMnemonicKey(ButtonReplaceAll, QStringLiteral("&Replace All"));
    }
    // The wider of Replace All and Options plus 32 matches row 1's Options column.
    const int w = qMax(TextWidth(ButtonReplaceAll->text(), false),
                       TextWidth(ButtonOptions->text(), false)) +
                  32;
    x = FindBarPlace(ButtonReplaceAll, x, w, rh);
    x = FindBarPlace(ResizerReplace, x, 8, rh);
    const int helpWidth = FindBarOwnWidth(ButtonReplaceHelp);
    const int right = width() - helpWidth;
    FindBarPlace(EditReplaceHexBytes, x, qMax(0, right - x), rh, true);
    FindBarPlace(ButtonReplaceHelp, right, helpWidth, rh);
}

void TFormFindBar::LayoutRow3(int h)
{
    const int rh = h + 10;
    RFindBarState &st = State();
    int x = FindBarPlace(ButtonFilesClose, 0, FindBarOwnWidth(ButtonFilesClose), rh) + 3;
    x = FindBarPlace(LabelFiles, x, TextWidth(LabelFiles->text(), true) + 4, rh);
    // The folder and file types widths come from State() and are changed by their own resizers.
    x = FindBarPlace(EditFindIn, x, st.findInWidth, rh, true);
    x = FindBarPlace(ButtonBrowse, x, FindBarOwnWidth(ButtonBrowse), rh);
    x = FindBarPlace(ResizerInFiles, x, 8, rh) + 2;
    x = FindBarPlace(LabelFileTypes, x, TextWidth(LabelFileTypes->text(), true) + 4, rh);
    x = FindBarPlace(EditFileTypes, x, st.fileTypesWidth, rh, true) + 2;
    FindBarPlace(ResizerFileTypes, x, 8, rh);
    const int helpWidth = FindBarOwnWidth(ButtonFilesHelp);
    // Help is pinned to the right edge; this row has no filler before it.
    FindBarPlace(ButtonFilesHelp, width() - helpWidth, helpWidth, rh);
}

namespace {
int FindBarClampWidth(int width)
{
    // A width is kept between 30 and 800: 790 dragged by +25 gives 800, and 40 dragged by −20
    // gives 30.
    return qBound(30, width, 800);
}
} // namespace

void TFormFindBar::On_LineFind_resize(int dx)
{
    // The drag distance is added to the stored width, and every row is laid out again with it.
    State().findWidth = FindBarClampWidth(State().findWidth + dx);
    LayoutRows();
}

void TFormFindBar::On_LineFindIn_resize(int dx)
{
    State().findInWidth = FindBarClampWidth(State().findInWidth + dx);
    LayoutRows();
}

void TFormFindBar::On_LineFileTypes_resize(int dx)
{
    State().fileTypesWidth = FindBarClampWidth(State().fileTypesWidth + dx);
    LayoutRows();
}

// ---------------------------------------------------------------- close buttons

void TFormFindBar::on_ButtonFindClose_clicked()
{
    HideBar();
}

void TFormFindBar::on_ButtonReplaceClose_clicked()
{
    // Closing the replace row keeps the other rows: mode 3 goes to mode 2 and mode 1 to mode 0.
    // Any other mode hides the bar.
    if (m_mode == 3)
        ShowBar(2);
    else if (m_mode == 1)
        ShowBar(0);
    else
        HideBar();
}

void TFormFindBar::on_ButtonFilesClose_clicked()
{
    // Closing the files row goes back to in-page find or replace only when a current page exists;
    // without one, the bar hides.
    if (CurrentPage() && m_mode == 2)
        ShowBar(0);
    else if (CurrentPage() && m_mode == 3)
        ShowBar(1);
    else
        HideBar();
}

// ---------------------------------------------------------------- colours

void TFormFindBar::ApplyThemeColors()
{
    const RTheme &theme = RTheme::Current();
    QPalette line = LineBar->palette();
    line.setBrush(QPalette::All, QPalette::WindowText, theme.GetColor(71));
    LineBar->setPalette(line);
    for (RToolButton *b : {EditFindValue->button, EditReplaceValue->button, EditFindIn->button,
                           EditFileTypes->button}) {
        QPalette p = b->palette();
        p.setBrush(QPalette::All, QPalette::Mid, theme.GetColor(70));
        b->setPalette(p);
    }
    for (QLineEdit *e : {EditFindHexBytes, EditReplaceHexBytes}) {
        QPalette p = e->palette();
        // The previews take the window's background, so they read as text on the bar rather than
        // as input boxes.
        p.setBrush(QPalette::All, QPalette::Base, palette().color(QPalette::Window));
        p.setBrush(QPalette::All, QPalette::Text, theme.GetColor(72));
        e->setPalette(p);
    }
    QPalette all = ButtonFindAll->palette();
    // The Find All text uses the palette's Mid colour.
    all.setBrush(QPalette::All, QPalette::ButtonText, palette().color(QPalette::Mid));
    ButtonFindAll->setPalette(all);
}

void TFormFindBar::SetValueError(bool on)
{
    // The flag caches the last state, so the palette is set again only when the state changes.
    if (int(on) == m_valueError)
        return;
    m_valueError = on ? 1 : 0;
    // Turning the error off restores the application palette; turning it on tints the box's base
    // and button with the theme colour.
    QPalette p = QApplication::palette();
    if (on) {
        QColor c = FindBarSlotColor(RTheme::Current().GetColorValue(11));
        c.setAlpha(255);
        p.setBrush(QPalette::All, QPalette::Base, c);
        p.setBrush(QPalette::All, QPalette::Button, c);
    }
    EditFindValue->setPalette(p);
}

// ---------------------------------------------------------------- types

QString TFormFindBar::GetTypeName(int type, bool shortName, bool letter)
{
    // Out-of-range types give an empty name.
    if (type < 0 || type >= FIND_TYPE_COUNT)
        return QString();
    QString name = QLatin1String(kFindBarTypeNames[type][shortName ? 1 : 0]);
    // With letter set, the type's specifier is appended in parentheses, as shown in the type
    // lists.
    if (letter)
        name += QStringLiteral(" (") + GetFindTypeSpecifier(type) + QLatin1Char(')');
    return name;
}

QString TFormFindBar::GetFindTypeSpecifier(int type)
{
    return FindTypeLetter(type);
}

int TFormFindBar::GetEffectiveFindType() const
{
    // A type specifier inside the value overrides the bar's type when AllowTypeSpecifiers is on. A
    // negative result means there was none, so the bar's type is used.
    const int t = ParseTypeSpecifier(EditFindValue->text(), Settings().AllowTypeSpecifiers != 0,
                                     nullptr);
    return t >= 0 ? t : FindType();
}

int TFormFindBar::GetByteOrder() const
{
    // The byte order comes from the current page, else from the first file interface, else it is
    // 0.
    if (TFormEdit *page = CurrentPage())
        return page->GetEndian();
    if (gConfig && gConfig->FileInterfaces.Count > 0)
        return gConfig->FileInterfaces.At<RFileInterface>(0)->endian;
    return 0;
}

int TFormFindBar::GetSearchCharSet() const
{
    // The character set comes from the current page, else from the interface named "Text", else it
    // is 1.
    if (TFormEdit *page = CurrentPage())
        return page->GetCharSetIndex();
    RFileInterface *text = gConfig ? gConfig->FindInterfaceByName(QStringLiteral("Text")) : nullptr;
    return text ? text->charSet : 1;
}

void TFormFindBar::ShowTypeList(RToolButton *button, int count, int current, ListChoice chosen)
{
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries << GetTypeName(i, false, true);
    // The current type is preselected by its text; a current value out of range gives an empty
    // string, so nothing is preselected. The chosen entry goes to the given member slot.
    ShowBarList(button, button, m_barsBelow, entries.value(current), entries, this,
                [this, chosen](const QString &text, int index) { (this->*chosen)(text, index); });
}

void TFormFindBar::on_ButtonFindType_pressed()
{
    ShowTypeList(ButtonFindType, FIND_TYPE_COUNT, FindType(),
                 &TFormFindBar::On_ListFindType_selected);
}

void TFormFindBar::on_ButtonReplaceType_pressed()
{
    // The replace list offers only the types up to FIND_DOUBLE.
    ShowTypeList(ButtonReplaceType, FIND_DOUBLE + 1, ReplaceType(),
                 &TFormFindBar::On_ListReplaceType_selected);
}

void TFormFindBar::On_ListFindType_selected(const QString &, int index)
{
    if (index < 0 || index >= FIND_TYPE_COUNT)
        return;
    if (index != FindType()) {
        State().findType[qBound(0, m_context, 3)] = index;
        // A type change resets the position to −1, so the next Up or Down goes to entry 0:
        // qBound(0, −1 ± 1, n − 1) is 0.
        m_historyPos[0] = -1;
    }
    ButtonFindType->setText(GetTypeName(index, true, false) + QLatin1Char(':'));
    LayoutRows();
    // The type changes what the value means, so the previews are computed again.
    UpdateHexBytesAfterFindEdit();
    EditFindValue->setFocus(Qt::OtherFocusReason);
    EditFindValue->activateWindow();
}

void TFormFindBar::On_ListReplaceType_selected(const QString &, int index)
{
    if (index < 0 || index > FIND_DOUBLE)
        return;
    if (index != ReplaceType()) {
        State().replaceType[qBound(0, m_context, 3)] = index;
        m_historyPos[1] = -1;
    }
    ButtonReplaceType->setText(GetTypeName(index, true, false) + QLatin1Char(':'));
    LayoutRows();
    UpdateReplaceHexBytes();
    EditReplaceValue->setFocus(Qt::OtherFocusReason);
    EditReplaceValue->activateWindow();
}

// ---------------------------------------------------------------- previews

void TFormFindBar::UpdateFindHexBytes()
{
    int error = 0;
    // The error output is not used here; only the preview text is shown.
    const QString text =
        RFind::GetFindValueText(MainFind(), EditFindValue->text(), FindType(), GetByteOrder(),
                                GetSearchCharSet(), Settings(), &error);
    EditFindHexBytes->setText(text);
    // The cursor goes to position 0, so a long preview shows its start.
    EditFindHexBytes->setCursorPosition(0);
}

void TFormFindBar::UpdateReplaceHexBytes()
{
    int error = 0;
    const QString text =
        RFind::GetReplaceValueText(MainFind(), EditReplaceValue->text(), ReplaceType(),
                                   GetByteOrder(), GetSearchCharSet(), Settings(), &error);
    EditReplaceHexBytes->setText(text);
    EditReplaceHexBytes->setCursorPosition(0);
}

void TFormFindBar::UpdateHexBytes()
{
    UpdateFindHexBytes();
    // Without a replace row, the replace preview is not computed.
    if (m_mode == 1 || m_mode == 3)
        UpdateReplaceHexBytes();
}

void TFormFindBar::UpdateHexBytesAfterFindEdit()
{
    UpdateFindHexBytes();
    if ((m_mode == 1 || m_mode == 3) && Settings().PadWithZeros)
        UpdateReplaceHexBytes();
}

void TFormFindBar::UpdateOptionsButton()
{
    const RFindSettings &s = Settings();
    QString letters;
    // The button lists the active options as letters: C for match case, W for whole word, and R
    // for method 2. Match case with method 2 gives "Optio&ns (CR)".
    if (s.MatchCase)
        letters += QLatin1Char('C');
    if (s.WholeWord)
        letters += QLatin1Char('W');
    if (s.Method == 2)
        letters += QLatin1Char('R');
    SetTextWithoutMnemonicKey(ButtonOptions, letters.isEmpty()
                                                 ? QStringLiteral("Optio&ns")
                                                 : QStringLiteral("Optio&ns (") + letters +
                                                       QLatin1Char(')'));
}

void TFormFindBar::on_ButtonOptions_pressed()
{
    // The options popup is created on first use and reused after that.
    if (!m_options)
        m_options = new TFormFindBarOptions(this);
    const QRect r(ButtonOptions->mapToGlobal(QPoint(0, 0)), ButtonOptions->size());
    m_options->ShowOptions(ButtonOptions, m_barsBelow, r, this, &Settings(), m_mode, FindType(),
                           CurrentPage(), State().advancedOptionsExpanded);
}

// ---------------------------------------------------------------- selection

int TFormFindBar::TakeSelectionAsFindValue()
{
    // Returns 1 only when the value box was filled from the selection, and 0 in every other case.
    TFormEdit *page = CurrentPage();
    if (!page || !page->GetFile())
        return 0;
    const Rint64 size = page->GetSelectionSize();
    const int type = FindType();
    // Only selections of 1 to 1024 bytes are taken, and only for types from FIND_TEXT to
    // FIND_UNICODE.
    if (size <= 0 || size > 1024 || type < FIND_TEXT || type > FIND_UNICODE)
        return 0;
    QByteArray bytes(int(size), '\0');
    const Rint64 got =
        page->GetFile()->ReadBytes(page->GetSelectionStart(), size, bytes.data());
    // If fewer bytes are read than were selected, the current value is left as it is.
    if (got != size)
        return 0;
    const RFindSettings &s = Settings();
    const int charSet = page->GetCharSetIndex();
    const int endian = page->GetEndian();
    // A regular expression that already matches the whole selection stays.
    const QString current = EditFindValue->text();
    // In method 2, a value with special characters that already matches the whole decoded
    // selection is kept. For example, "fo+" against a selection of "foo" matches, so the value
    // stays and the function returns 0.
    if (s.Method == 2) {
        bool special = false;
        for (const char *c = kFindBarRegexChars; *c && !special; ++c)
            special = current.contains(QLatin1Char(*c));
        if (special) {
            int set = FindTypeToCharSet(charSet, type);
            // When the type maps to no character set, set 1 is used to decode the selection.
            if (set < 0)
                set = 1;
            const QString subject = DecodeFindText(
                reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size(), set, endian);
            QRegularExpression re(QRegularExpression::anchoredPattern(current),
                                  s.MatchCase ? QRegularExpression::NoPatternOption
                                              : QRegularExpression::CaseInsensitiveOption);
            if (re.isValid() && re.match(subject).hasMatch())
                return 0;
        }
    }
    QString value;
    // Hex bytes become the regex hex form in method 2 and number text with argument 2 otherwise.
    if (type == FIND_HEX)
        value = s.Method == 2 ? BytesToRegexHex(bytes.constData(), bytes.size())
                              : BytesToNumberText(bytes.constData(), bytes.size(), 2);
    else
        value = DecodeFindText(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size(),
                               type == FIND_TEXT ? charSet : FindTypeToCharSet(charSet, type),
                               endian);
    EditFindValue->setText(value);
    return 1;
}

bool TFormFindBar::WillQuickFindUseSelection() const
{
    TFormEdit *page = CurrentPage();
    // Quick find uses the selection only when the setting is on, the editor has the focus and
    // something is selected.
    return Settings().QuickFindNextPrevious && page && page->EditorHasFocus() &&
           page->GetSelectionSize() > 0;
}

// ---------------------------------------------------------------- histories

void TFormFindBar::AddToHistory(int which, const QString &value, int type)
{
    if (!gConfig)
        return;
    QString stored = value;
    // A value without a specifier is stored with ',' and its type's letter, so the entry remembers
    // its type.
    if (ParseTypeSpecifier(value, true, nullptr) < 0)
        stored += QLatin1Char(',') + GetFindTypeSpecifier(type);
    // Entries of 4096 characters or more are not stored.
    if (stored.size() >= 4096)
        return;
    (which == 0 ? gConfig->FindHistory : gConfig->ReplaceHistory).Add(stored);
}

namespace {
QStringList FindBarStripped(const RHistoryList &list)
{
    QStringList out;
    for (int i = 0; i < list.GetCount(); ++i) {
        QString rest;
        // A parsed specifier is stripped for display; entries without one are shown as stored.
        if (ParseTypeSpecifier(list.Get(i), true, &rest) >= 0)
            out << rest;
        else
            out << list.Get(i);
    }
    return out;
}
} // namespace

QStringList TFormFindBar::GetFindHistory() const
{
    return gConfig ? FindBarStripped(gConfig->FindHistory) : QStringList();
}

QStringList TFormFindBar::GetReplaceHistory() const
{
    return gConfig ? FindBarStripped(gConfig->ReplaceHistory) : QStringList();
}

QStringList TFormFindBar::GetFindInList() const
{
    // The two scope names always come first, and history entries equal to either of them are
    // skipped.
    const QString all = RFind::GetScopeName(0), project = RFind::GetScopeName(1);
    QStringList out{all, project};
    if (!gConfig)
        return out;
    const RHistoryList &h = gConfig->FindInFilesFolderHistory;
    for (int i = 0; i < h.GetCount(); ++i)
        if (h.Get(i) != all && h.Get(i) != project)
            out << h.Get(i);
    return out;
}

QStringList TFormFindBar::GetFileTypesHistory() const
{
    QStringList out;
    if (!gConfig)
        return out;
    const RHistoryList &h = gConfig->FindInFilesMaskHistory;
    for (int i = 0; i < h.GetCount(); ++i)
        out << h.Get(i);
    return out;
}

int &TFormFindBar::HistoryPosRef(QWidget *box)
{
    // Indices: 0 is find, 1 is replace, 2 is the folder and 3 is the file types. Any other widget
    // maps to the find position.
    if (box == EditReplaceValue)
        return m_historyPos[1];
    if (box == EditFindIn)
        return m_historyPos[2];
    if (box == EditFileTypes)
        return m_historyPos[3];
    return m_historyPos[0];
}

void TFormFindBar::StepHistory(QWidget *box, int step)
{
    QStringList list;
    if (box == EditFindValue)
        list = GetFindHistory();
    else if (box == EditReplaceValue)
        list = GetReplaceHistory();
    else if (box == EditFindIn)
        list = GetFindInList();
    else if (box == EditFileTypes)
        list = GetFileTypesHistory();
    else
        return;
    if (list.isEmpty())
        return;
    int &pos = HistoryPosRef(box);
    // The position is clamped to the list. With 3 entries, position 2 and a step of +1 give 2
    // again, so nothing changes.
    const int next = qBound(0, pos + step, int(list.size()) - 1);
    if (next == pos)
        return;
    pos = next;
    // The static cast holds because only the four line edits get this far.
    static_cast<QLineEdit *>(box)->setText(list.at(next));
    if (box == EditFindValue)
        UpdateHexBytesAfterFindEdit();
    else if (box == EditReplaceValue)
        UpdateReplaceHexBytes();
}

void TFormFindBar::ShowHistoryList(RLineEditPopup *box, const QStringList &entries,
                                   ListChoice chosen)
{
    ShowBarList(box, box->button, m_barsBelow, box->text(), entries, this,
                [this, chosen](const QString &text, int index) { (this->*chosen)(text, index); });
}

void TFormFindBar::On_EditFindValue_popup()
{
    QStringList list = GetFindHistory();
    // The clear entry comes last, so its index equals the history count, which is what
    // On_ListFindHistory_selected checks.
    list << QStringLiteral("(clear find history)");
    ShowHistoryList(EditFindValue, list, &TFormFindBar::On_ListFindHistory_selected);
}

void TFormFindBar::On_EditReplaceValue_popup()
{
    ShowHistoryList(EditReplaceValue, GetReplaceHistory(),
                    &TFormFindBar::On_ListReplaceHistory_selected);
}

void TFormFindBar::On_EditFindIn_popup()
{
    ShowHistoryList(EditFindIn, GetFindInList(), &TFormFindBar::On_ListFindInHistory_selected);
}

void TFormFindBar::On_EditFileTypes_popup()
{
    ShowHistoryList(EditFileTypes, GetFileTypesHistory(),
                    &TFormFindBar::On_ListFileTypesHistory_selected);
}

void TFormFindBar::On_ListFindHistory_selected(const QString &text, int index)
{
    // An index equal to the history count means the clear entry was chosen: the box is emptied and
    // the position reset before the histories are cleared.
    if (index == GetFindHistory().size()) {
        EditFindValue->clear();
        m_historyPos[0] = -1;
        ClearHistories();
    } else {
        m_historyPos[0] = index;
        EditFindValue->setText(text);
    }
    EditFindValue->setFocus(Qt::OtherFocusReason);
    EditFindValue->activateWindow();
    UpdateHexBytesAfterFindEdit();
}

void TFormFindBar::On_ListReplaceHistory_selected(const QString &text, int index)
{
    m_historyPos[1] = index;
    EditReplaceValue->setText(text);
    EditReplaceValue->setFocus(Qt::OtherFocusReason);
    UpdateReplaceHexBytes();
}

void TFormFindBar::On_ListFindInHistory_selected(const QString &text, int index)
{
    m_historyPos[2] = index;
    EditFindIn->setText(text);
    EditFindIn->setFocus(Qt::OtherFocusReason);
    UpdateFileTypesEnabled();
}

void TFormFindBar::On_ListFileTypesHistory_selected(const QString &text, int index)
{
    m_historyPos[3] = index;
    EditFileTypes->setText(text);
    EditFileTypes->setFocus(Qt::OtherFocusReason);
}

void TFormFindBar::ClearHistories()
{
    if (!gConfig)
        return;
    RHistoryList *lists[4] = {&gConfig->FindHistory, &gConfig->ReplaceHistory,
                              &gConfig->FindInFilesFolderHistory, &gConfig->FindInFilesMaskHistory};
    // The hook gets four flags in the order find, replace, folder, file types, and the lists it
    // marks are cleared only if it returns true. Without a hook, the clear-history form does the
    // job.
    if (ClearHistoryHook) {
        bool clear[4] = {false, false, false, false};
        if (ClearHistoryHook(clear))
            for (int i = 0; i < 4; ++i)
                if (clear[i])
                    lists[i]->Clear();
        return;
    }
    TFormFindClearHistory::ClearHistories(this, lists[0], lists[1], lists[2], lists[3]);
}

void TFormFindBar::UpdateFileTypesEnabled()
{
    // When the folder text names scope 0, the file types box is disabled along with its label.
    const bool on = RFind::GetScopeIndex(EditFindIn->text()) != 0;
    LabelFileTypes->setEnabled(on);
    EditFileTypes->setEnabled(on);
}

void TFormFindBar::on_EditFindIn_textChanged(const QString &)
{
    if (m_mode >= 2)
        UpdateFileTypesEnabled();
}

void TFormFindBar::on_ButtonBrowse_clicked()
{
    QString start;
    // The dialog starts in the folder box's path with its variables expanded.
    ExpandPathVariables(EditFindIn->text(), start);
    QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"),
                                                       start, QFileDialog::ShowDirsOnly);
    // A cancelled dialog leaves the folder box unchanged.
    if (folder.isEmpty())
        return;
    // The chosen folder gets a trailing separator before it goes into the box.
    SetTrailingSeparator(folder, true);
    EditFindIn->setText(folder);
}

QString TFormFindBar::GetHighlightValue(int *valid, int *matchFlags) const
{
    const int barType = FindType();
    QString rest;
    const int spec = ParseTypeSpecifier(EditFindValue->text(), true, &rest);
    const int effective = spec >= 0 ? spec : barType;
    // Variable types cannot be highlighted, so valid is set to 0 and the text is empty.
    if (IsVariableFindType(effective)) {
        if (valid)
            *valid = 0;
        return QString();
    }
    QString value = EditFindValue->text();
    // For hex and for the types from EBCDIC on, the bar's specifier is appended when the user
    // typed none, so the highlight uses the same type. Text, ASCII and Unicode values go through
    // as typed.
    if (spec < 0 && (barType == FIND_HEX || barType >= FIND_EBCDIC))
        value += QLatin1Char(',') + GetFindTypeSpecifier(barType);
    if (valid)
        *valid = 1;
    if (matchFlags)
        *matchFlags = (Settings().MatchCase ? 1 : 0) | (Settings().WholeWord ? 2 : 0);
    return value;
}

// ---------------------------------------------------------------- Find All menu

void TFormFindBar::on_ButtonFindAll_popup()
{
    // A second press while the menu is up only releases the button.
    if (ButtonFindAll->isDown()) {
        ButtonFindAll->setDown(false);
        return;
    }
    // The menu is sized first, so the height used for the position above the button is correct.
    FindAllMenu->adjustSize();
    const QPoint below = ButtonFindAll->mapToGlobal(QPoint(0, ButtonFindAll->height()));
    const QPoint above =
        ButtonFindAll->mapToGlobal(QPoint(0, -FindAllMenu->sizeHint().height()));
    // The menu opens above the button when the bars sit below the editor, and below it otherwise.
    FindAllMenu->popup(m_barsBelow ? above : below);
    ButtonFindAll->setDown(true);
}

void TFormFindBar::On_FindBarMenu_aboutToHide()
{
    // The button stays down while the mouse is over it, since the click that closes the menu lands
    // there.
    if (!ButtonFindAll->underMouse())
        ButtonFindAll->setDown(false);
    ButtonFindAll->update();
    // Ten milliseconds later, the button is released if the menu has not opened again.
    QTimer::singleShot(10, this, &TFormFindBar::On_ButtonFindAll_checkState);
}

void TFormFindBar::On_ButtonFindAll_checkState()
{
    if (!FindAllMenu->isVisible())
        ButtonFindAll->setDown(false);
}

void TFormFindBar::On_AddHighlighter()
{
    if (RPageHost *h = RPageHost::Get())
        if (QAction *a = h->WindowAction(QStringLiteral("ActionViewHighlightAdd")))
            a->trigger();
}

void TFormFindBar::On_FindBarCount()
{
    Count();
}
