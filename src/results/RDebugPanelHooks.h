#pragma once
// What the debugger panels need of the main window, installed by it: the
// current page and the grid exports. Null hooks mean no current page and
// no export (bare tests).
#include <QString>
#include <functional>

class QAbstractItemView;
class TFormEdit;

struct RDebugPanelHooks
{
    static inline std::function<TFormEdit *()> CurrentPage;
    // view, title, true for XML (else CSV).
    static inline std::function<void(QAbstractItemView *, const QString &, bool)> Export;

    static TFormEdit *Page() { return CurrentPage ? CurrentPage() : nullptr; }
};
