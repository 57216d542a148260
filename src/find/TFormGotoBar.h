#pragma once
// The goto bar: jumps to a byte, line, sector or short of the current page,
// absolute, relative to the caret or back from the end, and keeps a history
// of what was typed. One bar serves the whole window; the command line calls
// Goto quietly without showing it.
#include "base/Types.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class RLineEditPopup;
class RToolButton;
class TFormEdit;
class TFormGotoBarOptions;
struct RGotoBarState;

// A goto text taken apart: relative kind (0 absolute, 1 "+", 2 "-", 3 "<"),
// the address, the type of the suffix (-1 none), separator and column.
struct RGotoText
{
    int relative = 0;
    QString address;
    int type = -1;
    QString separator;
    QString column;
    Rint64 columnValue = 0;
};
RGotoText ParseGotoText(const QString &text);

class TFormGotoBar : public QWidget
{
    Q_OBJECT

public:
    enum { GotoByte = 0, GotoLine = 1, GotoSector = 2, GotoShort = 3 };

    explicit TFormGotoBar(QWidget *parent = nullptr);
    ~TFormGotoBar() override;

    static TFormGotoBar *Get();
    static RGotoBarState &State();
    static QString TypeName(int type);
    static QString FormatName(int format);

    void ShowBar();
    void HideBar();
    // 0 when the caret moved, -1 otherwise. typeOverride -1 uses the
    // current type; quiet keeps the text out of the history and Goto Again.
    int Goto(const QString &text, int typeOverride, int quiet);
    QString BuildGotoText() const;
    QStringList GetHistoryList() const;
    void SetRelativePrefix(int kind);
    void FocusEdit();
    void ApplyThemeColors();
    void UpdateLayout();

    int ModeIndex() const { return m_modeIndex; }
    int GotoType() const;
    int GotoFormat() const;
    QString LastGotoText() const { return m_lastGotoText; }
    bool BarsBelow() const { return m_barsBelow != 0; }
    int IdleMs() const { return m_idleMs; }
    TFormGotoBarOptions *OptionsPopup() const { return m_options; }
    static TFormGotoBarOptions *SharedOptionsPopup();

    QFrame *LineBar;
    QWidget *DockHeader;
    RToolButton *ButtonClose, *ButtonType, *ButtonGotoAction, *ButtonFormat, *ButtonOptions,
        *ButtonHelp;
    QLabel *LabelGoto;
    RLineEditPopup *EditGoto;
    QAction *ActionOptions;

public slots:
    void on_ButtonClose_clicked();
    void on_ButtonType_pressed();
    void on_ButtonFormat_pressed();
    void on_ButtonGotoAction_clicked();
    void on_ButtonOptions_pressed();
    void on_ButtonHelp_clicked();
    void on_EditGoto_returnPressed();
    void On_EditGoto_popup();
    void On_ListType_selected(const QString &text, int index);
    void On_ListHistory_selected(const QString &text, int index);
    void On_ListFormat_selected(const QString &text, int index);
    void On_Timer_timeout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void RefreshCaptions();
    void StepHistory(int step);
    void FocusPage();

    int m_modeIndex = 0;
    int m_historyIndex[2] = {-1, -1};
    QString m_lastGotoText;
    int m_idleMs = 0;
    QTimer m_timer;
    int m_barsBelow = 1;
    TFormGotoBarOptions *m_options = nullptr;
};
