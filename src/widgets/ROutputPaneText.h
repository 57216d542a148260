#pragma once
// The text of the Output panel as the program's requests see it: output of
// any thread arrives through the GUI thread's event queue, in the order it
// was written, so a clear, copy or save request sent after it finds it
// there. HTML lines are kept as plain text.
#include "lang/interp/ROutputSink.h"
#include <QObject>
#include <QString>

class ROutputPaneText : public QObject, public ROutputSink
{
    Q_OBJECT

public:
    explicit ROutputPaneText(QObject *parent = nullptr) : QObject(parent) {}

    // Any thread: queued to the GUI thread unless called there.
    void LogOutput(const QString &text, int show, bool html, int fromScript, bool reset) override;

    // GUI thread only.
    QString Text() const { return m_text; }
    void Clear() { m_text.clear(); }
    // Puts the whole text on the system clipboard.
    void Copy() const;
    // Writes the whole text as UTF-8; false when the file cannot be opened.
    bool Save(const QString &fileName) const;

private:
    void Append(const QString &text, bool html);
    QString m_text;
};
