/*
 * Helpers for dialog chrome and text fitting: clearing window icons, an F1 help action, rebuilding
 * a dialog's button box, sizing widgets and line edits to their content, eliding paths and text to
 * a pixel width, classing characters, parsing line references and opening URLs. The eliding
 * functions measure with the given font, not with any widget's font. ElidePath finds folder
 * boundaries through IndexOfSeparator and LastIndexOfSeparator, and ParseLineReference reads every
 * number through ParseInteger.
 */
#include "ui/RWidgetText.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QWidget>

void ClearWindowIcon(QWidget *widget)
{
    if (widget)
        widget->setWindowIcon(QIcon());
}

QAction *AddHelpAction(QWidget *dialog, const QString &text)
{
    auto *action = new QAction(text, dialog);
    action->setObjectName(QStringLiteral("ActionHelp"));
    action->setShortcut(QKeySequence(QStringLiteral("F1")));
    // The action is added to the dialog so that its F1 shortcut works while the dialog is active.
    dialog->addAction(action);
    return action;
}

QPushButton *SetDialogButtons(QDialog *dialog, QDialogButtonBox *box, const QString &accept,
                              const QString &reject, const QString &help,
                              QPushButton **rejectOut, QPushButton **helpOut)
{
    // The old buttons are taken out first, so repeated calls do not stack buttons.
    for (QAbstractButton *b : box->buttons())
        box->removeButton(b);
    auto add = [box](const QString &text, QDialogButtonBox::ButtonRole role) -> QPushButton * {
        // An empty text makes no button and leaves a null in the matching out pointer.
        if (text.isEmpty())
            return nullptr;
        auto *button = new QPushButton(text, box);
        box->addButton(button, role);
        return button;
    };
    QPushButton *ok = add(accept, QDialogButtonBox::AcceptRole);
    QPushButton *cancel = add(reject, QDialogButtonBox::RejectRole);
    QPushButton *helpButton = add(help, QDialogButtonBox::HelpRole);
    // accepted loses every receiver, so accepting happens only through handlers connected
    // elsewhere, such as a clicked slot.
    QObject::disconnect(box, &QDialogButtonBox::accepted, nullptr, nullptr);
    // One reject, also where a form file connected the box already.
    QObject::disconnect(box, &QDialogButtonBox::rejected, dialog, nullptr);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    if (ok)
        ok->setDefault(true);
    if (rejectOut)
        *rejectOut = cancel;
    if (helpOut)
        *helpOut = helpButton;
    return ok;
}

void FitHeightToWidth(QWidget *widget)
{
    if (!widget)
        return;
    if (QLayout *layout = widget->layout()) {
        // The layout is recomputed first, so heightForWidth sees the current contents.
        layout->invalidate();
        layout->activate();
    }
    const int width = widget->width();
    widget->resize(width, widget->heightForWidth(width));
}

int LineEditWidthFor(const QLineEdit *edit, const QString &text)
{
    QStyle *style = edit->style();
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit)
                                     : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QFontMetrics fm(edit->font());
    const QMargins inner = edit->textMargins();
    const QMargins outer = edit->contentsMargins();
    // Two pixels inside the frame on each side, and the cursor after the text.
    const int w = fm.horizontalAdvance(text) + 2 * 2 + 1 + inner.left() + inner.right() +
                  outer.left() + outer.right();
    const int h = fm.height() + 2;
    // The style grows the text size by its frame; only the width is used.
    return style->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(w, h), edit).width();
}

void FitLineEditToText(QLineEdit *edit, const QString &sample)
{
    if (!edit)
        return;
    edit->ensurePolished();
    // This only raises the minimum width; a wider existing minimum stays.
    edit->setMinimumWidth(qMax(edit->minimumWidth(), LineEditWidthFor(edit, sample)));
}

#include "base/files/RPathUtils.h"
#include "base/text/RTypedValue.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

