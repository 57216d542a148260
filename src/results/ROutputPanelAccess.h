#pragma once
// What the bridge's output-pane requests of a running program (clear, copy,
// save) need of the Output panel. The panel implements it; the bridge only
// holds a pointer, so it never includes the panel.
#include <QString>

class ROutputPanelAccess
{
public:
    virtual ~ROutputPanelAccess() = default;
    // Empties the panel and the output still waiting for it.
    virtual void ClearOutput() = 0;
    // The panel's whole plain text, after the waiting output was written,
    // so that a copy or save sees everything printed before the request.
    virtual QString FlushedText() = 0;
};
