// Switching the colour theme from the View menu and the options dialog.
#include "mainwindow/TFormOrvoEd.h"

#include "syntax/RTheme.h"
#include "widgets/TFormAsk.h"

// Returns 0 when the user cancels the question and 1 once the theme is built. After Build, the
// highlighters, the window colours and the theme menu are refreshed so that each one sees the new
// theme.
int TFormOrvoEd::SwitchTheme(const QString &name)
{
    RTheme &theme = RTheme::Current();
    // 1 asks Build to drop the modified colours and 0 to keep them. It stays 0 when nothing is
    // modified, so no question is asked then.
    int reset = 0;
    // User styles are the user's own; only changed built-in colours ask.
    if (theme.HasModifications(true)) {
        // A remembered choice skips the question: resetOnSwitch 1 resets and 0 keeps.
        if (theme.rememberResetChoice) {
            reset = theme.resetOnSwitch ? 1 : 0;
        } else {
            const QString text = QStringLiteral(
                "Would you like to reset or keep your modified colors when switching themes?");
            // Receives the state of the "Always use this option" box.
            int checked = 0;
            int answer;
            // When QuestionHook is set, it replaces the dialog and must return the same button
            // codes (0 Reset, 6 Keep, 1 Cancel).
            if (QuestionHook)
                answer = QuestionHook(text, &checked);
            else
                answer = ShowAskMessage(4, text, QStringLiteral("Always use this option"),
                                        &checked, QStringLiteral("&Reset"), 0,
                                        QStringLiteral("&Keep"), 6, QStringLiteral("&Cancel"), 1);
            // Only Reset (0) and Keep (6) go on. Cancel's 1, or any other value, leaves the theme
            // as it is and returns 0.
            if (answer != 0 && answer != 6)
                return 0;
            reset = answer == 0 ? 1 : 0;
            // The box is honoured only after Reset or Keep, because a cancel has already returned.
            if (checked) {
                theme.rememberResetChoice = 1;
                theme.resetOnSwitch = reset;
            }
        }
    }
    theme.Build(name, reset, 0);
    InvalidateSyntaxHighlighters();
    ApplyThemeColors(true);
    UpdateThemeMenu(false);
    return 1;
}

void TFormOrvoEd::on_ActionViewThemeDark1_triggered(bool)
{
    // UpdateThemeMenu runs again here so the menu is also refreshed when SwitchTheme returns 0
    // after a cancel and skips its own update.
    SwitchTheme(QStringLiteral("Vurevi Vir"));
    UpdateThemeMenu(false);
}

void TFormOrvoEd::on_ActionViewThemeDark2_triggered(bool)
{
    SwitchTheme(QStringLiteral("Starry Sky"));
    UpdateThemeMenu(false);
}

void TFormOrvoEd::on_ActionViewThemeLight1_triggered(bool)
{
    SwitchTheme(QStringLiteral("Bright Sky"));
    UpdateThemeMenu(false);
}

void TFormOrvoEd::on_ActionViewThemeLight2_triggered(bool)
{
    SwitchTheme(QStringLiteral("Morning Sky"));
    UpdateThemeMenu(false);
}

void TFormOrvoEd::on_ActionViewThemeCustom_triggered(bool)
{
    SwitchTheme(QStringLiteral("Custom"));
    UpdateThemeMenu(false);
}

void TFormOrvoEd::on_ActionViewThemeCustomize_triggered(bool)
{
    ShowOptions(6);
}
