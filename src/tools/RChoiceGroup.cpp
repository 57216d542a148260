/*
 * Builds a titled group box holding two radio buttons stacked vertically; Range and Endian are
 * factories that pass fixed object names and labels to the general constructor. The constructor
 * keeps the buttons in first and second and can also write them out through the caller's pointers,
 * so a dialog can hold its own handles. OfferSelection then sets which buttons are enabled, and
 * CheckSecond picks which one of the pair is checked.
 */
#include "tools/RChoiceGroup.h"

#include <QRadioButton>
#include <QVBoxLayout>

RChoiceGroup *RChoiceGroup::Range(QWidget *parent, QRadioButton **file, QRadioButton **selection,
                                  const QString &fileText)
{
    // Only the first label comes from the caller; the selection label, the title and both object
    // names are fixed here.
    return new RChoiceGroup(parent, "GroupRange", QStringLiteral("Range"), "RadioFile", fileText,
                            "RadioSelection", QStringLiteral("&Selection"), file, selection);
}

RChoiceGroup *RChoiceGroup::Endian(QWidget *parent, QRadioButton **little, QRadioButton **big)
{
    return new RChoiceGroup(parent, "GroupEndian", QStringLiteral("Endian"), "RadioEndianLittle",
                            QStringLiteral("&Little Endian"), "RadioEndianBig",
                            QStringLiteral("&Big Endian"), little, big);
}

RChoiceGroup::RChoiceGroup(QWidget *parent, const char *name, const QString &title,
                           const char *firstName, const QString &firstText, const char *secondName,
                           const QString &secondText, QRadioButton **firstOut,
                           QRadioButton **secondOut)
    : QGroupBox(title, parent)
{
    setObjectName(QLatin1String(name));
    // The layout is created with the group box as its parent, so it becomes the box's layout and
    // both buttons are added to it in order.
    auto *layout = new QVBoxLayout(this);
    first = new QRadioButton(firstText, this);
    first->setObjectName(QLatin1String(firstName));
    second = new QRadioButton(secondText, this);
    second->setObjectName(QLatin1String(secondName));
    layout->addWidget(first);
    layout->addWidget(second);
    // Either out pointer may be null; a null one is skipped and the button is still reachable
    // through first or second.
    if (firstOut)
        *firstOut = first;
    if (secondOut)
        *secondOut = second;
}

void RChoiceGroup::OfferSelection(bool selection, bool useSelection, bool fileNeedsSelection)
{
    // The second button is enabled only when there is a selection; the first is touched only when
    // fileNeedsSelection is set, and is otherwise left as it was.
    second->setEnabled(selection);
    if (fileNeedsSelection)
        first->setEnabled(selection);
    // With no selection the first button is checked whatever useSelection says: selection false,
    // useSelection true checks first.
    CheckSecond(selection && useSelection);
}

void RChoiceGroup::CheckSecond(bool on)
{
    (on ? second : first)->setChecked(true);
}
