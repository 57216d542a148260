// View > Font: the font dialog, the default-font switch and the size steps
// of the editor and template-results fonts.
#include "mainwindow/TFormOrvoEd.h"

#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "results/TFormVariables.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QApplication>

namespace {
// Family and point size, such as "Courier 10". A pixel-sized font shows -1, since that is what
// QFont::pointSize returns.
QString FontSizeText(const QFont &font)
{
    return font.family() + QLatin1Char(' ') + QString::number(font.pointSize());
}

// The size step of one font: kind 1 enlarge, -1 shrink, 2 reset, 0 reset
// only the size; defaultFont is what the resets take.
QFont StepFont(QFont font, int kind, const QFont &defaultFont)
{
    // Read once, so each case works from the size as it was on entry.
    const int size = font.pointSize();
    switch (kind) {
    case 1:
        // A font sized in pixels has no point size to grow.
        if (size > 0)
            font.setPointSize(size + 1);
        break;
    case -1:
        // The floor is 2 points: from 3 a shrink gives 2, and at 2 or below nothing changes.
        if (size >= 3)
            font.setPointSize(size - 1);
        break;
    case 2:
        font = defaultFont;
        break;
    // Keeps the family and style and takes only the default's size. A pixel-sized default leaves
    // the font unchanged.
    case 0:
        if (defaultFont.pointSize() > 0)
            font.setPointSize(defaultFont.pointSize());
        break;
    default:
        break;
    }
    return font;
}
} // namespace

// Needs a page with an interface and a loaded config. Depending on the interface's useDefaultFont
// flag, the dialog edits either the shared default for the page's mode or the interface's own
// font.
void TFormOrvoEd::on_ActionViewFont_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->GetInterface() : nullptr;
    if (!fi || !gConfig)
        return;
    // Tests answer the font dialog through the hook.
    RememberFocusWidget();
    auto ask = [this](const QFont &initial, const QString &title, bool *ok) {
        if (FontDialogHook)
            return FontDialogHook(ok, initial, title);
        return GetFont(ok, initial,
                       gMainFrame ? static_cast<QWidget *>(gMainFrame) : this, title);
    };
    bool ok = false;
    if (fi->useDefaultFont) {
        // The default font of the page's mode, for every interface that uses it.
        const bool hex = page->IsHexMode();
        // A reference, so accepting the dialog writes straight into the config.
        QFont &target = hex ? gConfig->FontDefaultHex : gConfig->FontDefaultText;
        const QFont chosen =
            ask(target,
                hex ? QStringLiteral("Change Default Hex Editor Font")
                    : QStringLiteral("Change Default Text Editor Font"),
                &ok);
        if (ok) {
            target = chosen;
            // Null rather than fi, since every interface using the default font must redraw.
            RefreshEditorsInterface(nullptr, 1);
            UpdateMenus(false);
        }
    } else {
        // The interface's own font.
        const QFont chosen = ask(fi->font,
                                 QStringLiteral("Change Font for Interface '") +
                                     StripAmpersands(fi->name) + QLatin1Char('\''),
                                 &ok);
        if (ok) {
            fi->SetFont(chosen);
            RefreshEditorsInterface(fi, 1);
        }
    }
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionViewFontDefault_triggered(bool checked)
{
    TFormEdit *page = gCurrentEditor;
    if (RFileInterface *fi = page ? page->GetInterface() : nullptr) {
        // Only flips the flag; the font itself is not changed.
        fi->useDefaultFont = checked ? 1 : 0;
        RefreshEditorsInterface(fi, 0);
    }
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionViewFontEnlarge_triggered(bool)
{
    ChangeEditorFontSize(1);
}

void TFormOrvoEd::on_ActionViewFontShrink_triggered(bool)
{
    ChangeEditorFontSize(-1);
}

void TFormOrvoEd::on_ActionViewFontReset_triggered(bool)
{
    ChangeEditorFontSize(2);
}

void TFormOrvoEd::on_ActionViewFontResetSize_triggered(bool)
{
    ChangeEditorFontSize(0);
}

// Replays whatever action owns this shortcut, so the hidden entry always follows that action's
// current binding.
void TFormOrvoEd::on_ActionViewFontHidden_triggered(bool)
{
    TriggerActionByShortcut(QStringLiteral("Ctrl++"));
}

void TFormOrvoEd::on_ActionEditPropertiesHidden_triggered(bool)
{
    TriggerActionByShortcut(QStringLiteral("Alt+Enter"));
}

// The focused widget picks the target. A results grid steps the shared results font, reset from
// application font 0; anything else steps the current interface's font, reset from the built-in
// hex or monospace font.
void TFormOrvoEd::ChangeEditorFontSize(int kind)
{
    if (!gConfig)
        return;
    // The results grids share one font.
    auto *grid = qobject_cast<RTemplateView *>(QApplication::focusWidget());
    // Only the grids with these two object names count; other RTemplateView widgets fall through
    // to the editor font.
    if (grid && (grid->objectName() == QLatin1String("GridAuto") ||
                 grid->objectName() == QLatin1String("GridVariables"))) {
        const QFont font = StepFont(gConfig->FontTemplateResults, kind, GetApplicationFont(0));
        gConfig->FontTemplateResults = font;
        ShowStatusMessage(QStringLiteral("Changed Template Results font to '") + FontSizeText(font) +
                          QStringLiteral("'."));
        if (TFormVariables *variables = VariablesPanel())
            variables->UpdateFont();
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
            if (auto *p = gEditorList->At<TFormEdit>(i))
                p->UpdateTemplateResultsFont();
        return;
    }
    // Otherwise the font of the current page's interface.
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->GetInterface() : nullptr;
    if (!fi)
        return;
    const bool hex = page->IsHexMode();
    // The reset source follows the page's mode.
    const QFont builtIn = hex ? GetDefaultEditorFont(false) : GetDefaultMonospaceFont(false);
    QString name;
    QFont font;
    if (fi->useDefaultFont) {
        QFont &target = hex ? gConfig->FontDefaultHex : gConfig->FontDefaultText;
        target = StepFont(target, kind, builtIn);
        font = target;
        RefreshEditorsInterface(nullptr, 0);
        name = hex ? QStringLiteral("default hex editor font")
                   : QStringLiteral("default text editor font");
    } else {
        font = StepFont(fi->font, kind, builtIn);
        fi->SetFont(font);
        RefreshEditorsInterface(fi, 0);
        name = QStringLiteral("font");
    }
    UpdateMenus(false);
    ShowStatusMessage(QStringLiteral("Changed ") + name + QStringLiteral(" to '") + FontSizeText(font) +
                      QStringLiteral("'."));
}

// Key text that parses to an empty sequence does nothing. Otherwise the first matching
// direct-child action is triggered; with no match nothing happens.
void TFormOrvoEd::TriggerActionByShortcut(const QString &keyText)
{
    const QKeySequence wanted(keyText);
    if (wanted.isEmpty())
        return;
    // The window's own actions, not those of the panels and grids inside it.
    for (QAction *action : findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (action->shortcuts().contains(wanted)) {
            action->trigger();
            return;
        }
    }
}
