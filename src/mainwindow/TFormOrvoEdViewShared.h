#pragma once
// What the View setters and the View commands share.
#include "base/threads/RMessages.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"

// The current page's Edit As interface, or null without a page.
inline RFileInterface *ViewInterface()
{
    return gCurrentEditor ? gCurrentEditor->GetInterface() : nullptr;
}

// Refusals of a View command go through the window's error seam in tests.
inline void ViewWarning(const QString &text)
{
    if (TFormOrvoEd::ErrorHook)
        TFormOrvoEd::ErrorHook(text);
    else
        ShowWarning(text);
}
