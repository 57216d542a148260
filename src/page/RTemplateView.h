#pragma once
// The template results grid of a page. For now a bare grid with the
// signals and calls the page uses; the results themselves come later.
#include "widgets/RTableView.h"

class RTemplateView : public RTableView
{
    Q_OBJECT

public:
    explicit RTemplateView(QWidget *parent = nullptr);

    // Re-reads the shown values; counts the calls until results exist.
    void Refresh() { ++refreshCount; viewport()->update(); }
    void SetColumnState(int columns) { columnCount = columns; }

    int refreshCount = 0;
    int columnCount = 0;

signals:
    void OnTabPress(int backwards);
    void OnFocus(Qt::FocusReason reason);
    void OnUpdateAllTemplateResults(int kind, RTemplateView *view);

protected:
    void focusInEvent(QFocusEvent *event) override;
};
