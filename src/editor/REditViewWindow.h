#pragma once
// The main window as the editor views see it: it opens their context menus
// and follows clicks in their address columns. The main window implements
// it; tests stand in for it.
class REditOrvo;

class REditViewWindow
{
public:
    virtual ~REditViewWindow() = default;
    // Connects the view's context-menu and address-click signals to the
    // window (each once, however often it is asked); returns how many
    // connections were new.
    virtual int ConnectView(REditOrvo *view) = 0;
};
