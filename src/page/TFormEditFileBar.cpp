// The file bar above the top-most editor area, the run bar overlaid on the
// editor's top right corner and their context menus and option bits.
#include "page/TFormEdit.h"

#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RSyntax.h"
#include "document/RFile.h"
#include "editor/RRuler.h"
#include "editor/RScrollAreaOrvo.h"
#include "page/RPageHost.h"
#include "syntax/RTheme.h"
#include "widgets/RDockHeader.h"
#include "widgets/RToolButton.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

// The settings the file bar reads: the program's, or defaults of its own
// while no settings exist (pages made without a main window).
RConfig *FileBarSettings()
{
    // Uses gConfig whenever it is set; otherwise returns one RConfig made on the first such call,
    // so every later reader and every write through the returned pointer share that same object
    // rather than a fresh set of defaults.
    if (gConfig)
        return gConfig;
    static RConfig *fallback = new RConfig;
    return fallback;
}

// The current theme's painted value of a slot, turned into a QColor for palettes.
QColor FileBarThemeColor(int slot)
{
    return ColorToQColor(RTheme::Current().GetColorValue(slot));
}

// The tool tip and shortcut text of a main-window action (empty without one).
QString WindowActionToolTip(const char *name)
{
    // Looks the action up by object name on the host; with no such action the result is empty, so
    // a caller's "Hide " + tip yields just "Hide ".
    QAction *a = RPageHost::Get()->WindowAction(QLatin1String(name));
    return a ? a->toolTip() : QString();
}

QString WindowActionShortcut(const char *name)
{
    // Empty both when the action is missing and when it has no key sequence; otherwise the
    // shortcut in the platform's native notation, ready to append in parentheses.
    QAction *a = RPageHost::Get()->WindowAction(QLatin1String(name));
    return a && !a->shortcut().isEmpty() ? a->shortcut().toString(QKeySequence::NativeText)
                                         : QString();
}

// An icon of the resources; a missing one leaves the button its text.
void SetFloatingIcon(RToolButton *b, const char *file, const QString &fallbackText)
{
    // A path in the Qt resource system, which QFile::exists can check; the button shows the icon
    // alone when it is found and the fallback text alone when it is not.
    const QString path = QStringLiteral(":/Icons/resources/") + QLatin1String(file);
    if (QFile::exists(path)) {
        b->setIcon(QIcon(path));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        b->setText(fallbackText);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
}

// The index of each name here is the index of its button in floatingDebugButtons, because
// CreateOverlaidButtons pushes them in this order, and it is the type that
// IsOverlaidDebugButtonShown is asked about.
const char *const kDebugActionNames[6] = {"ActionDebugContinue", "ActionDebugPause",
                                          "ActionDebugStop",     "ActionDebugStepOver",
                                          "ActionDebugStepInto", "ActionDebugStepOut"};

} // namespace

// ---- option bits

int32_t &TFormEdit::FileBarOptionMask()
{
    // Returns a reference into the settings, not a copy: index 2 for script and template pages, 1
    // for hex mode, 0 otherwise, so a change made through it applies to every page of that kind
    // that reads the same settings.
    RConfig *cfg = FileBarSettings();
    if (IsScriptOrTemplatePage())
        return cfg->FileBarItems[2];
    return IsHexMode() ? cfg->FileBarItems[1] : cfg->FileBarItems[0];
}

// Bit 2 is Run Script, 4 Run Template, 8 Syntax, 16 Repository and 32 Run on File, as the action
// slots below pass them.
void TFormEdit::SetFileBarOption(int bit, bool on)
{
    int32_t &mask = FileBarOptionMask();
    // Turning on 4 or 8 clears the other: a mask of 4 with bit 8 switched on becomes 12, then 8.
    if (on) {
        mask |= bit;
        // Run Template and Syntax share one chooser.
        if (bit == 4)
            mask &= ~8;
        else if (bit == 8)
            mask &= ~4;
    } else {
        mask &= ~bit;
    }
    // Rebuilds this page's bar only, from the mask just changed.
    BuildFileBar();
}

RScrollAreaOrvo *TFormEdit::FileBarArea() const
{
    // With the split view shown the top area carries the file bar; otherwise the single ScrollArea
    // does.
    return IsSplitViewShown() ? ScrollAreaTop : ScrollArea;
}

