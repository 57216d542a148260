// The Add/Edit Bookmark dialog and the bookmark operations of a page.
#include "results/TFormAddBookmark.h"

#include "config/RStateBlocks.h"

#include <QCloseEvent>

namespace {
TFormAddBookmark *(*sProvider)() = nullptr;
} // namespace

TFormAddBookmark::TFormAddBookmark(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormAddBookmark"));
    setWindowTitle(QStringLiteral("Add Bookmark"));
}

TFormAddBookmark::~TFormAddBookmark() = default;

TFormAddBookmark *TFormAddBookmark::Get()
{
    if (sProvider)
        return sProvider();
    static TFormAddBookmark *own = new TFormAddBookmark;
    return own;
}

void TFormAddBookmark::SetProvider(TFormAddBookmark *(*provider)())
{
    sProvider = provider;
}

RVariable *TFormAddBookmark::FindBookmarkAt(TFormEdit *, Rint64, int *index)
{
    if (index)
        *index = -1;
    return nullptr;
}

int TFormAddBookmark::CreateBookmark(TFormEdit *, Rint64, const QString &, int32_t, Rint64,
                                     int32_t, int32_t, int32_t, int32_t)
{
    return -1;
}

RVariable *TFormAddBookmark::QuickAddBookmark(Rint64, Rint64)
{
    return nullptr;
}

int TFormAddBookmark::RemoveBookmarkAt(Rint64)
{
    return 0;
}

int TFormAddBookmark::RemoveBookmarkIndex(TFormEdit *, int32_t)
{
    return -1;
}

void TFormAddBookmark::GotoNextBookmark(int32_t) {}

void TFormAddBookmark::MoveFloatingBookmarks() {}

int TFormAddBookmark::ConfirmDeleteForeignTypes(TFormEdit *)
{
    return 0;
}

void TFormAddBookmark::ShowBookmarkMessage(const QString &, RVariable *, bool) {}

void TFormAddBookmark::BeginBatch()
{
    ++batchDepth;
}

void TFormAddBookmark::EndBatch()
{
    if (batchDepth > 0)
        --batchDepth;
}

int TFormAddBookmark::Prepare(Rint64, Rint64)
{
    return 0;
}

RVariable *TFormAddBookmark::ApplyBookmark(Rint64, Rint64)
{
    return nullptr;
}

int TFormAddBookmark::GetTypeIndex(int)
{
    return -1;
}

void TFormAddBookmark::UpdateArraySizeText() {}
void TFormAddBookmark::UpdateRange() {}

void TFormAddBookmark::ReadState(FILE *stream, int version)
{
    if (RStateBlock *block = RStateBlocks::Get(16))
        block->Read(stream, version);
}

void TFormAddBookmark::WriteState(FILE *stream, int version)
{
    if (RStateBlock *block = RStateBlocks::Get(16))
        block->Write(stream, version);
}

RAddBookmarkState &TFormAddBookmark::Settings()
{
    return *RStateBlocks::BuiltIn<RAddBookmarkState>(16);
}

void TFormAddBookmark::on_ButtonBox_clicked(QAbstractButton *) {}
void TFormAddBookmark::on_ActionHelp_triggered() {}
void TFormAddBookmark::on_RadioLittle_clicked() {}
void TFormAddBookmark::on_RadioBig_clicked() {}
void TFormAddBookmark::on_ComboType_currentIndexChanged(int) {}
void TFormAddBookmark::On_ComboArraySize_editTextChanged(const QString &) {}
void TFormAddBookmark::on_ComboArraySize_currentIndexChanged(int) {}
void TFormAddBookmark::on_CheckUseCustomColor_clicked(bool) {}

void TFormAddBookmark::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
}

void TFormAddBookmark::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

void TFormAddBookmark::done(int result)
{
    QDialog::done(result);
}

void TFormAddBookmark::BuildWidgets() {}
void TFormAddBookmark::RefillTypeList() {}
void TFormAddBookmark::EnableColorPickers() {}
void TFormAddBookmark::StoreGeometry() {}
void TFormAddBookmark::PlaceBookmark(RCompile *, RVariable *) {}
void TFormAddBookmark::RefreshAfterChange(TFormEdit *, bool) {}
int TFormAddBookmark::TakeTemplateTypes(TFormEdit *, RCompile *, RCompile *)
{
    return 0;
}
void TFormAddBookmark::StoreBookmark(TFormEdit *, RCompile *, RVariable *, int32_t, Rint64, bool,
                                     int32_t, int32_t, bool)
{
}
