#pragma once
// The program's own style options: a tab option and a tool-button option of
// version 15 with a few fields after the standard ones. Style routines read
// the extra fields only through FromOption, which checks type and version
// (a plain copy made by a style is of the standard version and is refused).
#include <QStyleOptionTab>
#include <QStyleOptionToolButton>
#include <cstdint>

class RStyleOptionTab : public QStyleOptionTab
{
public:
    enum { ExtendedVersion = 15 };

    RStyleOptionTab() : QStyleOptionTab(ExtendedVersion) {}
    RStyleOptionTab(const RStyleOptionTab &other);
    RStyleOptionTab &operator=(const RStyleOptionTab &other) = default;

    // The option as an RStyleOptionTab when it is one, else null.
    static const RStyleOptionTab *FromOption(const QStyleOption *option);

    int activeSelected = 0; // current tab of an active bar
    bool readOnly = false;
    bool keepTime = false;
    bool closeButtons = false;
};

class RStyleOptionToolButton : public QStyleOptionToolButton
{
public:
    enum { ExtendedVersion = 15 };

    RStyleOptionToolButton() : QStyleOptionToolButton(ExtendedVersion) {}
    RStyleOptionToolButton(const RStyleOptionToolButton &other);
    RStyleOptionToolButton &operator=(const RStyleOptionToolButton &other) = default;

    static const RStyleOptionToolButton *FromOption(const QStyleOption *option);

    int32_t noAutoRaise = 0;
    int32_t alternateArrow = 0;
    int32_t menuArrowUp = 0;
};
