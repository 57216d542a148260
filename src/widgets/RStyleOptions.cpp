/*
 * Copies and recognises the extended options. Each copy constructor builds a version-15 base and
 * then assigns every field, so the copy keeps that version. Each FromOption casts only when the
 * type matches and the version is at least 15.
 */
#include "widgets/RStyleOptions.h"

// The base copy constructors restore the standard version.
RStyleOptionTab::RStyleOptionTab(const RStyleOptionTab &other) : QStyleOptionTab(ExtendedVersion)
{
    *this = other;
}

const RStyleOptionTab *RStyleOptionTab::FromOption(const QStyleOption *option)
{
    if (!option || option->type != QStyleOption::SO_Tab || option->version < ExtendedVersion)
        return nullptr;
    return static_cast<const RStyleOptionTab *>(option);
}

RStyleOptionToolButton::RStyleOptionToolButton(const RStyleOptionToolButton &other)
    : QStyleOptionToolButton(ExtendedVersion)
{
    *this = other;
}

const RStyleOptionToolButton *RStyleOptionToolButton::FromOption(const QStyleOption *option)
{
    if (!option || option->type != QStyleOption::SO_ToolButton || option->version < ExtendedVersion)
        return nullptr;
    return static_cast<const RStyleOptionToolButton *>(option);
}
