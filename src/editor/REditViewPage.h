#pragma once
// What an editor view reads of the page that owns it. The document page
// implements it; tests stand in for it.
class RFile;

class REditViewPage
{
public:
    virtual ~REditViewPage() = default;
    // The document the page shows (null while none).
    virtual RFile *GetDocument() = 0;
    // Whether the main window's synchronise command is on.
    virtual bool IsSynchronizeOn() = 0;
};
