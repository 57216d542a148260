#pragma once
// Answers the program's file dialogs as a user would: waits for the real
// dialog to come up, notes what it shows, then types the chosen names into
// it and accepts, or cancels it.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace orvotest {

struct ShownFileDialog
{
    enum Kind { Open, OpenSeveral, Save, Folder };
    Kind kind = Open;
    QString title;
    QString directory;      // the folder shown, absolute and clean
    QStringList preselected; // what the file name box held when it came up
    QString nameFilters;     // the filter list, entries joined by ";;"
    QString selectedFilter;
    QString refusal; // the dialog's own message when it refused the answer
};

class FileDialogAnswers : public QObject
{
public:
    FileDialogAnswers()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    }

    // Queues the answer to the next dialog: the paths to choose (none
    // cancels), and the filter entry to choose first (empty keeps the shown one).
    void Pick(const QStringList &paths, const QString &filter = QString())
    {
        m_answers.append({paths, filter});
        m_timer.start();
    }
    void Pick(const QString &path, const QString &filter = QString())
    {
        Pick(path.isEmpty() ? QStringList() : QStringList{path}, filter);
    }
    void Cancel() { Pick(QStringList()); }
    // Answers every dialog with path (cancels when empty) once the queue is
    // used up, until Stop().
    void Always(const QString &path)
    {
        m_always = true;
        m_alwaysPath = path;
        m_timer.start();
    }
    void Stop()
    {
        m_answers.clear();
        m_always = false;
        m_timer.stop();
    }
    void Clear()
    {
        Stop();
        shown.clear();
    }

    QList<ShownFileDialog> shown;
    // The titles of the dialogs shown, of one kind when given.
    QStringList Titles(int kind = -1) const
    {
        QStringList titles;
        for (const ShownFileDialog &seen : shown)
            if (kind < 0 || seen.kind == kind)
                titles << seen.title;
        return titles;
    }

private:
    struct Answer
    {
        QStringList paths;
        QString filter;
    };

    void Poll()
    {
        if (m_answers.isEmpty() && !m_always && !m_current) {
            m_timer.stop();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && m_current &&
                                                            box->parentWidget() == m_current) {
            // The dialog questions the answer: replace a file, or a name it
            // cannot find.
            shown.last().refusal = box->text();
            if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                shown.last().refusal.clear();
                yes->click();
            } else {
                box->defaultButton() ? box->defaultButton()->click() : box->reject();
                QMetaObject::invokeMethod(m_current, "reject", Qt::QueuedConnection);
            }
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || !dialog->isVisible() || dialog->property("orvotestAnswered").toBool())
            return;
        if (m_answers.isEmpty() && !m_always)
            return;
        const Answer answer = m_answers.isEmpty() ? Answer{m_alwaysPath.isEmpty()
                                                               ? QStringList()
                                                               : QStringList{m_alwaysPath},
                                                           QString()}
                                                  : m_answers.takeFirst();
        dialog->setProperty("orvotestAnswered", true);
        m_current = dialog;
        QLineEdit *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ShownFileDialog seen;
        seen.kind = dialog->acceptMode() == QFileDialog::AcceptSave ? ShownFileDialog::Save
                    : dialog->fileMode() == QFileDialog::Directory  ? ShownFileDialog::Folder
                    : dialog->fileMode() == QFileDialog::ExistingFiles
                        ? ShownFileDialog::OpenSeveral
                        : ShownFileDialog::Open;
        seen.title = dialog->windowTitle();
        seen.directory = dialog->directory().absolutePath();
        if (nameEdit && !nameEdit->text().isEmpty())
            seen.preselected = dialog->selectedFiles();
        seen.nameFilters = dialog->nameFilters().join(QStringLiteral(";;"));
        seen.selectedFilter = dialog->selectedNameFilter();
        shown.append(seen);
        if (answer.paths.isEmpty()) {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        if (!answer.filter.isEmpty())
            dialog->selectNameFilter(answer.filter);
        if (seen.kind == ShownFileDialog::Folder) {
            nameEdit->setText(answer.paths.first());
        } else {
            // Go to the folder of the names and type them there; names
            // from several folders are typed whole.
            const QString folder = QFileInfo(answer.paths.first()).absolutePath();
            bool oneFolder = true;
            for (const QString &path : answer.paths)
                oneFolder = oneFolder && QFileInfo(path).absolutePath() == folder;
            if (oneFolder)
                dialog->setDirectory(folder);
            QStringList names;
            for (const QString &path : answer.paths)
                names << (oneFolder ? QFileInfo(path).fileName() : path);
            nameEdit->setText(names.size() == 1
                                  ? names.first()
                                  : QLatin1Char('"') + names.join(QStringLiteral("\" \"")) +
                                        QLatin1Char('"'));
        }
        // Queued: accepting may raise a question of its own.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }

    QTimer m_timer;
    QList<Answer> m_answers;
    bool m_always = false;
    QString m_alwaysPath;
    QPointer<QFileDialog> m_current;
};

} // namespace orvotest
