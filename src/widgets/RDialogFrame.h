#pragma once
// What the shared dialogs and popups need of the main window before it is
// a widget this library knows: the frame they are children of, and the help
// client. The main window installs both at start-up.
class QWidget;

void SetDialogFrameHook(QWidget *(*hook)());
// The main window frame; the fallback when no frame exists yet.
QWidget *GetDialogFrame(QWidget *fallback = nullptr);

void SetHelpTopicHook(void (*hook)(const char *topic, const char *anchor));
// Nothing happens without a help client; anchor: a place within the topic,
// or null for its start.
void ShowWidgetHelpTopic(const char *topic, const char *anchor = nullptr);