QString ElidePath(const QString &path, const QFont &font, int width, int count)
{
    const QFontMetrics fm(font);
    // A width of -1 means count average characters; a width of 24 or less returns the path
    // untouched.
    if (width == -1)
        width = fm.averageCharWidth() * count;
    if (width <= 24)
        return path;
    int current = fm.horizontalAdvance(path);
    if (current <= width)
        return path;
    QString p = path;
    const int colon = p.indexOf(QLatin1Char(':'));
    // A colon past index 4 keeps only the part up to it plus "..."; a drive letter's colon at
    // index 1 is not affected.
    if (colon > 4) {
        p = p.left(colon + 1) + QStringLiteral("...");
        current = fm.horizontalAdvance(p);
        if (current <= width)
            return p;
    }
    // The folder between two separators, found from a third of the way in or else from the start,
    // becomes "..."; without two separators the path stays whole.
    int a = IndexOfSeparator(p, p.size() / 3);
    int b = a >= 0 ? IndexOfSeparator(p, a + 1) : -1;
    if (a < 0 || b < 0) {
        a = IndexOfSeparator(p, 0);
        b = a >= 0 ? IndexOfSeparator(p, a + 1) : -1;
    }
    if (a < 0 || b < 0)
        return p;
    const QString removed = p.mid(a + 1, b - a - 1);
    p = p.left(a + 1) + QStringLiteral("...") + p.mid(b);
    // The width is estimated by subtracting the removed parts instead of being measured again.
    int estimate =
        current - fm.horizontalAdvance(removed) + fm.horizontalAdvance(QStringLiteral("..."));
    int dots = a + 1;
    // Each pass drops the folder left of the dots, then, if the path is still too wide, the folder
    // right of them, and stops when neither exists.
    while (estimate > width) {
        bool removedAny = false;
        // The folder in front of the dots: from the "/" before it up to the
        // "/" just before the dots.
        const int before = dots - 1;
        const int previous = before > 0 ? LastIndexOfSeparator(p, before - 1) : -1;
        if (previous >= 0) {
            estimate -= fm.horizontalAdvance(p.mid(previous, before - previous));
            p.remove(previous, before - previous);
            dots -= before - previous;
            removedAny = true;
        }
        if (estimate > width) {
            const int after = dots + 3;
            const int next = after < p.size() ? IndexOfSeparator(p, after + 1) : -1;
            if (after < p.size() && next > after) {
                estimate -= fm.horizontalAdvance(p.mid(after, next - after));
                p.remove(after, next - after);
                removedAny = true;
            }
        }
        if (!removedAny)
            break;
    }
    return p;
}

QString ElideText(const QString &text, const QFont &font, int width)
{
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= width)
        return text;
    QString ellipsis(QChar(0x2026));
    if (fm.horizontalAdvance(ellipsis) <= 0)
        ellipsis = QStringLiteral("...");
    // The longest start that fits with the ellipsis, found by halving:
    // trying every length shapes a long cell's text once per character on
    // each paint.
    int lo = 0, hi = int(text.size()) - 1; // lo fits (0: none), hi + 1 does not
    // For a text of 10 characters, lo starts at 0 and hi at 9, so the first try is 5 characters.
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid) + ellipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // When not even one character fits, the ellipsis stands alone.
    return lo >= 1 ? text.left(lo) + ellipsis : ellipsis;
}

int GetCharClass(char16_t ch, bool merge)
{
    const QChar c(ch);
    // Letters and the underscore give 0, numbers 1, spaces 2 and anything else 3; merge folds 0
    // and 1 into 4.
    int kind = 3;
    if (c.isLetter() || ch == u'_')
        kind = 0;
    else if (c.isNumber())
        kind = 1;
    else if (c.isSpace())
        kind = 2;
    if (merge && kind <= 1)
        return 4;
    return kind;
}

int64_t ParseLineReference(const QString &text, int *error, int64_t *second)
{
    int dummy = 0;
    int *err = error ? error : &dummy;
    if (second && text.startsWith(QLatin1String("Line"))) {
        const QString rest = text.mid(4).trimmed();
        const int open = rest.indexOf(QLatin1Char('('));
        const int close = rest.indexOf(QLatin1Char(')'), open + 1);
        if (open >= 0 && close > open) {
            const int64_t result =
                ParseInteger(rest.mid(open + 1, close - open - 1), 1, err, true, false, nullptr);
            if (*err == 0) {
                int e2 = 0;
                *second = ParseInteger(rest.left(open).trimmed(), 1, &e2, true, false, nullptr);
            }
            return result;
        }
        *second = ParseInteger(rest, 1, err, true, false, nullptr);
        // Without brackets, the number after "Line" goes to second and -1 is returned.
        return -1;
    }
    if (second)
        *second = 0;
    QString head = text;
    const int space = text.indexOf(QLatin1Char(' '));
    // Only the text before the first space is parsed; a space at the very start leaves the whole
    // text.
    if (space > 0)
        head = text.left(space);
    return ParseInteger(head, 1, err, true, false, nullptr);
}

bool OpenUrl(const QString &url)
{
    // Tolerant mode accepts unencoded characters such as spaces in the address.
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}
