/*
 * Builds and runs the find bar's Clear History dialog. The constructor lays out four check boxes
 * in a frame above a Clear, Cancel and Help button box, and the four Clear getters read those
 * boxes. The static ClearHistories makes the dialog on first use, runs it modally or through
 * ExecHook, and empties each given list whose box is checked. A namespace-level QPointer holds the
 * dialog between calls, so box states carry over from one run to the next.
 */
#include "find/TFormFindClearHistory.h"

#include "base/containers/RStringList.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "page/RPageHost.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Becomes null if the dialog is destroyed, for example together with the parent passed on first
// use. The next ClearHistories call then builds a new dialog with the default boxes.
QPointer<TFormFindClearHistory> gClearHistoryDialog;
} // namespace

TFormFindClearHistory::TFormFindClearHistory(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormFindClearHistory"));
    setWindowTitle(QStringLiteral("Clear History"));
    resize(319, 148);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(4, 4, 4, 4);
    Frame = new QFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Raised);
    auto *boxes = new QVBoxLayout(Frame);
    boxes->setContentsMargins(4, 4, 4, 4);
    // Boxes appear in the frame in the order of the makeBox calls; the last argument is only the
    // initial state of a newly built dialog.
    auto makeBox = [this, boxes](const char *name, const QString &text, bool checked) {
        auto *box = new QCheckBox(text, Frame);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(checked);
        boxes->addWidget(box);
        return box;
    };
    CheckClearFindHistory =
        makeBox("CheckClearFindHistory", QStringLiteral("Clear &Find History"), true);
    CheckClearReplaceHistory =
        makeBox("CheckClearReplaceHistory", QStringLiteral("Clear &Replace History"), true);
    CheckClearDirectories =
        makeBox("CheckClearDirectories", QStringLiteral("Clear Find in Files Directories"), false);
    CheckFileTypes =
        makeBox("CheckFileTypes", QStringLiteral("Clear Find in Files File Types"), false);
    layout->addWidget(Frame);
    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonClear = ButtonBox->addButton(QStringLiteral("C&lear"), QDialogButtonBox::AcceptRole);
    ButtonCancel = ButtonBox->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ButtonHelp = ButtonBox->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    // Enter presses Clear unless another button has focus.
    ButtonClear->setDefault(true);
    layout->addWidget(ButtonBox);
    ActionHelp = new QAction(QStringLiteral("Help"), this);
    ActionHelp->setObjectName(QStringLiteral("ActionHelp"));
    ActionHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // The F1 shortcut only works once the action has been added to a widget; it is added here to
    // the dialog itself.
    addAction(ActionHelp);
    // Only the click handler accepts; the box's rejected signal still rejects.
    connect(ButtonBox, &QDialogButtonBox::clicked, this,
            &TFormFindClearHistory::on_ButtonBox_clicked);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ActionHelp, &QAction::triggered, this, &TFormFindClearHistory::on_ActionHelp_triggered);
    ClearWindowIcon(this);
    CenterOnParent(this);
}

bool TFormFindClearHistory::ClearFind() const
{
    return CheckClearFindHistory->isChecked();
}

bool TFormFindClearHistory::ClearReplace() const
{
    return CheckClearReplaceHistory->isChecked();
}

bool TFormFindClearHistory::ClearDirectories() const
{
    return CheckClearDirectories->isChecked();
}

bool TFormFindClearHistory::ClearFileTypes() const
{
    return CheckFileTypes->isChecked();
}

void TFormFindClearHistory::on_ButtonBox_clicked(QAbstractButton *button)
{
    // The Help button goes through the same handler as F1 and leaves the dialog open.
    if (button == ButtonClear)
        accept();
    else if (button == ButtonCancel)
        reject();
    else if (button == ButtonHelp)
        on_ActionHelp_triggered(false);
}

void TFormFindClearHistory::on_ActionHelp_triggered(bool)
{
    RPageHost::Get()->ShowHelpTopic(QStringLiteral("Find"));
}

void TFormFindClearHistory::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FitHeightToWidth(this);
    // Focus is put back on Clear at every show, so Enter or Space clears even after an earlier run
    // left focus elsewhere.
    ButtonClear->setFocus();
}

TFormFindClearHistory *TFormFindClearHistory::Instance()
{
    return gClearHistoryDialog;
}

bool TFormFindClearHistory::ClearHistories(QWidget *parent, RHistoryList *find,
                                           RHistoryList *replace, RHistoryList *directories,
                                           RHistoryList *fileTypes)
{
    // The parent and flags apply only when the dialog is created; parents passed on later calls
    // are ignored.
    if (!gClearHistoryDialog)
        gClearHistoryDialog = new TFormFindClearHistory(
            parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
    TFormFindClearHistory *dialog = gClearHistoryDialog;
    // When a test sets ExecHook, its return value takes the place of the modal result.
    const int result = ExecHook ? ExecHook(dialog) : dialog->exec();
    if (result != QDialog::Accepted)
        return false;
    // The boxes are read after the dialog has closed; they keep their states until the next run.
    const std::pair<bool, RHistoryList *> lists[] = {{dialog->ClearFind(), find},
                                                     {dialog->ClearReplace(), replace},
                                                     {dialog->ClearDirectories(), directories},
                                                     {dialog->ClearFileTypes(), fileTypes}};
    // With the default boxes, an accepted run clears the find and replace lists and leaves the
    // directory and file type lists alone.
    for (const auto &[checked, list] : lists)
        if (checked && list)
            list->Clear();
    // Returns true on acceptance even when no box was checked and nothing was cleared.
    return true;
}
