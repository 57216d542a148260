/*
 * Gives a combo box's list view the theme's application palette with its text in theme slot 1. A
 * null box or view is ignored.
 */
#include "widgets/RComboPalette.h"

#include "syntax/RTheme.h"

#include <QAbstractItemView>
#include <QComboBox>

void ApplyComboPalette(const RTheme &theme, QComboBox *box)
{
    if (!box || !box->view())
        return;
    QPalette palette = theme.GetApplicationPalette();
    palette.setColor(QPalette::All, QPalette::Text, theme.GetColor(1));
    box->view()->setPalette(palette);
}
