#pragma once
// The window-list dialog: one list of entries to choose from. Mode 0 lists
// the open pages, mode 4 the open files a template can run on, mode 2 the
// templates that can run (open template pages and the settings' template
// list) with a Browse button for any other file. One instance serves the
// main window; it is refilled on every use.
#include <QDialog>
#include <QString>
#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFormEdit;

class TFormWindowList : public QDialog
{
    Q_OBJECT

public:
    enum Mode { ModeWindows = 0, ModeTemplates = 2, ModeRunTarget = 4 };

    explicit TFormWindowList(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Fills the list for a mode. fileName names the template (mode 4) or
    // the file the template is for (mode 2); options are kept for callers.
    void SetMode(int mode, const QString &fileName = QString(), int options = 0);
    int GetMode() const { return m_mode; }

    // The page whose title equals the chosen entry, or null.
    TFormEdit *FindSelectedFile() const;
    // The chosen entry's path (for a browsed file, that file).
    QString GetSelectedFileName() const;
    // The chosen entry's text as listed (a page title or a template name).
    QString GetSelectedEntry() const;

    // Chooses a file that is not listed, as the Browse button does.
    void SetBrowsedFile(const QString &path);

    QLabel *LabelCaption = nullptr;
    QTreeWidget *TreeEntries = nullptr;
    QPushButton *ButtonBrowse = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;

private slots:
    void On_ButtonBrowse_clicked();
    void On_SelectionChanged();
    void On_ItemActivated(QTreeWidgetItem *item, int column);

private:
    QTreeWidgetItem *AddEntry(const QString &text, const QString &path, const QString &where);
    void FillWindows(bool runTargets, const QString &templateName);
    void FillTemplates();

    int m_mode = 0;
    int m_options = 0;
    QString m_fileName;
    QString m_browsed;
};