QAction *TFormEdit::FileBarAction(const char *name, const char *caption)
{
    // Looks for an existing action of this page by name and creates one only when none is found.
    QAction *a = PageAction(name);
    if (!a) {
        // Made after the name-based connections: connected here.
        a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        actions.push_back(a);
        // For example "ActionFileBarRunScript" gives "on_ActionFileBarRunScript_triggered(bool)",
        // one of the slots below; when no slot of that signature exists the new action stays
        // unconnected.
        const QByteArray slot = QByteArray("on_") + name + "_triggered(bool)";
        const int index = metaObject()->indexOfSlot(slot.constData());
        if (index >= 0)
            QMetaObject::connect(a, a->metaObject()->indexOfSignal("triggered(bool)"), this,
                                 index);
    }
    // Set on every call, while the caption is filled in only when the action has no text yet, so
    // an existing text wins over the one passed here.
    a->setCheckable(true);
    if (a->text().isEmpty())
        a->setText(QLatin1String(caption));
    return a;
}

// ---- the file bar

void TFormEdit::BuildFileBar()
{
    ++buildFileBarCalls;
    RConfig *cfg = FileBarSettings();
    const bool sourcePage = IsScriptOrTemplatePage();
    const int shown = sourcePage ? cfg->FileBarEnabledScripts : cfg->FileBarEnabled;
    const int flags = FileBarOptionMask();
    RScrollAreaOrvo *area = FileBarArea();
    // Hiding the other area's bar and show button keeps at most one file bar on the page when the
    // split view is toggled.
    RScrollAreaOrvo *other = area == ScrollArea ? ScrollAreaTop : ScrollArea;
    other->FileBar->hide();
    other->ButtonShow->hide();
    RDockHeader *bar = area->FileBar;
    bar->setVisible(shown != 0);
    if (bar->contextMenuPolicy() != Qt::CustomContextMenu)
        bar->setContextMenuPolicy(Qt::CustomContextMenu);

    const QFontMetrics fm(bar->font());
    // Fixed to the ruler's minimum height, or to the font height plus 2 when that is taller, so
    // the bar lines up with the ruler beside it.
    const int height = qMax(area->Ruler->minimumHeight(), fm.height() + 2);
    bar->setMinimumHeight(height);
    bar->setMaximumHeight(height);

    // Starting at -1 puts the first button at x 0: a ButtonHide 16 wide takes 0 to 15, right
    // becomes 15, the gap makes it 18, and the next button starts at 19.
    int right = -1; // right edge of the last placed button
    auto place = [&](QToolButton *b, int width) {
        b->setGeometry(right + 1, 0, width, height);
        b->show();
        right += width;
    };
    auto placeText = [&](QToolButton *b, const QString &text) {
        b->setText(text);
        // A text button's width is the text's advance plus 29 pixels for its padding and arrow.
        place(b, fm.horizontalAdvance(text) + 29);
    };

    const QString viewTip = WindowActionToolTip("ActionViewFileBarOld");
    area->ButtonHide->setToolTip(QStringLiteral("Hide ") + viewTip);
    place(area->ButtonHide, area->ButtonHide->width());
    right += 3;

    QString editAs = QStringLiteral("Edit As: ");
    if (fileInterface)
        editAs += StripAmpersands(fileInterface->name);
    // The wrap marker appears only in text mode, even when wordWrap is set.
    if (wordWrap && IsTextMode())
        editAs += QStringLiteral(" /wrap");
    if (columnMode)
        editAs += QStringLiteral(" /col");
    placeText(area->ButtonEditAs, editAs);
    right += 3;

    // The run button is placed only once a script has been chosen; otherwise it is hidden so that
    // it cannot stay at a position left over from an earlier layout.
    if (flags & 2) {
        const bool chosen = !scriptName.isEmpty();
        placeText(area->ButtonChooseScript,
                  chosen ? QStringLiteral("Run Script: ") + ExtractFileName(scriptName)
                         : QStringLiteral("Run Script"));
        area->ButtonChooseScript->setToolTip(scriptName);
        if (chosen)
            place(area->ButtonRunScript, area->ButtonRunScript->width());
        else
            area->ButtonRunScript->hide();
        right += 3;
    } else {
        area->ButtonChooseScript->hide();
        area->ButtonRunScript->hide();
    }

    // Either bit shows the one shared chooser; with bit 8 it is labelled Syntax and shows the base
    // name, otherwise Run Template and the full file name.
    if (flags & (4 | 8)) {
        const bool syntaxMode = (flags & 8) != 0;
        // Only a name chosen for the page shows: the syntax the file is
        // highlighted with is the status bar's.
        const QString name = templateName;
        QString text;
        if (name.isEmpty())
            text = syntaxMode ? QStringLiteral("Syntax") : QStringLiteral("Run Template");
        else if (syntaxMode)
            text = QStringLiteral("Syntax: ") + ExtractFileBaseName(name);
        else
            text = QStringLiteral("Run Template: ") + ExtractFileName(name);
        placeText(area->ButtonChooseTemplate, text);
        area->ButtonChooseTemplate->setToolTip(name);
        if (!templateName.isEmpty())
            place(area->ButtonRunTemplate, area->ButtonRunTemplate->width());
        else
            area->ButtonRunTemplate->hide();
        right += 3;
    } else {
        area->ButtonChooseTemplate->hide();
        area->ButtonRunTemplate->hide();
    }

    // Only on script and template pages; the menu is built when the button is first shown and then
    // kept.
    if ((flags & 16) && sourcePage) {
        right += 3;
        place(area->ButtonRepository, area->ButtonRepository->width());
        if (!area->ButtonRepository->menu()) {
            area->ButtonRepository->setMenu(BuildRepositoryMenu());
            area->ButtonRepository->setPopupMode(QToolButton::InstantPopup);
        }
        // The icon is placed only for a positive repositoryId, with 15 extra pixels after it.
        if (repositoryId > 0) {
            place(area->ButtonRepositoryIcon, area->ButtonRepositoryIcon->width());
            right += 15;
        } else {
            area->ButtonRepositoryIcon->hide();
        }
        right += 3;
    } else {
        area->ButtonRepository->hide();
        area->ButtonRepositoryIcon->hide();
    }

    if ((flags & 32) && sourcePage) {
        const bool chosen = !runOnFileName.isEmpty();
        QString target = ExtractFileName(runOnFileName);
        // Ampersands are doubled so the button shows them instead of taking them as a mnemonic
        // marker.
        target.replace(QLatin1Char('&'), QStringLiteral("&&"));
        placeText(area->ButtonChooseFile, chosen ? QStringLiteral("Run on File: ") + target
                                                 : QStringLiteral("Run on File"));
        area->ButtonChooseFile->setToolTip(runOnFileName);
        // Unlike the script and template run buttons, this one is placed whether or not a file has
        // been chosen.
        place(area->ButtonRunFile, area->ButtonRunFile->width());
        right += 3;
    } else {
        area->ButtonChooseFile->hide();
        area->ButtonRunFile->hide();
    }

    // The show button is sized to the ruler, 12 pixels wide, and hidden here whenever the bar is
    // rebuilt.
    RToolButton *show = area->ButtonShow;
    show->setMinimumHeight(area->Ruler->minimumHeight());
    show->setMaximumHeight(area->Ruler->maximumHeight());
    show->setMinimumWidth(12);
    show->setMaximumWidth(12);
    show->hide();
    show->setToolTip(QStringLiteral("Show ") + viewTip);

    // Runs last because LayoutFileBar and LayoutOverlaidButtons read the bar's visibility and
    // maximum height, which are set above.
    UpdateRepositoryIcon();
    UpdateFileBarToolTips();
    LayoutFileBar();
}

