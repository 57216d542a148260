#pragma once
// Thin subclasses of Qt widgets that the forms are built from, each adding
// one behaviour: a frame that paints nothing, a paint box whose owner
// paints, labels that elide, hover or draw a title, line edits with a
// button inside, a hover check box, two combo boxes, an output text edit, a
// plain tab widget, and the font chooser.
#include "base/streams/RColor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>

class RToolButton;

// A plain container: the frame shape a form sets is never drawn.
class RFrame : public QFrame
{
    Q_OBJECT

public:
    explicit RFrame(QWidget *parent = nullptr) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {}
};

// Its owner paints it (paint) and hears the pointer (hover, left presses).
class RPaintBox : public QFrame
{
    Q_OBJECT

public:
    explicit RPaintBox(QWidget *parent = nullptr);

signals:
    void paint(QWidget *box, QPainter *painter);
    void hover(QPoint pos);
    void mousePress(QPoint pos);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// Shows its text elided in the middle, the full text as tool tip while cut.
class RLabelElide : public QLabel
{
    Q_OBJECT

public:
    explicit RLabelElide(QWidget *parent = nullptr) : QLabel(parent) {}
    void SetText(const QString &text);
    // Elides fullText to the width; true when the shown text is cut.
    bool UpdateElided();
    QSize minimumSizeHint() const override { return QSize(0, 0); }

    QString fullText;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void UpdateToolTip();
};

// A label that lights up under the pointer and reports releases as clicks.
class RLabelHover : public QLabel
{
    Q_OBJECT

public:
    explicit RLabelHover(QWidget *parent = nullptr);

    int32_t hovered = 0;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The title of the frame's title bar: elided in the middle, centred when
// the label is. A plain widget, since the title changes with every edit and
// save and a label's text machinery (formats, mnemonics) is not needed.
class RLabelTitle : public QWidget
{
    Q_OBJECT

public:
    explicit RLabelTitle(QWidget *parent = nullptr) : QWidget(parent) {}
    QString text() const { return m_text; }
    void setText(const QString &text);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    // Where the text starts, and the text as drawn.
    int TextX() const;
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The start page's labels on a three-piece background.
class RStartupLabel : public QLabel
{
    Q_OBJECT

public:
    explicit RStartupLabel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A line edit with a button inside its right edge that opens the owner's
// history or type list (the owner connects the button's pressed()).
class RLineEditPopup : public QLineEdit
{
    Q_OBJECT

public:
    explicit RLineEditPopup(QWidget *parent = nullptr);

    RToolButton *button;
    int32_t buttonWidth;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void PlaceButton();
};

// A line edit with a search button that turns into a cancel button while
// there is text; cancelling empties the field as a user edit would.
class RLineEditSearch : public QLineEdit
{
    Q_OBJECT

public:
    explicit RLineEditSearch(QWidget *parent = nullptr);

    RToolButton *button;

public slots:
    void On_SearchButtonClicked();
    void On_SearchTextChanged(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// A check box that lights up under the pointer and toggles from a click
// anywhere on it.
class RCheckBoxHover : public QCheckBox
{
    Q_OBJECT

public:
    explicit RCheckBoxHover(QWidget *parent = nullptr);

    int32_t hovered = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool hitButton(const QPoint &) const override { return true; }
};

// A combo box with two overlapping swatches of a colour pair.
class RComboBoxColor : public QComboBox
{
    Q_OBJECT

public:
    explicit RComboBoxColor(QWidget *parent = nullptr) : QComboBox(parent) {}

    RColor colours{-1, 0};

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A combo box that takes a file dropped on it as its text.
class RComboBoxDragDrop : public QComboBox
{
    Q_OBJECT

public:
    explicit RComboBoxDragDrop(QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class ROutputEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit ROutputEdit(QWidget *parent = nullptr) : QTextEdit(parent) {}

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

class RStandardTabs : public QTabWidget
{
    Q_OBJECT

public:
    explicit RStandardTabs(QWidget *parent = nullptr) : QTabWidget(parent) {}
};

// The font dialog of the program (never the platform's own), opened on the
// font's own style.
QFont GetFont(bool *ok, const QFont &initial, QWidget *parent, const QString &title,
              QFontDialog::FontDialogOptions options = QFontDialog::FontDialogOptions());
