/*
 * Keeps the Output panel's text as one growing string. LogOutput hands each piece to Append on the
 * object's own thread, and Append adds plain text as is and HTML with its "<br>" removed and its
 * tags stripped. Copy and Save read the string as it stands.
 */
#include "widgets/ROutputPaneText.h"
#include "base/text/RTextUtils.h"
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QThread>

void ROutputPaneText::LogOutput(const QString &text, int, bool html, int, bool)
{
    if (QThread::currentThread() == thread()) {
        Append(text, html);
        return;
    }
    // A queued call, so pieces sent from one thread are appended in the order they were written.
    QMetaObject::invokeMethod(
        this, [this, text, html] { Append(text, html); }, Qt::QueuedConnection);
}

void ROutputPaneText::Append(const QString &text, bool html)
{
    if (!html) {
        m_text += text;
        return;
    }
    QString plain = text;
    plain.replace(QLatin1String("<br>"), QString());
    m_text += StripHtml(plain);
}

void ROutputPaneText::Copy() const
{
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setText(m_text);
}

bool ROutputPaneText::Save(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QByteArray bytes = m_text.toUtf8();
    return file.write(bytes) == bytes.size();
}