void TFormEdit::UpdateFileBarToolTips()
{
    RScrollAreaOrvo *area = FileBarArea();
    const QString templateTip = WindowActionToolTip("ActionTemplateRun");
    const QString scriptTip = WindowActionToolTip("ActionScriptRun");
    area->ButtonRunTemplate->setToolTip(templateTip);
    area->ButtonRunScript->setToolTip(scriptTip);
    // The run-on-file button takes the script tooltip or the template tooltip, according to the
    // page's interface.
    area->ButtonRunFile->setToolTip(IsScriptInterface() ? scriptTip : templateTip);
}

void TFormEdit::LayoutFileBar()
{
    RPageHost *host = RPageHost::Get();
    RConfig *cfg = FileBarSettings();
    bool useBar = false;
    int barHeight = 0;
    auto hideDebug = [this] {
        for (RToolButton *b : floatingDebugButtons)
            b->hide();
    };
    // Pages that are not script or template pages, and pages with a calculator, get at most the
    // syntax refresh button, and only when the file is a syntax definition.
    if (!IsScriptOrTemplatePage() || HasCalculator()) {
        if (IsSyntaxDefinitionFile()) {
            CreateOverlaidSyntaxButton();
            ButtonFloatingRunSyntax->show();
            if (ButtonFloatingRun)
                ButtonFloatingRun->hide();
            if (ButtonFloatingRepository)
                ButtonFloatingRepository->hide();
            hideDebug();
            LayoutOverlaidButtons();
            barHeight = ButtonFloatingRunSyntax->height();
            useBar = true;
        } else {
            for (RToolButton *b : {ButtonFloatingRun, ButtonFloatingRepository,
                                   ButtonFloatingRunSyntax})
                if (b)
                    b->hide();
            hideDebug();
        }
    } else {
        // The overlaid buttons are created the first time a script or template page lays out its
        // bar.
        if (!ButtonFloatingRun)
            CreateOverlaidButtons();
        // While the run thread is running and the debug option is on, the debug buttons replace
        // the run and repository buttons.
        if (host->IsRunThreadRunning() && cfg->FileBarShowDebug) {
            for (int i = 0; i < int(floatingDebugButtons.size()); ++i)
                floatingDebugButtons[size_t(i)]->setVisible(IsOverlaidDebugButtonShown(i));
            ButtonFloatingRun->hide();
            ButtonFloatingRepository->hide();
            useBar = true;
        } else {
            ButtonFloatingRun->setVisible(cfg->FileBarShowRun != 0);
            ButtonFloatingRepository->setVisible(cfg->FileBarShowRepository != 0);
            useBar = cfg->FileBarShowRun || cfg->FileBarShowRepository;
            QString tip;
            const char *runAction = nullptr;
            if (IsTemplateInterface()) {
                // A template with no target file gets no shortcut text, because runAction stays
                // null.
                if (runOnFileName.isEmpty()) {
                    tip = QStringLiteral("Run Template on File");
                } else {
                    tip = QStringLiteral("Run Template on File: ") + ExtractFileName(runOnFileName);
                    runAction = "ActionTemplateRun";
                }
            } else {
                // For example, a script page whose target is a.bin reads "Run Script on File:
                // a.bin", followed by the shortcut in parentheses when the action has one.
                tip = runOnFileName.isEmpty()
                          ? QStringLiteral("Run Script")
                          : QStringLiteral("Run Script on File: ") + ExtractFileName(runOnFileName);
                runAction = "ActionScriptRun";
            }
            if (runAction) {
                const QString shortcut = WindowActionShortcut(runAction);
                if (!shortcut.isEmpty())
                    tip += QStringLiteral(" (") + shortcut + QLatin1Char(')');
            }
            ButtonFloatingRun->setToolTip(tip);
            hideDebug();
        }
        if (ButtonFloatingRunSyntax)
            ButtonFloatingRunSyntax->hide();
        LayoutOverlaidButtons();
        // Taken from the run button even when the debug buttons are the ones shown.
        barHeight = ButtonFloatingRun->height();
    }

    // The top-most mini map starts below the bar.
    const int topHeight = useBar ? barHeight + 4 : 1;
    // The spacer is barHeight plus 4, matching the 4-pixel offset used in LayoutOverlaidButtons: a
    // 24-pixel button gives 28, and with no bar it is 1; the other area is set back to 1.
    RScrollAreaOrvo *top = FileBarArea();
    RScrollAreaOrvo *other = top == ScrollArea ? ScrollAreaTop : ScrollArea;
    // A height is set only when either bound differs from the value wanted.
    if (top->SpacerMiniMapTop->minimumHeight() != topHeight ||
        top->SpacerMiniMapTop->maximumHeight() != topHeight)
        top->SpacerMiniMapTop->setFixedHeight(topHeight);
    if (other->SpacerMiniMapTop->minimumHeight() != 1 ||
        other->SpacerMiniMapTop->maximumHeight() != 1)
        other->SpacerMiniMapTop->setFixedHeight(1);
    // Zero whenever no overlaid button row is in use.
    floatingBarHeight = useBar ? barHeight : 0;
}

