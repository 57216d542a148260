/*
 * Recording test doubles for the page and main window that the editor container connects a view
 * to. RecordingPage's ConnectView links each editor and scroll-area signal to a slot that appends
 * its own name to `calls`. It returns how many of those connections were newly made. Byte requests
 * are answered from `bytes`, typed and deleted edits are refused, and the hint, highlight and
 * input-method callbacks only record their name. RecordingWindow does the same for the
 * context-menu and address-click signals, keeping the last argument of each.
 */
#pragma once
// Recording doubles of the document page and the main window that the editor
// container wires a view to: every answer and every connected slot records
// that it was called, and the page serves bytes from memory.
#include "base/Types.h"
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"
#include "editor/REditViewWindow.h"
#include "editor/RScrollAreaOrvo.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>

class RListUInt64;

namespace edittest {

class RecordingPage : public QObject, public REditViewPage
{
    Q_OBJECT

public:
    // The document content that EditorGetHexData copies from; positions at or past its size read
    // as zero bytes.
    QByteArray bytes;
    // Names in arrival order, one entry per call; Count tallies one name, so two cursor moves give
    // Count("EditorCursorMove") == 2.
    QStringList calls;
    // What HasCalculator reports; false unless a test sets it before the container asks.
    bool calculator = false;
    // The arguments of every On_InvalidateRange, and of the last.
    QList<QPair<qlonglong, qlonglong>> invalidRanges;
    // Both stay -1 until the first On_InvalidateRange arrives, so a test can tell "never
    // invalidated" from a range starting at 0.
    qlonglong invalidFrom = -1, invalidTo = -1;

    RFile *GetDocument() override { return nullptr; }
    bool IsSynchronizeOn() override { return false; }
    bool HasCalculator() override { return calculator; }
    int Count(const QString &slot) const { return int(calls.count(slot)); }

    // Returns the number of connections made, up to 13 (ten editor signals plus the file bar,
    // minimap and ruler menus).
    int ConnectView(RScrollAreaOrvo *area) override
    {
        using P = RecordingPage;
        REditOrvo *v = area->Editor;
        // UniqueConnection makes a repeated ConnectView on the same area add nothing and count 0
        // for that signal, so each emission is still recorded once.
        const auto unique = Qt::UniqueConnection;
        int made = 0;
        made += bool(connect(v, &REditOrvo::OnCursorMove, this, &P::EditorCursorMove, unique));
        made += bool(connect(v, &REditOrvo::OnSelect, this, &P::EditorSelect, unique));
        made += bool(connect(v, &REditOrvo::OnFocus, this, &P::EditorFocus, unique));
        made += bool(connect(v, &REditOrvo::OnSynchronize, this, &P::EditorSynchronize, unique));
        made += bool(connect(v, &REditOrvo::OnMiddleClick, this, &P::EditorMiddleClick, unique));
        made += bool(connect(v, &REditOrvo::OnTabPress, this, &P::EditorProcessTab, unique));
        made +=
            bool(connect(v, &REditOrvo::OnInvalidateRange, this, &P::On_InvalidateRange, unique));
        made += bool(connect(v, &REditOrvo::OnInvalidateByte, this, &P::On_InvalidateByte, unique));
        made += bool(connect(v, &REditOrvo::OnHighlightStructChanged, this,
                             &P::On_HighlightStructChanged, unique));
        made += bool(connect(v, &REditOrvo::OnPushNavigationHistory, this,
                             &P::On_PushNavigationHistory, unique));
        made += bool(connect(area->FileBar, &QWidget::customContextMenuRequested, this,
                             &P::On_FileBar_customContextMenuRequested, unique));
        made += bool(connect(area->MiniMap, &QWidget::customContextMenuRequested, this,
                             &P::On_MiniMap_customContextMenuRequested, unique));
        made += bool(connect(area->Ruler, &QWidget::customContextMenuRequested, this,
                             &P::On_Ruler_customContextMenuRequested, unique));
        return made;
    }

