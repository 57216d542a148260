/*
 * Builds the calculator bar as one row: a Run button, a Copy Result button and a disabled hint
 * label that takes the remaining width. Both buttons pass their clicks straight to the owning
 * page, Run to RunCalculator and Copy to CopyCalculatorResult. SetShortcutText fills or empties
 * the hint.
 */
#include "page/RCalculatorStandIn.h"

#include "page/TFormEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

RCalculatorStandIn::RCalculatorStandIn(TFormEdit *page) : QWidget(page), m_page(page)
{
    setObjectName(QStringLiteral("Calculator"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    ButtonRun = new QToolButton(this);
    ButtonRun->setObjectName(QStringLiteral("ButtonRun"));
    ButtonRun->setText(tr("&Run"));
    ButtonRun->setToolTip(tr("Evaluate the expressions above the caret's result line"));
    ButtonCopy = new QToolButton(this);
    ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
    ButtonCopy->setText(tr("&Copy Result"));
    ButtonCopy->setToolTip(tr("Copy the last result to the clipboard"));
    LabelHint = new QLabel(this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    LabelHint->setEnabled(false);
    row->addWidget(ButtonRun);
    row->addWidget(ButtonCopy);
    row->addWidget(LabelHint, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The page is the context object of both connections, so Qt drops them when the page is
    // destroyed.
    connect(ButtonRun, &QToolButton::clicked, m_page, [this] { m_page->RunCalculator(); });
    connect(ButtonCopy, &QToolButton::clicked, m_page,
            [this] { m_page->CopyCalculatorResult(); });
}

void RCalculatorStandIn::SetShortcutText(const QString &text)
{
    // An empty shortcut clears the label instead of showing a sentence with no key in it.
    LabelHint->setText(text.isEmpty() ? QString()
                                      : tr("Press %1 to evaluate the current block.").arg(text));
}