void TFormEdit::ApplyFloatingBarColors()
{
    // Does nothing until at least one kind of overlaid button exists; the buttons not yet made are
    // skipped below.
    if (!ButtonFloatingRun && !ButtonFloatingRunSyntax)
        return;
    QPalette p;
    // Text roles take theme slot 4 and background roles slot 13, so the buttons paint over the
    // editor's colours.
    const QColor text = FileBarThemeColor(4);
    const QColor back = FileBarThemeColor(13);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(role, text);
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::Button, back);
    std::vector<RToolButton *> buttons = floatingDebugButtons;
    buttons.push_back(ButtonFloatingRun);
    buttons.push_back(ButtonFloatingRepository);
    buttons.push_back(ButtonFloatingRunSyntax);
    for (RToolButton *b : buttons)
        if (b)
            b->setPalette(p);
}

// ---- the overlaid buttons

void TFormEdit::CreateOverlaidButtons()
{
    if (ButtonFloatingRun)
        return;
    InitPageIcons();
    // The buttons are children of the page rather than of an area, so they are positioned against
    // the page's width and can sit over either area.
    auto make = [this](const char *name) {
        auto *b = new RToolButton(this);
        b->setObjectName(QLatin1String(name));
        // The bar paints the editor's background behind its icons.
        b->transparent = 0;
        b->setAutoFillBackground(true);
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this,
                &TFormEdit::On_FileBarFloating_customContextMenuRequested);
        // Created hidden; LayoutFileBar decides which ones to show.
        b->hide();
        return b;
    };
    ButtonFloatingRun = make("ButtonFloatingRun");
    SetFloatingIcon(ButtonFloatingRun, "run_20.png", QStringLiteral("Run"));
    ButtonFloatingRun->setIconSize(QSize(8, 20));
    ButtonFloatingRun->setPopupMode(QToolButton::MenuButtonPopup);
    // The arrow is reported on press as the popup signal.
    ButtonFloatingRun->actOnPress = 1;
    connect(ButtonFloatingRun, &QToolButton::clicked, this,
            &TFormEdit::On_ButtonFloatingRun_Clicked);
    connect(ButtonFloatingRun, &RToolButton::popup, this, &TFormEdit::On_ButtonFloatingRun_Popup);
    // No layout manages these buttons, so each is given its size hint here.
    ButtonFloatingRun->resize(ButtonFloatingRun->sizeHint());

    ButtonFloatingRepository = make("ButtonFloatingRepository");
    SetFloatingIcon(ButtonFloatingRepository, "RepFileNone_20.png", QStringLiteral("Rep"));
    ButtonFloatingRepository->setIconSize(QSize(20, 20));
    ButtonFloatingRepository->setPopupMode(QToolButton::InstantPopup);
    ButtonFloatingRepository->setMenu(BuildRepositoryMenu());
    ButtonFloatingRepository->resize(ButtonFloatingRepository->sizeHint());

    RPageHost *host = RPageHost::Get();
    for (const char *name : kDebugActionNames) {
        // For example "ActionDebugStop" becomes the object name "ButtonFloatingDebugStop" on the
        // line below.
        RToolButton *b = make(name + 6); // "Debug..." after "Action"
        b->setObjectName(QStringLiteral("ButtonFloating") + QLatin1String(name + 6));
        // The default action supplies the button's icon and tooltip, and its click triggers the
        // main window's action.
        if (QAction *a = host->WindowAction(QLatin1String(name)))
            b->setDefaultAction(a);
        b->setIconSize(QSize(20, 20));
        // Every debug button takes the repository button's size hint, so all of them match in
        // size.
        b->resize(ButtonFloatingRepository->sizeHint());
        floatingDebugButtons.push_back(b);
    }
    // Positions and colours are applied only after every button exists.
    LayoutOverlaidButtons();
    ApplyFloatingBarColors();
    UpdateRepositoryIcon();
}

