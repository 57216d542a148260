// The Output and Functions panels of the main window.
#include "mainwindow/TFormOrvoEd.h"

#include "widgets/ROutputPaneText.h"

#include <QDockWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The Output panel's text shown read-only until the real panel lands.
class ROutputPaneView : public ROutputPaneText
{
public:
    ROutputPaneView(QPlainTextEdit *view, QObject *parent) : ROutputPaneText(parent), m_view(view)
    {}

    void LogOutput(const QString &text, int show, bool html, int fromScript, bool reset) override
    {
        ROutputPaneText::LogOutput(text, show, html, fromScript, reset);
        // The text arrives through the GUI thread's queue: read it after.
        QPointer<QPlainTextEdit> view = m_view;
        QMetaObject::invokeMethod(
            this,
            [this, view] {
                if (view && view->toPlainText() != Text())
                    view->setPlainText(Text());
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<QPlainTextEdit> m_view;
};

} // namespace

QWidget *TFormOrvoEd::CreateOutputPanel(QDockWidget *dock)
{
    auto *panel = new QWidget(dock);
    auto *box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    auto *view = new QPlainTextEdit(panel);
    view->setObjectName(QStringLiteral("OutputText"));
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    box->addWidget(view);
    m_outputText = new ROutputPaneView(view, this);
    return panel;
}

// Stand-in until the panel lands: an empty panel.
QWidget *TFormOrvoEd::CreateFunctionsPanel(QDockWidget *dock)
{
    return new QWidget(dock);
}
