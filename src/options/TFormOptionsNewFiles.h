#pragma once
// The entries of File > New, edited as a table of their own; the options
// dialog reads the result after OK and carries renames and removals into
// its toolbars, menus and shortcuts.
#include "base/containers/RList.h"

#include <QDialog>
#include <QStyledItemDelegate>

class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class RFrame;

// Column 0: the name shown without its "&" marks, edited with them.
class RNewFilesNameItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
};

// Columns 1 to 3: a combo of fixed entries; the cell's exact text is
// selected on opening and the combo's text written back on commit.
class RNewFilesComboItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

protected:
    virtual QStringList Entries() const = 0;
};

class TFormOptionsNewFiles;

class RNewFilesInterfaceItemDelegate : public RNewFilesComboItemDelegate
{
    Q_OBJECT
public:
    explicit RNewFilesInterfaceItemDelegate(TFormOptionsNewFiles *owner);

protected:
    QStringList Entries() const override;
    TFormOptionsNewFiles *m_owner;
};

class RNewFilesSyntaxItemDelegate : public RNewFilesComboItemDelegate
{
    Q_OBJECT
public:
    explicit RNewFilesSyntaxItemDelegate(TFormOptionsNewFiles *owner);

protected:
    QStringList Entries() const override;
    TFormOptionsNewFiles *m_owner;
};

class RNewFilesWordwrapItemDelegate : public RNewFilesComboItemDelegate
{
    Q_OBJECT
public:
    using RNewFilesComboItemDelegate::RNewFilesComboItemDelegate;

protected:
    QStringList Entries() const override;
};

class TFormOptionsNewFiles : public QDialog
{
    Q_OBJECT

public:
    TFormOptionsNewFiles(QWidget *parent, Qt::WindowFlags flags);
    ~TFormOptionsNewFiles() override;

    void Load(RList *newFileTypes, RList *interfaces, RList *templates, RList *syntaxes);
    void Store();
    int32_t FindInterfaceId(const QString &text) const;
    int32_t FindSyntaxId(const QString &text) const;
    QString GetSyntaxName(int32_t id) const;

    // Owned rows of the last OK; dialogRow holds each row's source index.
    RList Result;
    RList *NewFileTypes = nullptr;
    RList *Interfaces = nullptr;
    RList *Templates = nullptr;
    RList *Syntaxes = nullptr;

    QAction *ActionHelp = nullptr;
    RFrame *Frame = nullptr;
    QLabel *LabelNewFileTypes = nullptr;
    QPushButton *ButtonNew = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QPushButton *ButtonMoveUp = nullptr;
    QPushButton *ButtonMoveDown = nullptr;
    QTreeWidget *TreeNewFiles = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonHelp = nullptr;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_ButtonNew_clicked();
    void on_ButtonDelete_clicked();
    void on_ButtonMoveUp_clicked();
    void on_ButtonMoveDown_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ClearResult();
};
