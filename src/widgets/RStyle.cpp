/*
 * Overrides the proxied platform style's drawing of frames, tool buttons, headers, group boxes and
 * tab parts with colours read from numbered slots of the current RTheme. Each public override
 * dispatches by element to a Draw helper. A helper returns true when it has handled the element,
 * even if it drew nothing; on false the call falls through to QProxyStyle. Theme flags choose
 * native drawing per widget kind, and IsThemedWidget decides whether a given widget follows the
 * theme. polish gives two named scroll buttons a theme palette instead of the base polish.
 */
#include "widgets/RStyle.h"

#include "syntax/RTheme.h"
#include "widgets/RStyleOptions.h"
#include "widgets/RWidgetResources.h"

#include <QGroupBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// A stored value of -1 takes the parent slot's colour.
bool Inherits(const RTheme &theme, int slot)
{
    return theme.GetSlot(slot) == -1;
}

QColor WithAlpha(QColor color, int alpha)
{
    // Clamped, so a slot holding 300 gives 255, and -1 gives a fully transparent colour.
    color.setAlpha(qBound(0, alpha, 255));
    return color;
}

} // namespace

RStyle::RStyle() : QProxyStyle(nullptr)
{
}

const RTheme *RStyle::Theme()
{
    return &RTheme::Current();
}

bool RStyle::IsThemedWidget(const QWidget *widget)
{
    const RTheme *theme = Theme();
    if (!widget || !theme)
        return false;
    // Without native dialogs every widget follows the theme; with them only widgets that carry a
    // style sheet do, and only when headers are not native as well.
    if (!(theme->flags & RTheme::FlagNativeDialogs))
        return true;
    if (widget->styleSheet().isEmpty())
        return false;
    return !(theme->flags & RTheme::FlagNativeHeaders);
}

void RStyle::polish(QWidget *widget)
{
    // A scroll button with its theme palette skips QProxyStyle::polish.
    if (ApplyScrollButtonColors(widget))
        return;
    QProxyStyle::polish(widget);
}

bool RStyle::ApplyScrollButtonColors(QWidget *widget)
{
    const RTheme *theme = Theme();
    auto *button = qobject_cast<QToolButton *>(widget);
    if (theme && button &&
        (button->objectName() == QLatin1String("ScrollLeftButton") ||
         button->objectName() == QLatin1String("ScrollRightButton"))) {
        QPalette palette = button->palette();
        const QColor text = theme->GetColor(206);
        palette.setColor(QPalette::All, QPalette::ButtonText, text);
        palette.setColor(QPalette::All, QPalette::Text, text);
        palette.setColor(QPalette::All, QPalette::WindowText, text);
        palette.setColor(QPalette::All, QPalette::Button, theme->GetColor(207));
        // Disabled text is a blend computed by the theme from the normal text colour.
        const QColor disabled = theme->GetBlendedColor(text, 196, 219);
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
        palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
        button->setPalette(palette);
        return true;
    }
    return false;
}

// ---- Primitives

void RStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                           QPainter *painter, const QWidget *widget) const
{
    if (!Theme()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    switch (element) {
    case PE_FrameFocusRect:
        if (DrawTableFocus(option, painter, widget))
            return;
        break;
    case PE_FrameStatusBarItem:
        // Status-bar fields get no frame at all.
        return;
    case PE_FrameLineEdit:
        // A line edit whose style sheet starts with 'S' gets a plain frame instead of the
        // line-edit frame.
        if (widget && widget->styleSheet().startsWith(QLatin1Char('S'))) {
            QProxyStyle::drawPrimitive(PE_Frame, option, painter, widget);
            return;
        }
        break;
    case PE_FrameTabBarBase:
        if (DrawTabBarBase(option, painter, widget))
            return;
        break;
    case PE_PanelButtonTool:
        if (DrawToolPanel(option, painter))
            return;
        break;
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
    case PE_IndicatorArrowUp:
        if (DrawToolArrow(element, option, painter, widget))
            return;
        break;
    case PE_IndicatorButtonDropDown:
        if (DrawDropDownIndicator(option, painter, widget))
            return;
        break;
    case PE_IndicatorHeaderArrow:
        if (DrawSortArrow(option, painter, widget))
            return;
        break;
    case PE_IndicatorTabTearLeft:
        if (DrawTabTear(option, painter, widget))
            return;
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

bool RStyle::DrawTableFocus(const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    // Only table views are handled here; other widgets keep the base focus frame.
    if (!qobject_cast<const QTableView *>(widget) || !option)
        return false;
    const RTheme &theme = *Theme();
    const QRect r = option->rect;
    // In a table, a cell without focus or with an empty rect gets no focus frame, and the base
    // style is not asked either.
    if (!(option->state & State_HasFocus) || !r.isValid())
        return true;
    // A theme colour in slot 142 gives a solid one-pixel outline instead of the dotted one.
    if (!Inherits(theme, 142)) {
        const QColor line = theme.GetColor(142);
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), line);
        painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), line);
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
        return true;
    }
    // The dotted frame of the item under the keyboard focus, in the inverse
    // of the colour behind it.
    const QPalette::ColorGroup group =
        (option->state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
    QColor back = (option->state & State_Selected)
                      ? option->palette.color(group, QPalette::Highlight)
                      : option->palette.color(group, QPalette::Window);
    if (!back.isValid())
        back = painter->background().color();
    // A white background gives a black dotted frame.
    const QColor inverse(255 - back.red(), 255 - back.green(), 255 - back.blue());
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(inverse, Qt::Dense4Pattern));
    // The pattern origin at the cell's corner keeps the dots aligned the same way in every cell.
    painter->setBrushOrigin(r.topLeft());
    painter->drawRect(QRect(r.left(), r.top(), r.width(), 1));
    painter->drawRect(QRect(r.left(), r.top(), 1, r.height()));
    painter->drawRect(QRect(r.left(), r.bottom(), r.width(), 1));
    painter->drawRect(QRect(r.right(), r.top(), 1, r.height()));
    painter->restore();
    return true;
}

bool RStyle::DrawToolPanel(const QStyleOption *option, QPainter *painter) const
{
    const RTheme *theme = Theme();
    if (!theme || (theme->flags & RTheme::FlagNativeToolButtons) || !option)
        return false;
    int fill = 147, border = 146, alpha = 157;
    // On takes precedence over Sunken; each state has its own fill, border and alpha slots.
    if (option->state & State_On) {
        fill = 151, border = 150, alpha = 159;
    } else if (option->state & State_Sunken) {
        fill = 149, border = 148, alpha = 158;
    }
    // An inherited fill slot means no panel: it counts as drawn, so the base style draws nothing
    // either.
    if (Inherits(*theme, fill))
        return true;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (Inherits(*theme, border))
        painter->setPen(Qt::NoPen);
    else
        painter->setPen(theme->GetColor(border));
    painter->setBrush(WithAlpha(theme->GetColor(fill), theme->GetSlot(alpha)));
    const QRect r = option->rect;
    // Inset by one pixel on every side, with four-pixel rounded corners.
    painter->drawRoundedRect(QRect(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2), 4, 4);
    painter->restore();
    return true;
}

bool RStyle::DrawDropDownIndicator(const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    if (!option)
        return false;
    // An auto-raise button only shows a panel while hovered, checked or pressed; other buttons
    // always get the base bevel.
    if (option->state & State_AutoRaise) {
        if (option->state & (State_MouseOver | State_On | State_Sunken))
            proxy()->drawPrimitive(PE_PanelButtonTool, option, painter, widget);
    } else {
        QProxyStyle::drawPrimitive(PE_PanelButtonBevel, option, painter, widget);
    }
    const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option);
    const PrimitiveElement arrow =
        (button && button->arrowType == Qt::UpArrow) ? PE_IndicatorArrowUp : PE_IndicatorArrowDown;
    return DrawToolArrow(arrow, option, painter, widget);
}

bool RStyle::DrawSortArrow(const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
    if (!header || !IsThemedWidget(widget))
        return false;
    painter->save();
    painter->setPen(Theme()->GetColor(137));
    const QRect r = option->rect;
    // The arrow is centred horizontally and rests on the bottom edge of the section.
    const int x = (r.left() + r.right()) / 2;
    const int b = r.bottom();
    // SortUp draws a three-pixel V whose point touches the bottom edge; SortDown draws it with its
    // point three pixels higher and its arms on the edge.
    if (header->sortIndicator == QStyleOptionHeader::SortUp) {
        painter->drawLine(x - 3, b - 3, x, b);
        painter->drawLine(x, b, x + 3, b - 3);
    } else if (header->sortIndicator == QStyleOptionHeader::SortDown) {
        painter->drawLine(x - 3, b, x, b - 3);
        painter->drawLine(x, b - 3, x + 3, b);
    }
    // A header without a sort indicator still counts as drawn, so no base arrow appears.
    painter->restore();
    return true;
}