// Made on demand for syntax definition files, with the same opaque background as the other
// overlaid buttons but without their context menu.
void TFormEdit::CreateOverlaidSyntaxButton()
{
    if (ButtonFloatingRunSyntax)
        return;
    InitPageIcons();
    auto *b = new RToolButton(this);
    b->setObjectName(QStringLiteral("ButtonFloatingRunSyntax"));
    b->transparent = 0;
    b->setAutoFillBackground(true);
    SetFloatingIcon(b, "syntax_run_20.png", QStringLiteral("Refresh Syntax"));
    b->setIconSize(QSize(20, 20));
    b->resize(b->sizeHint());
    b->setToolTip(QStringLiteral("Refresh Syntax"));
    b->hide();
    connect(b, &QToolButton::clicked, this, &TFormEdit::On_ButtonFloatingRunSyntax_Clicked);
    ButtonFloatingRunSyntax = b;
    ApplyFloatingBarColors();
}

// While paused every type except 1 is shown; otherwise type 2 always is and type 1 only with the
// debugger enabled, so a run without the debugger shows just index 2.
bool TFormEdit::IsOverlaidDebugButtonShown(int type)
{
    RPageHost *host = RPageHost::Get();
    if (host->IsRunPaused())
        return type != 1;
    return type == 2 || (type == 1 && host->IsDebuggerEnabled());
}

