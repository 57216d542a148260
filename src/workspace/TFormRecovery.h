#pragma once
// Recover Changes: after a crash, choose which documents get their recorded
// changes replayed; in the manage modes, look through, delete or open the
// recovery files of the recovery manager.
#include "base/Types.h"

#include <QDialog>
#include <QItemDelegate>
#include <QStringList>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RLabelElide;
class RFile;
class RList;
class RRecoveryManager;
struct RRecoveryEntry;
struct RRecoveryDialogState;

// Draws rows without a focus frame.
class RRecoveryItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

protected:
    void drawFocus(QPainter *, const QStyleOptionViewItem &, const QRect &) const override {}
};

class TFormRecovery : public QDialog
{
    Q_OBJECT

public:
    enum Mode { Recover = 100, ManageAll = 101, ManageAuto = 102, ManageKeep = 103 };
    enum Result { DiscardAll = 50, OpenSelected = 51 };

    explicit TFormRecovery(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void Load(int mode, RRecoveryManager *manager, RList *documents);
    // Fills flags (one per row, 1 checked) when given; the checked count.
    int GetCheckedItems(std::vector<bool> *flags) const;
    // Names of the selected rows, last selected first.
    QStringList GetSelectedNames() const;
    int GetMode() const { return m_mode; }
    // The main window's current document, whose row a manage view selects.
    static inline RFile *(*CurrentDocument)() = nullptr;

    // The warning colour of the current theme.
    static QString WarningColor();
    static QString FormatRecoveryDate(Rint64 ms);
    static QString FormatByteCount(Rint64 n);

    // Widgets, named as the user sees them (tests reach them too).
    QCheckBox *CheckAll = nullptr;
    QLabel *LabelMessage = nullptr;
    QFrame *FrameWarningTop = nullptr;
    QLabel *LabelWarningTopIcon = nullptr;
    QLabel *LabelWarningTop = nullptr;
    QFrame *FrameView = nullptr;
    QComboBox *ComboView = nullptr;
    QTreeWidget *TreeFiles = nullptr;
    QGroupBox *GroupInfo = nullptr;
    RLabelElide *LabelFileValue = nullptr;
    QLabel *LabelSizeValue = nullptr;
    RLabelElide *LabelModifiedValue = nullptr;
    QFrame *FrameWarning = nullptr;
    QLabel *LabelWarning = nullptr;
    RLabelElide *LabelRecoveryFileValue = nullptr;
    QLabel *LabelRecoverySizeValue = nullptr;
    QLabel *LabelRecoveryCreatedValue = nullptr;
    RLabelElide *LabelUndoHistoryValue = nullptr;
    QGroupBox *GroupCache = nullptr;
    RLabelElide *LabelCacheKeepValue = nullptr;
    RLabelElide *LabelCacheAutoValue = nullptr;
    QCheckBox *CheckOption = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *ButtonRecover = nullptr;
    QPushButton *ButtonDiscard = nullptr;
    QPushButton *ButtonOpen = nullptr;
    QPushButton *ButtonHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_TreeFiles_itemDoubleClicked(QTreeWidgetItem *item, int column);
    void on_TreeFiles_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_TreeFiles_itemChanged(QTreeWidgetItem *item, int column);
    void on_ComboView_currentIndexChanged(int index);

private:
    void BuildWidgets();
    void FillList(bool selectCurrent);
    void UpdateFileInfo(QTreeWidgetItem *item);
    void UpdateCacheInfo();
    RRecoveryEntry *EntryOf(QTreeWidgetItem *item) const;
    QString FormatCacheUsage(Rint64 total, Rint64 limit, int count) const;
    static RRecoveryDialogState &State();

    int m_mode = 0;
    RRecoveryManager *m_manager = nullptr;
    RList *m_documents = nullptr;
    bool m_firstShow = true;
    bool m_anyAuto = false;
    bool m_anyKeep = false;
    bool m_anyChanged = false;
};
