#pragma once
// The Find in Files dock panel: one file row per searched file with its hit
// rows. It owns its result set (the files need not be open) and a count-only
// set; activating a hit opens its file when needed, lends the page that
// file's hits and selects the hit. One panel exists; Get() names it.
#include "find/RFindOutputPanel.h"

#include <memory>

class TFormOutputFindInFiles : public RFindOutputPanel
{
    Q_OBJECT

public:
    explicit TFormOutputFindInFiles(QWidget *parent = nullptr,
                                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormOutputFindInFiles() override;

    static TFormOutputFindInFiles *Get();

    // 0: the listed set; 1: the count-only set, made on first use.
    RFindRanges *GetResults(int countOnly);
    RFindRanges *ShownResults() const override { return m_results.get(); }

    // Opens the hit of a row; activate 0 keeps the keyboard in the grid.
    void OpenHit(int row, int activate);

    QAction *ActionFindEnterShortcut;

    void on_ActionClear_triggered();
    void on_ActionFindEnterShortcut_triggered();

protected:
    void SelectRowInPage(int row) override;
    void ActivateRow(int row) override { OpenHit(row, 1); }
    QString PanelTitle() const override;
    void AddKindActions(QMenu *) override {}
    void UpdateKindActions() override {}
    QString ExportName() const override { return QStringLiteral("FindInFiles"); }
    void ImportFile(const QString &path) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<RFindRanges> m_results;
    std::unique_ptr<RFindRanges> m_countResults;
};
