#include "widgets/RStyleOptions.h"

#include <algorithm>
#include <vector>

namespace {

// Options live on the painting thread's stack; a handful at a time.
std::vector<const void *> &LiveStyleOptions()
{
    thread_local std::vector<const void *> live;
    return live;
}

void RegisterLiveOption(const void *p)
{
    LiveStyleOptions().push_back(p);
}

void UnregisterLiveOption(const void *p)
{
    auto &live = LiveStyleOptions();
    auto it = std::find(live.rbegin(), live.rend(), p);
    if (it != live.rend())
        live.erase(std::next(it).base());
}

bool IsLiveOption(const void *p)
{
    const auto &live = LiveStyleOptions();
    return std::find(live.rbegin(), live.rend(), p) != live.rend();
}

} // namespace

RStyleOptionTab::RStyleOptionTab() : QStyleOptionTab(ExtendedVersion)
{
    RegisterLiveOption(this);
}

RStyleOptionTab::RStyleOptionTab(const RStyleOptionTab &other) : QStyleOptionTab(other)
{
    activeSelected = other.activeSelected;
    readOnly = other.readOnly;
    keepTime = other.keepTime;
    closeButtons = other.closeButtons;
    RegisterLiveOption(this);
}

RStyleOptionTab::~RStyleOptionTab()
{
    UnregisterLiveOption(this);
}

const RStyleOptionTab *RStyleOptionTab::FromOption(const QStyleOption *option)
{
    if (!option || option->type != QStyleOption::SO_Tab || option->version < ExtendedVersion ||
        !IsLiveOption(option))
        return nullptr;
    return static_cast<const RStyleOptionTab *>(option);
}

RStyleOptionToolButton::RStyleOptionToolButton() : QStyleOptionToolButton(ExtendedVersion)
{
    RegisterLiveOption(this);
}

RStyleOptionToolButton::RStyleOptionToolButton(const RStyleOptionToolButton &other)
    : QStyleOptionToolButton(other)
{
    noAutoRaise = other.noAutoRaise;
    alternateArrow = other.alternateArrow;
    menuArrowUp = other.menuArrowUp;
    RegisterLiveOption(this);
}

RStyleOptionToolButton::~RStyleOptionToolButton()
{
    UnregisterLiveOption(this);
}

const RStyleOptionToolButton *RStyleOptionToolButton::FromOption(const QStyleOption *option)
{
    if (!option || option->type != QStyleOption::SO_ToolButton ||
        option->version < ExtendedVersion || !IsLiveOption(option))
        return nullptr;
    return static_cast<const RStyleOptionToolButton *>(option);
}
