#pragma once
// The template results grid of a page, as the page sees it. The real view
// lives above the page (src/results) and installs a factory here; without
// it the page gets this bare grid, which shows nothing.
#include "base/Types.h"
#include "widgets/RTableView.h"

class QMenu;
class RCompile;
class TFormEdit;

class RResultsGrid : public RTableView
{
    Q_OBJECT

public:
    explicit RResultsGrid(QWidget *parent = nullptr);

    using Factory = RResultsGrid *(*)(QWidget *parent);
    // The factory the results library installs; null restores the bare grid.
    static void InstallFactory(Factory factory);
    static RResultsGrid *Create(QWidget *parent);

    // Binds results of a page (not owned); null results unbind.
    virtual void SetSource(TFormEdit *page, RCompile *results, int rowSet);
    virtual void Refresh() { ++refreshCount; viewport()->update(); }
    // count columns of host-owned widths and formats, the start-address
    // mode, select-by and wheel settings; any may be null.
    virtual void SetColumnState(int count, int32_t *widths, int32_t *formats, int32_t *startMode,
                                int32_t *selectBy, int32_t *wheelSelects, int32_t *showLocals);
    void SetColumnState(int count) { columnCount = count; }
    virtual void ApplySettingsFrom(int rebuild, RResultsGrid *source);
    RCompile *Results() const { return results; }
    // The context menu and scroll memory of the real view; the bare grid
    // has none.
    virtual void AddContextMenuActions(QMenu *) {}
    virtual bool UpdateActions() { return false; }
    virtual void StoreScrollState() {}
    virtual void RestoreScrollState() {}

    int refreshCount = 0;
    int columnCount = 0;

signals:
    void OnFocus(Qt::FocusReason reason);
    void OnUpdateAllTemplateResults(int kind, RResultsGrid *view);

protected:
    void focusInEvent(QFocusEvent *event) override;

    TFormEdit *page = nullptr;
    RCompile *results = nullptr;
    int rowSet = 0;
};
