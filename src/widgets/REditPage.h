#pragma once
// One page (tab) of the editor area: the base of the document page and of
// the start page. Holds the title and the tab group the page sits in, and
// finds and selects its tab in the group and in the group's title-bar twin.
#include <QString>
#include <QWidget>

class RTabWidget;
class RTabWidgetStack;

class REditPage : public QWidget
{
    Q_OBJECT

public:
    explicit REditPage(QWidget *parent = nullptr);

    void SetTitle(const QString &title) { title_ = title; }
    QString GetTitle() const { return title_; }
    // Set by the main window when it puts the page into a group.
    void SetTabWidget(RTabWidget *group) { tabWidget = group; }
    RTabWidget *GetTabWidget() const { return tabWidget; }

    // The page's index in its group (the cached hint confirmed or renewed);
    // -1 without a group or when the group does not hold the page.
    int GetTabIndex();
    void MakeCurrent(bool blockSignals);
    // Selects the page in its group and title-bar twin without signals (a
    // restored layout picks each group's tab this way).
    void MakeCurrentSilently() { MakeCurrent(true); }
    bool IsCurrentTab() const;
    bool IsInSameTabWidget(QObject *other) const;
    RTabWidgetStack *GetTabWidgetStack() const;

    // Rebuilds the tab title; nothing here.
    virtual void UpdateTitle();

    // The marks a document page's title ends with, after its "*"; the tab
    // shows them as indicators.
    static constexpr QLatin1String kReadOnlyMark{" (Read Only)"};
    static constexpr QLatin1String kKeepTimeMark{" (Keep Time)"};
    // A title less any mix of trailing "*", read-only and keep-time marks:
    // the name the workspace takes its icon from.
    static QString StripTitleDecorations(const QString &title);

    int tabIndex = -1;
    // The page's row among the workspace tree's Open Files; only the tree
    // changes it.
    int32_t workspaceIndex = -1;

private:
    QString title_;
    RTabWidget *tabWidget = nullptr;
};

// What the layout saving reads of a document page (the document page
// implements it beside REditPage; pages without it are the start page).
class RDocumentPageInfo
{
public:
    virtual ~RDocumentPageInfo();
    // An untitled new document never saved and not restored from recovery.
    virtual bool IsUnsavedUntitled() const = 0;
    virtual QString GetFileIdentifier() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual qint64 GetHorizontalScroll() const = 0;
    virtual qint64 GetTopLine() const = 0;
    virtual qint64 GetCursorPosition() const = 0;
    virtual qint64 GetSelectionStart() const = 0;
    virtual qint64 GetSelectionSize() const = 0;
    virtual double GetColumnSelectionStart() const = 0;
    virtual double GetColumnSelectionSize() const = 0;
    virtual qint64 GetStartingAddress() const = 0;
    // The file bar's names, empty unless chosen explicitly.
    virtual QString GetExplicitScript() const = 0;
    virtual QString GetExplicitTemplate() const = 0;
    virtual QString GetExplicitTarget() const = 0;
    // The syntax name when chosen explicitly, else empty.
    virtual QString GetExplicitSyntax() const = 0;
    virtual QString GetHighlightListText() const = 0;
};
