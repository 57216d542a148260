#pragma once
// The select bar: selects a range of the current page from a start address
// and a size or an end address, with the start and size histories it shares
// with the range dialog. It follows the page's selection while shown.
#include "base/Types.h"
#include "find/RInputBar.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>

class QGroupBox;
class QLabel;
class QRadioButton;
class RHistoryList;
class RLineEditPopup;
class RToolButton;
class TFormEdit;
class TFormSelectBar;
struct RSelectBarState;

class TFormSelectBarOptions : public QFrame
{
    Q_OBJECT

public:
    explicit TFormSelectBarOptions(TFormSelectBar *bar);
    void ShowPopup(TFormSelectBar *owner, RToolButton *anchor, int upward, const QRect &anchorRect,
                   int method);

    QFrame *Frame;
    QGroupBox *GroupMethod;
    QRadioButton *RadioMethodSize, *RadioMethodEnd;

public slots:
    void on_RadioMethodSize_clicked();
    void on_RadioMethodEnd_clicked();

protected:
    bool event(QEvent *event) override;

private:
    QPointer<TFormSelectBar> m_owner;
    QPointer<RToolButton> m_anchor;
};

class TFormSelectBar : public RInputBar
{
    Q_OBJECT

public:
    explicit TFormSelectBar(QWidget *parent = nullptr);
    ~TFormSelectBar() override;

    static TFormSelectBar *Get();
    static RSelectBarState &State();
    // Whether the numbers of that page's kind are hexadecimal (text pages'
    // format without a page).
    static bool IsHexFormat(const TFormEdit *page);

    void ShowBar();
    void FillFromSelection();
    // 0 when the range was selected, -1 otherwise.
    int SelectRange();
    void SetMethod(int method);
    void LayoutControls();
    QStringList GetHistoryTexts(const RHistoryList &history) const;
    void StepStartHistory(int step);
    void StepSizeHistory(int step);

    int Format() const;
    int PageKind() const { return m_pageKind; }
    bool PopupsUpward() const { return m_barsBelow != 0; }

    QLabel *LabelSelect, *LabelStart, *LabelSize;
    RLineEditPopup *EditStart, *EditSize;

public slots:
    void On_EditStart_popup();
    void On_EditSize_popup();
    void on_ButtonFormat_pressed();
    void on_EditStart_returnPressed();
    void on_EditSize_returnPressed();
    void On_ListStartHistory_selected(const QString &text, int index);
    void On_ListSizeHistory_selected(const QString &text, int index);
    void On_ListFormat_selected(const QString &text, int index);

protected:
    void LayoutBar() override { LayoutControls(); }
    void OpenOptions() override;
    void StepValueHistory(RLineEditPopup *box, int step) override;
    QWidget *OptionsWidget() const override;

private:
    QString FormatNumber(Rint64 value) const;
    void Step(RLineEditPopup *edit, const RHistoryList *history, int *position, int step);
    void ReturnPressed();

    int m_pageKind = 0;
    int m_startPos = -1;
    int m_sizePos = -1;
    TFormSelectBarOptions *m_options = nullptr;
};
