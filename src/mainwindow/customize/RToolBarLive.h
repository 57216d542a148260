#pragma once
// The live side of the toolbar records: binding a record to the main
// window's toolbar, its actions and buttons, building the toolbar from the
// record, and the preview and hit tests the toolbar editor draws with.
class QFont;
class QPainter;
class QStyleOptionViewItem;
class QString;
class RToolBarInfo;
struct RToolBarItem;

namespace RToolBarLive {

// Fills the items from the live built-in toolbar once.
void EnsureCaptured(RToolBarInfo &info);
// Binds an item to the window's action of its name, else (for "Button"
// names) to the window's widget of that name.
void ResolveItem(RToolBarItem &item);
// Indexes outside the item list are ignored.
void InsertItem(RToolBarInfo &info, int index, const QString &name);
void DeleteItem(RToolBarInfo &info, int index);
void SetCustomised(RToolBarInfo &info, int value);
void ResetToDefault(RToolBarInfo &info);
// Creates the toolbar when there is none; refill puts the items into it.
void Build(RToolBarInfo &info, bool refill);
bool IsVisible(const RToolBarInfo &info);
void SetVisible(RToolBarInfo &info, int value);

// Toolbar editor: widths in pixels, preview and drop place.
int ItemWidth(const RToolBarItem &item, const QFont &font);
int RowWidth(RToolBarInfo &info, const QFont &font);
int ItemAt(RToolBarInfo &info, int x, const QFont &font);
void ComputeDropIndex(RToolBarInfo &info, int x, const QFont &font);
void ClearDropIndicator(RToolBarInfo &info);
void PaintPreview(RToolBarInfo &info, QPainter *painter, const QStyleOptionViewItem &option,
                  const QFont &font, int x0, int y0);

// Lets the settings bind records to the main window's built-in toolbars;
// off removes the hooks.
void InstallHooks(bool on);

} // namespace RToolBarLive
