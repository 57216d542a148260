#pragma once
// The program's toolbar: paints its background and grip in the current
// theme's colours unless the theme asks for native toolbars. Widgets go
// into toolbars through RToolBarWidgetAction so that a tool button can move
// between toolbars when layouts are rebuilt without being deleted.
#include <QPointer>
#include <QToolBar>
#include <QWidgetAction>

class RToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit RToolBar(QWidget *parent = nullptr) : QToolBar(parent) {}

    // Puts a widget into any toolbar before an action (null: at the end);
    // returns the action that stands for it.
    static QAction *InsertWidgetItem(QToolBar *bar, QAction *before, QWidget *widget);
    // The widget an action of a toolbar shows, or null for a plain action.
    static QWidget *WidgetOfAction(QAction *action);
    // Removes every entry; widgets are hidden and kept, never deleted.
    static void ClearItems(QToolBar *bar);
    // True while the widget stands in a toolbar other than bar.
    static bool IsWidgetInOtherToolbar(QWidget *widget, QToolBar *bar);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A toolbar entry that shows an existing widget. Unlike a plain
// QWidgetAction's default widget, the widget is not deleted with the entry:
// the toolbar layouts hand the same buttons around.
class RToolBarWidgetAction : public QWidgetAction
{
    Q_OBJECT

public:
    RToolBarWidgetAction(QWidget *widget, QObject *parent);
    QWidget *Widget() const { return m_widget; }

protected:
    QWidget *createWidget(QWidget *parent) override;
    void deleteWidget(QWidget *widget) override;

private:
    QPointer<QWidget> m_widget;
};
