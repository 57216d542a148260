#pragma once
// The program's own style options: a tab option and a tool-button option of
// version 15 with a few fields after the standard ones.
//
// Styles copy options by value (a QStyleOption copied from one of these
// keeps type and version 15 but loses the extra fields), so the version
// alone cannot tell a real one. Every live extended option is registered by
// address; FromOption answers only for a registered one.
#include <QStyleOptionTab>
#include <QStyleOptionToolButton>
#include <cstdint>

class RStyleOptionTab : public QStyleOptionTab
{
public:
    enum { ExtendedVersion = 15 };

    RStyleOptionTab();
    RStyleOptionTab(const RStyleOptionTab &other);
    RStyleOptionTab &operator=(const RStyleOptionTab &other) = default;
    ~RStyleOptionTab();

    // The option itself when it is a live RStyleOptionTab, else null.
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

    RStyleOptionToolButton();
    RStyleOptionToolButton(const RStyleOptionToolButton &other);
    RStyleOptionToolButton &operator=(const RStyleOptionToolButton &other) = default;
    ~RStyleOptionToolButton();

    static const RStyleOptionToolButton *FromOption(const QStyleOption *option);

    int32_t noAutoRaise = 0;
    int32_t alternateArrow = 0;
    int32_t menuArrowUp = 0;
};
