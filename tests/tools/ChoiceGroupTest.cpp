// The Range group of the tool dialogs: what it offers with and without a
// selection, and which choice it checks.
#include "tools/RChoiceGroup.h"

#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

TEST(ChoiceGroup, OffersTheSelectionOnlyWhenThereIsOne)
{
    struct Case
    {
        bool selection, wanted, fileNeedsSelection;
        bool fileEnabled, selectionEnabled, selectionChecked;
    };
    const Case cases[] = {
        {true, true, false, true, true, true},     // the stored choice
        {true, false, false, true, true, false},   // the file, as stored
        {false, true, false, true, false, false},  // the stored choice waits for a selection
        {false, true, true, false, false, false},  // the only choice: greyed too
        {true, true, true, true, true, true},      // and back once there is one
        {false, false, false, true, false, false}, // a file choice left enabled stays
    };
    QWidget parent;
    QRadioButton *file = nullptr, *selection = nullptr;
    RChoiceGroup *group = RChoiceGroup::Range(&parent, &file, &selection);
    EXPECT_EQ(file, group->first);
    EXPECT_EQ(selection, group->second);
    EXPECT_EQ(group->objectName(), QStringLiteral("GroupRange"));
    EXPECT_EQ(group->first->objectName(), QStringLiteral("RadioFile"));
    EXPECT_EQ(group->second->objectName(), QStringLiteral("RadioSelection"));
    for (const Case &c : cases) {
        // The opposite checked before: the load decides alone. Enabled states
        // carry over from the case before, as when a dialog opens again.
        group->CheckSecond(!c.selectionChecked);
        group->OfferSelection(c.selection, c.wanted, c.fileNeedsSelection);
        SCOPED_TRACE(testing::Message() << c.selection << c.wanted << c.fileNeedsSelection);
        EXPECT_EQ(group->first->isEnabled(), c.fileEnabled);
        EXPECT_EQ(group->second->isEnabled(), c.selectionEnabled);
        EXPECT_EQ(group->second->isChecked(), c.selectionChecked);
        EXPECT_NE(group->first->isChecked(), group->second->isChecked()) << "one choice only";
    }
}

} // namespace