void TFormEdit::LayoutOverlaidButtons()
{
    QScrollBar *bar = ScrollArea->ScrollBarRight;
    // The right edge is the page's width minus the lower area's right scroll bar, when that bar is
    // visible.
    const int edge = width() - (bar->isHidden() ? 0 : bar->width());
    // The bar sits 4 pixels into the top-most editor area, below a shown
    // file bar, where the mini map's top spacer leaves room for it.
    RScrollAreaOrvo *area = FileBarArea();
    const int top = 4 + (area->FileBar->isHidden() ? 0 : area->FileBar->maximumHeight());
    int x = edge;
    // Buttons are placed right to left: each goes against x and moves x left by its own width, and
    // raise keeps it above the editor.
    auto place = [&x, top](RToolButton *b) {
        if (!b)
            return;
        b->move(x - b->width(), top);
        x -= b->width();
        b->raise();
    };
    RConfig *cfg = FileBarSettings();
    if (ButtonFloatingRun && IsScriptOrTemplatePage() && !HasCalculator()) {
        if (RPageHost::Get()->IsRunThreadRunning() && cfg->FileBarShowDebug) {
            // Walking from the last index down leaves the shown debug buttons in array order from
            // left to right.
            for (int i = int(floatingDebugButtons.size()) - 1; i >= 0; --i)
                if (IsOverlaidDebugButtonShown(i))
                    place(floatingDebugButtons[size_t(i)]);
        } else {
            // The repository button is placed first, so it sits at the edge with the run button to
            // its left.
            if (cfg->FileBarShowRepository)
                place(ButtonFloatingRepository);
            if (cfg->FileBarShowRun)
                place(ButtonFloatingRun);
        }
    }
    // The syntax button is always placed at the edge, whatever x has reached.
    if (ButtonFloatingRunSyntax) {
        ButtonFloatingRunSyntax->move(edge - ButtonFloatingRunSyntax->width(), top);
        ButtonFloatingRunSyntax->raise();
    }
}

void TFormEdit::resizeEvent(QResizeEvent *event)
{
    // The base class handles the resize first, then the overlaid buttons follow the new width.
    REditPage::resizeEvent(event);
    LayoutOverlaidButtons();
}

bool TFormEdit::IsSyntaxDefinitionFile() const
{
    // An exact, case-sensitive match on the extension.
    return ExtractFileExt(GetFileName()) == QLatin1String(".syntaxorvo");
}

QString TFormEdit::GetFileNameWithViewNumber() const
{
    QString name = GetFileName();
    AppendViewNumber(name);
    return name;
}

// ---- context menus and option actions

