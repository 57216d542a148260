#pragma once
// The Explorer panel: a file-system tree with a directory, a name filter
// and a root combo box, each with a history. The model is made at the
// first paint so that the file system is not read before the panel shows.
#include "base/containers/RStringList.h"

#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QMenu;
class QModelIndex;
class QTreeView;

class TFormExplorer : public QWidget
{
    Q_OBJECT

public:
    explicit TFormExplorer(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void SetDirectory(const QString &path, bool select, bool warn);
    void SetRoot(const QString &text);
    void SetFilter(const QString &text);
    void RefreshCombos(int headerHeight);
    // The tree follows the workspace font of the settings.
    void ApplyFont();
    // The masks a filter text gives the model.
    static QStringList SplitFilter(const QString &text);
    QFileSystemModel *Model() const { return m_model; }
    // Makes the model now (tests; the first paint does it otherwise).
    void EnsureModel();

    QComboBox *ComboDir = nullptr;
    QTreeView *TreeExplorer = nullptr;
    QLabel *LabelFilter = nullptr;
    QComboBox *ComboFilter = nullptr;
    QLabel *LabelRoot = nullptr;
    QComboBox *ComboRoot = nullptr;
    QAction *ActionExplorerOpen = nullptr;
    QAction *ActionAllowDocking = nullptr;

    RHistoryList filterHistory{16};
    RHistoryList dirHistory{16};
    RHistoryList rootHistory{16};
    int32_t columnWidths[4] = {150, -1, -1, -1};

    // Opens a file in the editor; installed by the main window.
    static inline std::function<void(const QString &)> OpenFileHook;

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void On_ExplorerContextMenu(const QPoint &pos);
    void On_ComboRoot_returnPressed();
    void On_OpenTriggered();
    void On_TreeActivated(const QModelIndex &index);
    void On_TreeExpanded(const QModelIndex &index);

private:
    void RefillCombo(QComboBox *box, const RHistoryList &history);

    QFileSystemModel *m_model = nullptr;
    QMenu *m_menu = nullptr;
};

// Reads the Explorer's stored histories, widths and dock state, and keeps
// them written back from the live panel.
void LoadExplorerState(TFormExplorer *explorer);
