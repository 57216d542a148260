/*
 * Keeps the main window's frame and help callbacks as plain function pointers. Each user checks
 * for null, falling back to its argument or doing nothing.
 */
#include "widgets/RDialogFrame.h"

namespace {

QWidget *(*gDialogFrameHook)() = nullptr;
void (*gHelpTopicHook)(const char *, const char *) = nullptr;

} // namespace

void SetDialogFrameHook(QWidget *(*hook)())
{
    gDialogFrameHook = hook;
}

QWidget *GetDialogFrame(QWidget *fallback)
{
    QWidget *frame = gDialogFrameHook ? gDialogFrameHook() : nullptr;
    return frame ? frame : fallback;
}

void SetHelpTopicHook(void (*hook)(const char *topic, const char *anchor))
{
    gHelpTopicHook = hook;
}

void ShowWidgetHelpTopic(const char *topic, const char *anchor)
{
    if (gHelpTopicHook)
        gHelpTopicHook(topic, anchor);
}