// ---- Controls

void RStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                         const QWidget *widget) const
{
    if (!Theme()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    switch (element) {
    case CE_TabBarTabShape:
        if (DrawTabShape(option, painter, widget))
            return;
        break;
    case CE_TabBarTabLabel:
        if (DrawTabLabel(option, painter, widget))
            return;
        break;
    case CE_HeaderSection:
        if (DrawHeaderSection(option, painter, widget))
            return;
        break;
    case CE_HeaderLabel:
        if (DrawHeaderLabel(option, painter, widget))
            return;
        break;
    case CE_HeaderEmptyArea:
        if (DrawHeaderEmpty(option, painter, widget))
            return;
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

bool RStyle::DrawHeaderSection(const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
    if (!header || !IsThemedWidget(widget))
        return false;
    const RTheme &theme = *Theme();
    // The whole rect is filled with slot 139 first; the one-pixel strips at the right and bottom
    // that the section leaves uncovered become its separator lines.
    painter->fillRect(option->rect, theme.GetColor(139));
    const QColor section = theme.GetColor(
        (option->state & (State_MouseOver | State_Sunken)) ? 140 : 138);
    const QRect shrunk = option->rect.adjusted(0, 0, -1, -1);
    const auto position = header->position;
    if ((theme.styleFlags & RTheme::StyleRoundedHeaders) &&
        (position == QStyleOptionHeader::Beginning || position == QStyleOptionHeader::End ||
         position == QStyleOptionHeader::OnlyOneSection)) {
        // Extended past the clip so only the outer top corners round.
        QRect shape = shrunk.adjusted(0, 0, 0, 4);
        // For the first section, extending the shape four pixels right and down pushes its right
        // and bottom corners out of the clip, so only its top-left corner shows round.
        if (position == QStyleOptionHeader::Beginning)
            shape.adjust(0, 0, 4, 0);
        else if (position == QStyleOptionHeader::End)
            shape.adjust(-4, 0, 0, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(section);
        painter->setClipRect(shrunk);
        painter->drawRoundedRect(shape, 4, 4);
        painter->restore();
    } else {
        painter->fillRect(shrunk, section);
    }
    return true;
}

bool RStyle::DrawHeaderLabel(const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
    if (!header || !IsThemedWidget(widget))
        return false;
    painter->save();
    QRect rect = header->rect;
    if (!header->icon.isNull()) {
        // The icon is fetched at the small icon size for the widget's device pixel ratio, or the
        // painter's device when there is no widget.
        const int size = proxy()->pixelMetric(PM_SmallIconSize, option, widget);
        const QPixmap pixmap = header->icon.pixmap(
            QSize(size, size), widget ? widget->devicePixelRatio() : painter->device()->devicePixelRatio(),
            (option->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        const QSize logical = pixmap.deviceIndependentSize().toSize();
        const QRect aligned = alignedRect(header->direction, header->iconAlignment, logical, rect);
        painter->save();
        painter->setClipRect(rect);
        painter->drawPixmap(aligned, pixmap);
        painter->restore();
        const int margin = proxy()->pixelMetric(PM_HeaderMargin, option, widget);
        // The text rect loses the icon's width plus the header margin on the icon's side.
        if (header->direction == Qt::LeftToRight)
            rect.setLeft(rect.left() + margin + logical.width());
        else
            rect.setRight(rect.right() - margin - logical.width());
    }
    // Labels are bold except while the section is pressed.
    if (!(option->state & State_Sunken)) {
        QFont font = painter->font();
        font.setWeight(QFont::Bold);
        painter->setFont(font);
    }
    painter->setPen(Theme()->GetColor(137));
    int alignment = Qt::AlignCenter;
    // Wide sections left-align their text with a 20-pixel indent: a 600-pixel section starts its
    // text 20 pixels in, while a 400-pixel one centres it.
    if (rect.width() >= 501) {
        rect.setLeft(rect.left() + 20);
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
    proxy()->drawItemText(painter, rect, alignment, header->palette,
                          option->state & State_Enabled, header->text, QPalette::NoRole);
    painter->restore();
    return true;
}

bool RStyle::DrawHeaderEmpty(const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (!option || !IsThemedWidget(widget))
        return false;
    const RTheme &theme = *Theme();
    // The empty area counts as in a table when the header's widget or its parent is a table view.
    const bool inTable = widget && (qobject_cast<const QTableView *>(widget) ||
                                    qobject_cast<const QTableView *>(widget->parentWidget()));
    const QRect r = option->rect;
    if (inTable) {
        painter->fillRect(r, theme.GetColor(84));
    } else {
        painter->fillRect(r, theme.GetColor(139));
        // The inner fill leaves one-pixel lines of slot 139 on the top, right and bottom edges.
        painter->fillRect(QRect(QPoint(r.left(), r.top() + 1), QPoint(r.right() - 1, r.bottom() - 1)),
                          theme.GetColor(138));
    }
    return true;
}

QRect RStyle::subElementRect(SubElement element, const QStyleOption *option,
                             const QWidget *widget) const
{
    // The focus rect of an item view item is the whole item rect.
    if (element == SE_ItemViewItemFocusRect && option)
        return option->rect;
    return QProxyStyle::subElementRect(element, option, widget);
}

// ---- Complex controls

void RStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                QPainter *painter, const QWidget *widget) const
{
    if (control == CC_GroupBox && DrawGroupBox(option, painter, widget))
        return;
    if (control == CC_ToolButton && DrawToolButton(option, painter, widget))
        return;
    const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option);
    // Only reached when DrawToolButton declined, with no theme or with native tool buttons.
    if (control == CC_ToolButton && button &&
        (button->features & QStyleOptionToolButton::HasMenu) &&
        !(button->features & QStyleOptionToolButton::MenuButtonPopup)) {
        // A button whose whole face opens its menu carries no menu mark.
        if (const RStyleOptionToolButton *ext = RStyleOptionToolButton::FromOption(option)) {
            // The subclass copy keeps the extra RStyleOptionToolButton fields; only the menu
            // feature is removed.
            RStyleOptionToolButton plain(*ext);
            plain.features &= ~QStyleOptionToolButton::HasMenu;
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        } else {
            QStyleOptionToolButton plain(*button);
            plain.features &= ~QStyleOptionToolButton::HasMenu;
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        }
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

bool RStyle::DrawGroupBox(const QStyleOptionComplex *option, QPainter *painter,
                          const QWidget *widget) const
{
    const RTheme *theme = Theme();
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    // An inherited slot 321 leaves group boxes to the base style.
    if (!theme || (theme->flags & RTheme::FlagNativeGroupBoxes) || !box || Inherits(*theme, 321))
        return false;
    // A dialog drawn natively keeps the platform's colours: the theme's
    // box behind its labels would be that theme's dark under their black.
    if (widget && !IsThemedWidget(widget))
        return false;
    const QRect label = proxy()->subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
    const QRect check = proxy()->subControlRect(CC_GroupBox, option, SC_GroupBoxCheckBox, widget);
    const QRect frame = proxy()->subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget);
    if (box->subControls & SC_GroupBoxFrame) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme->GetColor(321));
        // With a title, the rounded fill starts just below the label rather than at the frame's
        // top.
        const int top = box->text.isEmpty() ? frame.top() : label.bottom() + 1;
        painter->drawRoundedRect(QRect(QPoint(frame.left(), top), frame.bottomRight()), 6, 6);
        painter->restore();
    }
    if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
        painter->save();
        QPalette::ColorRole role = QPalette::WindowText;
        if (box->textColor.isValid()) {
            painter->setPen(box->textColor);
            role = QPalette::NoRole;
        }
        QRect textRect = label;
        const bool checkable = box->subControls & SC_GroupBoxCheckBox;
        // A group box without a check box draws its title across the widget from x = 2, not inside
        // the label rect.
        if (!checkable && widget)
            textRect = QRect(QPoint(2, 0), QPoint(widget->width() - 1, widget->height() - 1));
        proxy()->drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                              box->palette, box->state & State_Enabled, box->text, role);
        painter->restore();
    }
    if (box->subControls & SC_GroupBoxCheckBox) {
        QStyleOptionButton button;
        // Copies only the base QStyleOption part, so the indicator gets the box's state, palette
        // and direction.
        button.QStyleOption::operator=(*box);
        button.rect = check;
        proxy()->drawPrimitive(PE_IndicatorCheckBox, &button, painter, widget);
    }
    return true;
}

bool RStyle::DrawToolButton(const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const
{
    const RTheme *theme = Theme();
    if (!theme || (theme->flags & RTheme::FlagNativeToolButtons))
        return false;
    const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option);
    // An option of the wrong type draws nothing but still counts as handled.
    if (!tool)
        return true;
    const QRect buttonRect = proxy()->subControlRect(CC_ToolButton, tool, SC_ToolButton, widget);
    const QRect menuRect = proxy()->subControlRect(CC_ToolButton, tool, SC_ToolButtonMenu, widget);
    const bool autoRaise = tool->state & State_AutoRaise;
    // The button part starts without Sunken; it is pressed only when the press is on that part,
    // while the menu part takes every press.
    State buttonState = tool->state & ~State_Sunken;
    // An auto-raise button loses Raised unless it is hovered and enabled, so it draws no panel
    // when idle.
    if (autoRaise && !((tool->state & State_MouseOver) && (tool->state & State_Enabled)))
        buttonState &= ~State_Raised;
    State menuState = buttonState;
    if (tool->state & State_Sunken) {
        menuState |= State_Sunken;
        if (tool->activeSubControls & SC_ToolButton)
            buttonState |= State_Sunken;
    }
    if ((buttonState & (State_Raised | State_Sunken | State_On)) &&
        (tool->subControls & SC_ToolButton)) {
        QStyleOption panel(*tool);
        panel.rect = buttonRect;
        panel.state = buttonState;
        if (autoRaise)
            proxy()->drawPrimitive(PE_PanelButtonTool, &panel, painter, widget);
        else
            QProxyStyle::drawPrimitive(PE_PanelButtonBevel, &panel, painter, widget);
    }
    if (tool->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*tool);
        // The focus frame sits three pixels inside the button and, for a split button, stops
        // before the menu indicator.
        focus.rect = tool->rect.adjusted(3, 3, -3, -3);
        if (tool->features & QStyleOptionToolButton::MenuButtonPopup)
            focus.rect.adjust(0, 0, -proxy()->pixelMetric(PM_MenuButtonIndicator, tool, widget), 0);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
    const int fw = proxy()->pixelMetric(PM_DefaultFrameWidth, tool, widget);
    // The label is taken by value, so each call works on its own copy, as either the subclass or
    // the base option type.
    auto drawWith = [&](auto label) {
        label.rect = buttonRect.adjusted(fw, fw, -fw, -fw);
        label.state = buttonState;
        proxy()->drawControl(CE_ToolButtonLabel, &label, painter, widget);
        if (tool->subControls & SC_ToolButtonMenu) {
            label.rect = menuRect;
            label.state = menuState;
            if (menuState & (State_Raised | State_Sunken | State_On))
                proxy()->drawPrimitive(PE_IndicatorButtonDropDown, &label, painter, widget);
            // NoArrow keeps the dropdown part from drawing the button's own arrow; only the menu
            // arrow below is drawn.
            label.arrowType = Qt::NoArrow;
            const RStyleOptionToolButton *ext = RStyleOptionToolButton::FromOption(tool);
            proxy()->drawPrimitive((ext && ext->menuArrowUp) ? PE_IndicatorArrowUp
                                                             : PE_IndicatorArrowDown,
                                   &label, painter, widget);
        }
    };
    // The extended fields travel with the copies, so arrows keep their form.
    if (const RStyleOptionToolButton *ext = RStyleOptionToolButton::FromOption(tool))
        drawWith(RStyleOptionToolButton(*ext));
    else
        drawWith(QStyleOptionToolButton(*tool));
    return true;
}

// ---- Hints and icons

int RStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                      QStyleHintReturn *returnData) const
{
    if (hint == SH_TabBar_Alignment && qobject_cast<const QTabBar *>(widget))
        return qobject_cast<const QTabWidget *>(widget->parentWidget()) ? int(Qt::AlignCenter)
                                                                       : int(Qt::AlignLeft);
    if (hint == SH_Table_GridLineColor && option && Theme())
        return int(Theme()->GetColor(141).rgba());
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon RStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                           const QWidget *widget) const
{
    if (icon == SP_ToolBarHorizontalExtensionButton) {
        // Resources are initialised before the icon files under ":/Icons" are loaded.
        InitWidgetResources();
        QIcon result;
        // Three image sizes are registered; an empty QSize lets QIcon read each size from its
        // file.
        for (int size : {8, 16, 32})
            result.addFile(QStringLiteral(":/Icons/resources/toolbar-ext-h-%1.png").arg(size),
                           QSize(), QIcon::Normal, QIcon::Off);
        return result;
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}