    // Zero-fills width bytes first, then copies only the overlap with `bytes`. With 64 bytes, pos
    // 60 and width 16, four bytes are copied and twelve stay 0. A pos past the end copies nothing.
    void EditorGetHexData(Ruint64 pos, int width, uchar *data, int32_t *fore,
                          int32_t *back) override
    {
        calls << "EditorGetHexData";
        std::memset(data, 0, size_t(width));
        if (Rint64(pos) < bytes.size())
            std::memcpy(data, bytes.constData() + pos,
                        size_t(std::min<Rint64>(width, bytes.size() - Rint64(pos))));
        // Colours are set to -1 for every cell only when both arrays are given; if either is null,
        // neither is touched.
        for (int i = 0; fore && back && i < width; ++i)
            fore[i] = back[i] = -1;
    }
    // Refusing every edit keeps `bytes` unchanged, whatever the editor attempts.
    REditEditResult EditorTypeBytes(const REditTypedEdit &) override
    {
        calls << "EditorTypeBytes";
        return REditEditResult::Refused;
    }
    REditEditResult EditorDeleteBytes(REditOrvo &, const REditDeleteEdit &, Rint64 &) override
    {
        calls << "EditorDeleteBytes";
        return REditEditResult::Refused;
    }
    void EditorGetHighlightVariable(Rint64, int, Rint64 &, Rint64 &, int, Rint64 &, Rint64 &,
                                    RListUInt64 *) override
    {
        calls << "EditorGetHighlightVariable";
    }
    void EditorTemplateHint(Rint64, int, QString &) override { calls << "EditorTemplateHint"; }
    void EditorDebugHint(Rint64, int, Rint64, Rint64, QString &) override
    {
        calls << "EditorDebugHint";
    }
    void EditorInputMethodEditRemove(Rint64, Rint64, int, bool &) override
    {
        calls << "EditorInputMethodEditRemove";
    }
    void EditorInputMethodEditInsert(Rint64, uchar *, int, int, bool &) override
    {
        calls << "EditorInputMethodEditInsert";
    }
    void On_CalculateMatchingBraces(qlonglong, qint64 *, qint64 *, qint64 *, qint64 *) override
    {
        calls << "On_CalculateMatchingBraces";
    }

public slots:
    void EditorCursorMove() { calls << "EditorCursorMove"; }
    void EditorSelect(int) { calls << "EditorSelect"; }
    void EditorFocus(Qt::FocusReason) { calls << "EditorFocus"; }
    void EditorSynchronize(Rint64, Rint64, int) { calls << "EditorSynchronize"; }
    void EditorMiddleClick(const QPoint &) { calls << "EditorMiddleClick"; }
    void EditorProcessTab(int) { calls << "EditorProcessTab"; }
    void On_FileBar_customContextMenuRequested(const QPoint &)
    {
        calls << "On_FileBar_customContextMenuRequested";
    }
    // Keeps the last range in invalidFrom/invalidTo and every range in invalidRanges, so a test
    // can check either the final call or the whole sequence.
    void On_InvalidateRange(qlonglong from, qlonglong to, int)
    {
        calls << "On_InvalidateRange";
        invalidFrom = from;
        invalidTo = to;
        invalidRanges.append({from, to});
    }
    void On_InvalidateByte(qlonglong, int) { calls << "On_InvalidateByte"; }
    void On_HighlightStructChanged(qlonglong, qlonglong) { calls << "On_HighlightStructChanged"; }
    void On_MiniMap_customContextMenuRequested(const QPoint &)
    {
        calls << "On_MiniMap_customContextMenuRequested";
    }
    void On_Ruler_customContextMenuRequested(const QPoint &)
    {
        calls << "On_Ruler_customContextMenuRequested";
    }
    void On_PushNavigationHistory(RNavReason) { calls << "On_PushNavigationHistory"; }
};

// The main window's two editor slots.
class RecordingWindow : public QObject, public REditViewWindow
{
    Q_OBJECT

public:
    QStringList calls;
    // Point of the last On_EditorContextMenu; stays at its default until one arrives.
    QPoint menuPoint;
    // -1 until an address click records its line.
    Rint64 clickedLine = -1;

    // Returns 0 to 2, one for each of the two signals newly connected; a repeat on the same view
    // returns 0 because of UniqueConnection.
    int ConnectView(REditOrvo *view) override
    {
        const auto unique = Qt::UniqueConnection;
        return int(bool(connect(view, &REditOrvo::OnContextMenu, this,
                                &RecordingWindow::On_EditorContextMenu, unique))) +
               int(bool(connect(view, &REditOrvo::OnAddressClicked, this,
                                &RecordingWindow::On_EditorAddressClicked, unique)));
    }

public slots:
    void On_EditorContextMenu(const QPoint &point, int)
    {
        calls << "On_EditorContextMenu";
        menuPoint = point;
    }
    void On_EditorAddressClicked(Rint64 line)
    {
        calls << "On_EditorAddressClicked";
        clickedLine = line;
    }
};

} // namespace edittest
