#pragma once
// The goto bar: jumps to a byte, line, sector or short of the current page,
// absolute, relative to the caret or back from the end, and keeps a history
// of what was typed. One bar serves the whole window; the command line calls
// Goto quietly without showing it.
#include "base/Types.h"
#include "find/RInputBar.h"

#include <QString>
#include <QStringList>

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

class TFormGotoBar : public RInputBar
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
    // 0 when the caret moved, -1 otherwise. typeOverride -1 uses the
    // current type; quiet keeps the text out of the history and Goto Again.
    int Goto(const QString &text, int typeOverride, int quiet);
    QString BuildGotoText() const;
    QStringList GetHistoryList() const;
    void SetRelativePrefix(int kind);
    void FocusEdit();
    void UpdateLayout();

    int ModeIndex() const { return m_modeIndex; }
    int GotoType() const;
    int GotoFormat() const;
    QString LastGotoText() const { return m_lastGotoText; }
    static TFormGotoBarOptions *SharedOptionsPopup();

    RToolButton *ButtonType, *ButtonGotoAction;
    QLabel *LabelGoto;
    RLineEditPopup *EditGoto;

public slots:
    void on_ButtonType_pressed();
    void on_ButtonFormat_pressed();
    void on_ButtonGotoAction_clicked();
    void on_EditGoto_returnPressed();
    void On_EditGoto_popup();
    void On_ListType_selected(const QString &text, int index);
    void On_ListHistory_selected(const QString &text, int index);
    void On_ListFormat_selected(const QString &text, int index);

protected:
    void LayoutBar() override { UpdateLayout(); }
    void OpenOptions() override;
    void StepValueHistory(RLineEditPopup *, int step) override { StepHistory(step); }
    QWidget *OptionsWidget() const override;

private:
    void RefreshCaptions();
    void StepHistory(int step);

    int m_modeIndex = 0;
    int m_historyIndex[2] = {-1, -1};
    QString m_lastGotoText;
    TFormGotoBarOptions *m_options = nullptr;
};
