#pragma once
// The Add/Edit Bookmark dialog and the operations on a page's bookmarks.
// Bookmarks are the top-level variables of the page's bookmark compile, so
// they get types, struct members, rows and colours from the language. The
// operations use no dialog state; the main window keeps one instance and
// every caller (dialog, Bookmarks panel, Search commands, the script bridge,
// CSV import, Bookmark All Matches) goes through it.
#include "base/Types.h"

#include <QDialog>
#include <QString>
#include <cstdio>
#include <set>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class RColorPicker;
class RCompile;
class RGroupBox;
class TFormEdit;
struct RAddBookmarkState;
struct RVariable;

class TFormAddBookmark : public QDialog
{
    Q_OBJECT

public:
    explicit TFormAddBookmark(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormAddBookmark() override;

    // The program's one instance: the main window's (through the installed
    // provider), else one made here on first use for windowless callers.
    static TFormAddBookmark *Get();
    static void SetProvider(TFormAddBookmark *(*provider)());

    // ---- operations on a page's bookmarks
    // The bookmark at a position (the last in list order whose range holds
    // it, or a zero-length one starting there) and its index; null when
    // none.
    RVariable *FindBookmarkAt(TFormEdit *page, Rint64 position, int *index);
    // Adds a bookmark or replaces the one at start; 0, or -1 when nothing
    // was changed (the type question was refused, or the type is unknown to
    // the page).
    int CreateBookmark(TFormEdit *page, Rint64 start, const QString &name, int32_t type,
                       Rint64 arrayCount, int32_t bigEndian, int32_t foreground,
                       int32_t background, int32_t movesWithCaret);
    // The Toggle Bookmark command's add on the current page.
    RVariable *QuickAddBookmark(Rint64 position, Rint64 length);
    // 1 when a bookmark at the position of the current page was removed.
    int RemoveBookmarkAt(Rint64 position);
    // 0, or -1 for a page without bookmarks or an index outside the list.
    int RemoveBookmarkIndex(TFormEdit *page, int32_t index);
    // direction 1 next, 0 previous; wraps around.
    void GotoNextBookmark(int32_t direction);
    // Moves the current page's caret-following bookmarks to the caret.
    void MoveFloatingBookmarks();
    // 0 to go on, -1 to stop.
    int ConfirmDeleteForeignTypes(TFormEdit *page);
    void ShowBookmarkMessage(const QString &message, RVariable *bookmark, bool warning);

    // Batched creation: between BeginBatch and EndBatch, CreateBookmark
    // defers the refresh of each page it changes to one at EndBatch. Calls
    // nest; the outermost EndBatch refreshes.
    void BeginBatch();
    void EndBatch();
    bool InBatch() const { return batchDepth > 0; }

    // ---- the dialog
    int Prepare(Rint64 start, Rint64 size);
    RVariable *ApplyBookmark(Rint64 start, Rint64 size);
    // Type index of a type-list item: a built-in row, 256 + n for a user
    // type of the page's template results, or -1.
    int GetTypeIndex(int item);
    void UpdateArraySizeText();
    void UpdateRange();

    // The remembered settings block in the configuration file.
    static void ReadState(FILE *stream, int version);
    static void WriteState(FILE *stream, int version);
    static RAddBookmarkState &Settings();

    // Widgets (object names as the form names them).
    QAction *ActionHelp = nullptr;
    QLineEdit *EditName = nullptr;
    QComboBox *ComboType = nullptr;
    QComboBox *ComboArraySize = nullptr;
    RGroupBox *GroupOptions = nullptr;
    QCheckBox *CheckFloating = nullptr;
    QCheckBox *CheckUseCustomColor = nullptr;
    QLabel *LabelForeColor = nullptr;
    RColorPicker *ColorFore = nullptr;
    QLabel *LabelBackgroundColor = nullptr;
    RColorPicker *ColorBack = nullptr;
    QRadioButton *RadioLittle = nullptr;
    QRadioButton *RadioBig = nullptr;
    QLabel *EditStartAddress = nullptr;
    QLabel *EditSize = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;
    QAbstractButton *ButtonAdd = nullptr;

    // Dialog state.
    Rint64 start = 0;
    Rint64 size = 0;
    Rint64 initialSize = 0;
    int arraySizeTyped = 0;
    int editMode = 0;
    int filling = 0;

public slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_RadioLittle_clicked();
    void on_RadioBig_clicked();
    void on_ComboType_currentIndexChanged(int index);
    void On_ComboArraySize_editTextChanged(const QString &text);
    void on_ComboArraySize_currentIndexChanged(int index);
    void on_CheckUseCustomColor_clicked(bool checked);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void BuildWidgets();
    void RefillTypeList();
    void EnableColorPickers();
    void StoreGeometry();
    // The list placement, the refresh after a change and the parts of
    // CreateBookmark both it and ApplyBookmark use.
    void PlaceBookmark(RCompile *compile, RVariable *bookmark);
    void RefreshAfterChange(TFormEdit *page, bool removal);
    int TakeTemplateTypes(TFormEdit *page, RCompile *compile, RCompile *templ);
    void StoreBookmark(TFormEdit *page, RCompile *compile, RVariable *bookmark, int32_t type,
                       Rint64 arrayCount, bool bigEndian, int32_t foreground,
                       int32_t background, bool moves);

    int batchDepth = 0;
    std::set<TFormEdit *> batchPages;
    // The theme's bookmark colours when Prepare ran.
    int32_t defaultFore = -1, defaultBack = -1;
};