void TFormEdit::On_FileBar_customContextMenuRequested(const QPoint &position)
{
    // Fetched on every request, so each action is sure to exist, be checkable and have its caption
    // before the menu uses it.
    QAction *items[5] = {
        FileBarAction("ActionFileBarRunScript", "Show Run &Script"),
        FileBarAction("ActionFileBarRunTemplate", "Show Run &Template"),
        FileBarAction("ActionFileBarSyntax", "Show S&yntax"),
        FileBarAction("ActionFileBarRepository", "Show &Repository"),
        FileBarAction("ActionFileBarRunFile", "Show Run on &File"),
    };
    // The menu is built once, from the five actions in this order.
    if (!fileBarMenu) {
        fileBarMenu = new QMenu(this);
        fileBarMenu->setObjectName(QStringLiteral("MenuFileBar"));
        for (QAction *a : items)
            fileBarMenu->addAction(a);
    }
    const bool sourcePage = IsScriptOrTemplatePage();
    // These visibility rules match BuildFileBar: the syntax item is hidden in hex mode, and
    // repository and run on file appear only on script and template pages.
    items[2]->setVisible(!IsHexMode());
    items[3]->setVisible(sourcePage);
    items[4]->setVisible(sourcePage);
    const int mask = FileBarOptionMask();
    const int bits[5] = {2, 4, 8, 16, 32};
    // Each item's check mark mirrors its bit in the mask chosen for this page's kind.
    for (int i = 0; i < 5; ++i)
        items[i]->setChecked((mask & bits[i]) != 0);
    // The position is in the coordinates of the widget that asked for the menu; without a sender,
    // the current file bar is used instead.
    auto *origin = qobject_cast<QWidget *>(sender());
    if (!origin)
        origin = FileBarArea()->FileBar;
    fileBarMenu->popup(origin->mapToGlobal(position));
}

void TFormEdit::On_FileBarFloating_customContextMenuRequested(const QPoint &)
{
    QAction *items[3] = {
        FileBarAction("ActionFileBarFloatingRun", "Show Overlaid &Run Icon"),
        FileBarAction("ActionFileBarFloatingRepository", "Show Overlaid R&epository Icon"),
        FileBarAction("ActionFileBarFloatingDebug", "Show Overlaid &Debug Icons"),
    };
    if (!floatingBarMenu) {
        floatingBarMenu = new QMenu(this);
        floatingBarMenu->setObjectName(QStringLiteral("MenuFileBarFloating"));
        for (QAction *a : items)
            floatingBarMenu->addAction(a);
    }
    RConfig *cfg = FileBarSettings();
    items[0]->setChecked(cfg->FileBarShowRun != 0);
    items[1]->setChecked(cfg->FileBarShowRepository != 0);
    items[2]->setChecked(cfg->FileBarShowDebug != 0);
    // Shown at the cursor, because the request can come from any of several overlaid buttons.
    floatingBarMenu->popup(QCursor::pos());
}

void TFormEdit::on_ActionFileBarRunScript_triggered(bool checked)
{
    // Each file-bar item passes its own bit, which SetFileBarOption stores and then rebuilds this
    // page's bar.
    SetFileBarOption(2, checked);
}

void TFormEdit::on_ActionFileBarRunTemplate_triggered(bool checked)
{
    SetFileBarOption(4, checked);
}

void TFormEdit::on_ActionFileBarSyntax_triggered(bool checked)
{
    SetFileBarOption(8, checked);
}

void TFormEdit::on_ActionFileBarRepository_triggered(bool checked)
{
    SetFileBarOption(16, checked);
}

void TFormEdit::on_ActionFileBarRunFile_triggered(bool checked)
{
    SetFileBarOption(32, checked);
}

void TFormEdit::on_ActionFileBarFloatingRun_triggered(bool checked)
{
    // Written into the shared settings, then the host's RefreshFileBars applies the change rather
    // than this page alone.
    FileBarSettings()->FileBarShowRun = checked ? 1 : 0;
    RPageHost::Get()->RefreshFileBars();
}

void TFormEdit::on_ActionFileBarFloatingRepository_triggered(bool checked)
{
    FileBarSettings()->FileBarShowRepository = checked ? 1 : 0;
    RPageHost::Get()->RefreshFileBars();
}

void TFormEdit::on_ActionFileBarFloatingDebug_triggered(bool checked)
{
    FileBarSettings()->FileBarShowDebug = checked ? 1 : 0;
    RPageHost::Get()->RefreshFileBars();
}
