#pragma once
// The Find Results dock panel: the current page's result set in a grid
// beside the overview strip, with Delete Lines, Bookmark All Matches, CSV
// export and import and Clear. It owns no results; switching pages switches
// the list. One panel exists; Get() names it.
#include "find/RFindOutputPanel.h"

class TFormOutputFind : public RFindOutputPanel
{
    Q_OBJECT

public:
    explicit TFormOutputFind(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormOutputFind() override;

    static TFormOutputFind *Get();

    // The current page's set, never created here.
    RFindRanges *ShownResults() const override;

    // The grid's scroll values and current cell, kept per page.
    void SaveGridPosition();
    void RestoreGridPosition();
    void SelectHitAt(Rint64 position);
    void SelectHitAtIfShown(Rint64 position);
    void ShowCaretPosition();
    // Deletes the lines holding (with) or not holding the hits of the
    // current row's entry; the number of lines deleted, -1 when refused.
    Rint64 DeleteLines(bool with);

    QAction *ActionDeleteLinesWithMatches;
    QAction *ActionDeleteLinesWithoutMatches;
    QAction *ActionBookmarkAllMatches;

    void on_ActionClear_triggered();
    void on_ActionBookmarkAllMatches_triggered();

protected:
    void SelectRowInPage(int row) override;
    void ActivateRow(int row) override;
    QString PanelTitle() const override;
    void AddKindActions(QMenu *menu) override;
    void UpdateKindActions() override;
    QString ExportName() const override { return QStringLiteral("Find"); }
    void ImportFile(const QString &path) override;
};
