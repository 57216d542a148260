// The comment-header read and the Edit step that the file pages share.
#include "options/TFormOptions.h"

#include "base/files/RFolders.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "repository/RCommentHeader.h"
#include "widgets/TFormAsk.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Headers sit at the top: only this much of a file is ever read.
constexpr qint64 kHeaderReadBytes = 64 * 1024;

} // namespace

QStringList TFormOptions::ReadCommentHeader(const QString &path, int syntaxMode)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray head = file.read(kHeaderReadBytes);
    // A binary file has no header to offer.
    if (head.contains('\0'))
        return {};
    // Whole lines only: a line cut at the limit is left out.
    if (!file.atEnd()) {
        const int end = head.lastIndexOf('\n');
        head.truncate(end < 0 ? 0 : end + 1);
    }
    QStringList lines = QString::fromUtf8(head).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    SubmitFields fields;
    ReadHeader(
        fields,
        [&lines](int n, QString *line) {
            if (n < 0 || n >= lines.size())
                return false;
            *line = lines[n];
            return true;
        },
        syntaxMode != 0, false);
    return fields;
}

void TFormOptions::EditFileAndClose(const QString &path)
{
    // 1.
    if (gConfig->AskCloseForEdit) {
        int checked = 0;
        const QString text = tr("This operation will close the Options dialog and save any "
                                "changes.\nAre you sure you want to continue?");
        const int answer = MessageHook
                               ? MessageHook(4, text, {tr("C&ontinue"), tr("&Cancel")})
                               : ShowAskMessage(4, text, tr("Do not show this message again"),
                                                &checked, tr("C&ontinue"), 0, tr("&Cancel"), 1);
        if (answer != 0)
            return;
        gConfig->AskCloseForEdit = checked ? 0 : 1;
    }
    // 2.
    PendingOpenFile.clear();
    QString expanded;
    if (ExpandPathVariables(path, expanded) != 0 || expanded.isEmpty())
        return;
    // 3.
    if (QFileInfo(expanded).isFile()) {
        PendingOpenFile = expanded;
        ApplyOptions(1);
        // A failed check keeps the dialog open and opens nothing.
        if (isVisible())
            PendingOpenFile.clear();
        return;
    }
    // 4.
    ShowOptionsError(QStringLiteral("The file '") + expanded +
                     QStringLiteral("' could not be found."));
}
