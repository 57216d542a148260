/*
 * Declares the find bar's options popup. ShowOptions takes the anchor button and rectangle, the
 * owning bar, an RFindSettings object, the bar's mode and find type, the current page and the
 * advanced group's expanded state. The private fields keep these values for the later placement,
 * enabling and copy-back steps. The option controls are public members, so code outside the class
 * can reach them by name. The slots react to single boxes, the lock button and the two colour
 * pickers, while ApplyAndClose and the private CopyBack deal with closing the popup.
 */
#pragma once
// The find bar's options popup: the find settings that apply to the bar's
// mode and find type. Options that change what the bar shows act at once;
// the rest are copied back, checked, when the popup closes.
#include "base/Types.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class RColorPicker;
class RFindSettings;
class RGroupBox;
class RToolButton;
class TFormEdit;
class TFormFindBar;

class TFormFindBarOptions : public QWidget
{
    Q_OBJECT

public:
    explicit TFormFindBarOptions(TFormFindBar *bar);

    void ShowOptions(RToolButton *anchorButton, int barsBelow, const QRect &anchorRect,
                     TFormFindBar *owner, RFindSettings *settings, int mode, int findType,
                     TFormEdit *page, int advancedExpanded);
    void ApplyAndClose();
    void UpdateLockButton();
    void UpdateEnabled();
    // Returns a copy of the stored anchor point, so callers cannot move it.
    QPoint AnchorPoint() const { return m_anchor; }

    QCheckBox *CheckFindAllOccurances, *CheckShowAllReplacements, *CheckPadWithZeros,
        *CheckMatchCase, *CheckWholeWord, *CheckRegularExpressions, *CheckWildcardSearch,
        *CheckMultipleRanges, *CheckListAllFiles, *CheckSubdirectories;
    QGroupBox *GroupDirection;
    QRadioButton *RadioUp, *RadioDown;
    QGroupBox *GroupRange;
    QToolButton *ButtonLockRange;
    QGroupBox *GroupFloat;
    QLabel *LabelTolerance, *LabelTolerancePlusMinus;
    QLineEdit *EditTolerance;
    QToolButton *ButtonClose;
    RGroupBox *GroupAdvancedOptions;
    QCheckBox *CheckIncremental, *CheckAllowWrapping, *CheckAllowTypeSpecifiers,
        *CheckHideAfterSearch, *CheckQuickFindNextPrevious, *CheckSymbolicLinks, *CheckCustomColor,
        *CheckLimitOccurrences;
    QLabel *LabelColorFore, *LabelColorBack, *LabelWilcardLength;
    RColorPicker *ColorCustomFore, *ColorCustomBack;
    QLineEdit *EditLimitOccurrences, *EditWildcardLength;

public slots:
    void on_ButtonClose_clicked();
    void on_CheckMatchCase_clicked(bool checked);
    void on_CheckWholeWord_clicked(bool checked);
    void on_CheckAllowTypeSpecifiers_clicked(bool checked);
    void on_CheckPadWithZeros_clicked(bool checked);
    void on_CheckRegularExpressions_clicked(bool checked);
    void on_CheckWildcardSearch_clicked(bool checked);
    void on_CheckCustomColor_clicked(bool checked);
    void on_CheckLimitOccurrences_clicked(bool checked);
    void on_ButtonLockRange_clicked(bool checked);
    void on_ColorCustomFore_ColorChanged();
    void on_ColorCustomBack_ColorChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ShowModeAdvancedOptions();
    void Place();
    void CopyBack();

    TFormFindBar *m_bar = nullptr;
    RFindSettings *m_settings = nullptr;
    // Guarded pointer: it reads as null once the page widget is destroyed, so a popup that
    // outlives its page sees null rather than a dangling pointer.
    QPointer<TFormEdit> m_page;
    int m_mode = 0;
    int m_findType = 0;
    QPoint m_anchor;
    // Guarded the same way as the page, because the anchor button can be destroyed while the popup
    // still holds it.
    QPointer<RToolButton> m_anchorButton;
    int m_barsBelow = 1;
    QTimer m_refit;
    // Starts true, so a popup that was never shown counts as already applied.
    bool m_applied = true;
};
