#pragma once
// The Inspector's grid. In auto mode it shows one built-in row per data
// type, each decoding the bytes at the caret (or selection start) of the
// current page, and writes typed values back into the document. Out of
// auto mode it is a results view showing the custom inspector template.
#include "base/containers/RListInt.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"

#include <QPointer>

class RDisassembler;
class RTemplateAutoView;

class RAutoTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RAutoTableModel(RTemplateAutoView *view) : view(view) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndex buddy(const QModelIndex &index) const override;
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    RTemplateAutoView *view;
};

class RAutoItemDelegate : public RTableViewDelegate
{
    Q_OBJECT

public:
    explicit RAutoItemDelegate(RTemplateAutoView *view);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;
    void drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                   const QRect &rect) const override;

private:
    RTemplateAutoView *autoView;
};

class RTemplateAutoView : public RTemplateView
{
    Q_OBJECT

public:
    // Row kinds besides the typed-value codes 0..17.
    enum { KindOpcode = 17, KindBinary = 40, KindGuid = 41, KindString = 100 };
    enum { BufferRead = 256 };

    explicit RTemplateAutoView(QWidget *parent = nullptr);
    ~RTemplateAutoView() override;

    void SetAutoMode(int on);
    void SetEditorPosition(TFormEdit *page, int endian);
    void Refresh() override;
    void SetSource(TFormEdit *page, RCompile *results, int rowSet) override;

    int AutoRowCount() const { return rowKinds.GetCount(); }
    QString GetAutoTypeText(int row) const;
    QString GetAutoCellText(int column, int row);
    int GetRowByteCount(int row);
    bool IsRowEditable(int column, int row);
    bool SetAutoCellText(int column, int row, const QString &text);
    int RowKind(int row) const { return rowKinds.Items[row]; }
    RAutoTableModel *AutoModel() const { return autoModel; }
    // The built-in rows decode the bytes of the inspected page.
    TFormEdit *GotoPage() const override { return autoMode ? inspectedPage.data() : page; }

    // Set while the grid itself moves a page's caret, so that the caret
    // notification it causes does not come back as a new position.
    static inline int movingCaret = 0;

    RListInt rowKinds;
    RListInt rowSubKinds;
    QPointer<TFormEdit> inspectedPage;
    Rint64 inspectedPosition = 0;
    int32_t inspectedEndian = 0;
    Rint64 selectionKey = 0;
    uint8_t buffer[260] = {};
    int32_t bufferCount = 0;
    int32_t bufferStale = 1;
    // Document reads made for the rows (one per refresh at most).
    int readCount = 0;
    // Template reruns for a caret move (out of auto mode).
    int rerunCount = 0;

public slots:
    void On_AutoCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void On_RerunInspector();

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void InstallAutoModel();
    void InstallTemplateRows();
    void ReadBytes();
    int WriteStringValue(int row, const QString &text);
    void ReportWrite(Rint64 written, int undoKind);
    TFormEdit *CurrentPage() const;

    int32_t autoMode = 0;
    int rerunPosted = 0;
    RDisassembler *disassembler = nullptr;
    RAutoTableModel *autoModel = nullptr;
    RAutoItemDelegate *autoDelegate = nullptr;
    QAbstractItemDelegate *templateDelegate = nullptr;
};
