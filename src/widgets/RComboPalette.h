#pragma once
// The theme's palette for the list of a combo box (the welcome wizard's
// theme choice shows its names readable in every theme).
class QComboBox;
class RTheme;

// The theme's application palette with Text (all groups) set to the
// application foreground (slot 1), given to the box's list view when the
// box has one.
void ApplyComboPalette(const RTheme &theme, QComboBox *box);
