#pragma once
// Boxes raised on the application's thread before the main window exists
// (start-up) go to this sink once the program installed one; without it the
// headless default answers them. Installing the main window's hooks clears
// it. EarlyMessageSink returns null on any other thread.
class RMessageSink;

void SetEarlyMessageSink(RMessageSink *sink);
RMessageSink *EarlyMessageSink();
