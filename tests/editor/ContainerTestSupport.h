#pragma once
// Stand-ins for the document page and the main window that the editor
// container wires a view to: every slot of the wiring table records that it
// was called, and the page serves bytes from memory.
#include "base/Types.h"
#include "editor/REditViewPage.h"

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
    QByteArray bytes;
    QStringList calls;
    bool calculator = false;
    // The arguments of every On_InvalidateRange, and of the last.
    QList<QPair<qlonglong, qlonglong>> invalidRanges;
    qlonglong invalidFrom = -1, invalidTo = -1;

    RFile *GetDocument() override { return nullptr; }
    bool IsSynchronizeOn() override { return false; }
    bool HasCalculator() override { return calculator; }
    int Count(const QString &slot) const { return int(calls.count(slot)); }

public slots:
    void EditorGetHexData(Ruint64 pos, int width, uchar *data, int32_t *fore, int32_t *back)
    {
        calls << "EditorGetHexData";
        std::memset(data, 0, size_t(width));
        if (Rint64(pos) < bytes.size())
            std::memcpy(data, bytes.constData() + pos,
                        size_t(std::min<Rint64>(width, bytes.size() - Rint64(pos))));
        for (int i = 0; fore && back && i < width; ++i)
            fore[i] = back[i] = -1;
    }
    void EditorCursorMove() { calls << "EditorCursorMove"; }
    void EditorSelect(int) { calls << "EditorSelect"; }
    void EditorEdit(Ruint64, int, QChar, int, int &, bool &) { calls << "EditorEdit"; }
    void EditorDelete(int, int) { calls << "EditorDelete"; }
    void EditorFocus(Qt::FocusReason) { calls << "EditorFocus"; }
    void EditorSynchronize(Rint64, Rint64, int) { calls << "EditorSynchronize"; }
    void EditorGetHighlightVariable(Rint64, int, Rint64 &, Rint64 &, int, Rint64 &, Rint64 &,
                                    RListUInt64 *)
    {
        calls << "EditorGetHighlightVariable";
    }
    void EditorMiddleClick(const QPoint &) { calls << "EditorMiddleClick"; }
    void EditorProcessTab(int) { calls << "EditorProcessTab"; }
    void EditorTemplateHint(Rint64, int, QString &) { calls << "EditorTemplateHint"; }
    void EditorDebugHint(Rint64, int, Rint64, Rint64, QString &) { calls << "EditorDebugHint"; }
    void EditorInputMethodEditRemove(Rint64, Rint64, int, bool &)
    {
        calls << "EditorInputMethodEditRemove";
    }
    void EditorInputMethodEditInsert(Rint64, uchar *, int, int, bool &)
    {
        calls << "EditorInputMethodEditInsert";
    }
    void On_FileBar_customContextMenuRequested(const QPoint &)
    {
        calls << "On_FileBar_customContextMenuRequested";
    }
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
    void On_CalculateMatchingBraces(qlonglong, qint64 *, qint64 *, qint64 *, qint64 *)
    {
        calls << "On_CalculateMatchingBraces";
    }
    void On_PushNavigationHistory(int) { calls << "On_PushNavigationHistory"; }
};

// The main window's two editor slots (the window of the program leaves them
// empty for now).
class RecordingWindow : public QObject
{
    Q_OBJECT

public:
    QStringList calls;
    QPoint menuPoint;
    Rint64 clickedLine = -1;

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
