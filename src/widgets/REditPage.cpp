/*
 * Looks up and selects a page's tab. GetTabIndex confirms a cached index against the group before
 * searching it. MakeCurrent and IsCurrentTab build on that index, and MakeCurrent keeps the
 * group's linked title-bar bar on the same index. StripTitleDecorations peels trailing marks in
 * any order.
 */
#include "widgets/REditPage.h"

#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"

RDocumentPageInfo::~RDocumentPageInfo() = default;

REditPage::REditPage(QWidget *parent) : QWidget(parent)
{
}

QString REditPage::StripTitleDecorations(const QString &title)
{
    QString plain = title;
    // Peels one mark per pass until none ends the title. For example, "a.txt* (Read Only) (Keep
    // Time)" loses the keep-time mark, then the read-only mark, then "*", giving "a.txt". An empty
    // title returns empty.
    while (!plain.isEmpty()) {
        if (plain.endsWith(kReadOnlyMark))
            plain.chop(kReadOnlyMark.size());
        else if (plain.endsWith(kKeepTimeMark))
            plain.chop(kKeepTimeMark.size());
        else if (plain.endsWith(QLatin1Char('*')))
            plain.chop(1);
        else
            break;
    }
    return plain;
}

int REditPage::GetTabIndex()
{
    if (!tabWidget)
        return -1;
    // The cached index is reused only while it is in range and the group still holds this page
    // there. Otherwise indexOf renews it, caching -1 when the group does not hold the page.
    if (tabIndex >= 0 && tabIndex < tabWidget->count() && tabWidget->widget(tabIndex) == this)
        return tabIndex;
    tabIndex = tabWidget->indexOf(this);
    return tabIndex;
}

void REditPage::MakeCurrent(bool blockSignals)
{
    if (!tabWidget)
        return;
    const int index = GetTabIndex();
    if (index < 0)
        return;
    RTabBar *twin = tabWidget->tabBar()->linkedBar;
    // Returns early when the group, and its twin if there is one, already show this index.
    if (tabWidget->currentIndex() == index && (!twin || twin->currentIndex() == index))
        return;
    if (blockSignals) {
        // Each widget gets back its previous blocked state rather than being unblocked, so a
        // caller that had blocked signals keeps them blocked.
        const bool groupBlocked = tabWidget->blockSignals(true);
        tabWidget->setCurrentIndex(index);
        tabWidget->blockSignals(groupBlocked);
        if (twin) {
            const bool twinBlocked = twin->blockSignals(true);
            twin->setCurrentIndex(index);
            twin->blockSignals(twinBlocked);
        }
        return;
    }
    tabWidget->setCurrentIndex(index);
    if (twin)
        twin->setCurrentIndex(index);
}

bool REditPage::IsCurrentTab() const
{
    if (!tabWidget)
        return false;
    const int current = tabWidget->currentIndex();
    return current >= 0 && current < tabWidget->count() && tabWidget->widget(current) == this;
}

bool REditPage::IsInSameTabWidget(QObject *other) const
{
    if (!tabWidget || !other)
        return false;
    for (int i = 0; i < tabWidget->count(); ++i) {
        // Only widgets of the group that are pages count, so a non-page widget equal to other
        // gives false.
        if (qobject_cast<REditPage *>(tabWidget->widget(i)) && tabWidget->widget(i) == other)
            return true;
    }
    return false;
}

RTabWidgetStack *REditPage::GetTabWidgetStack() const
{
    return tabWidget ? tabWidget->owningStack : nullptr;
}

void REditPage::UpdateTitle()
{
}
