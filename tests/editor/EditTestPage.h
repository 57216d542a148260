#pragma once
// A test page that edits: it carries out the view's edit requests
// (typed values, deletions, input-method removals and insertions) on a
// document, follows them with the view's caret, selection, line index and
// highlights, and can refuse requests to show what the view does then.
#include "EditorTestSupport.h"

#include <QAction>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace edittest {

class EditPage : public TestPage
{
public:
    EditPage(REditOrvo *view, const QByteArray &bytes) : TestPage(view), m_view(view)
    {
        doc = MakeDoc(bytes);
        SetDocument(doc.get());
        QObject::connect(view, &REditOrvo::OnInvalidateRange, view,
                         [view](qlonglong b1, qlonglong b2) { view->InvalidateRange(b1, b2); });
    }

    QByteArray Bytes() const
    {
        QByteArray out(int(doc->Size()), '\0');
        doc->ReadBytes(0, doc->Size(), out.data());
        return out;
    }

    // Every request the page answers, in order: 'E' edit, 'D' delete,
    // 'R' removal, 'I' insertion, with its undo argument.
    struct Request
    {
        char kind;
        Rint64 pos;
        Rint64 size;
        int undo;
        bool refused;
    };
    std::vector<Request> log;
    // Refuses the request of this number (0-based), -1 none.
    int refuseAt = -1;
    // Typed values insert a unit (digit 0 / characters) instead of
    // overwriting.
    bool insertTyped = false;
    std::unique_ptr<RFile> doc;

    // The view's undo argument goes to the document as it stands: 1 one
    // step of its own, 0 joined with the next.
    void RemoveBytes(Rint64 pos, Rint64 size, int undo = RFile::UndoNone)
    {
        doc->DeleteBytes(pos, size, undo);
        Changed(1, pos, size);
    }
    void InsertBytes(Rint64 pos, const QByteArray &bytes, int undo = RFile::UndoNone)
    {
        doc->InsertBytes(pos, bytes.size(), bytes.constData(), -1, undo);
        Changed(2, pos, bytes.size());
    }

private:
    bool Refuse(char kind, Rint64 pos, Rint64 size, int undo)
    {
        const bool refused = int(log.size()) == refuseAt;
        log.push_back({kind, pos, size, undo, refused});
        return refused;
    }
    void Changed(int kind, Rint64 pos, Rint64 size)
    {
        m_view->SetFileSize(doc->Size());
        if (m_view->lineIndex) {
            if (kind == 1)
                m_view->lineIndex->OnDelete(pos, size);
            else
                m_view->lineIndex->OnInsert(pos, size);
            m_view->BuildRowMap();
        }
        m_view->FollowDocumentEdit(false);
        m_view->FollowHighlightRanges();
        m_view->update();
    }
    REditTypingRules EditorTypingRules() override
    {
        REditTypingRules rules;
        rules.editable = true;
        rules.canInsert = true;
        rules.insertMode = insertTyped;
        return rules;
    }
    REditEditResult EditorTypeBytes(const REditTypedEdit &edit) override
    {
        if (Refuse('E', edit.pos, 0, 1) || edit.count <= 0)
            return REditEditResult::Refused;
        const QByteArray bytes(reinterpret_cast<const char *>(edit.bytes), edit.count);
        if (edit.kind == REditTypedEdit::Kind::Insert || edit.pos >= doc->Size()) {
            InsertBytes(edit.pos, bytes, RFile::UndoSingle);
        } else if (edit.length == edit.count) {
            doc->OverwriteBytes(edit.pos, edit.count, edit.bytes, -1, RFile::UndoSingle);
            m_view->update();
        } else {
            RemoveBytes(edit.pos, edit.length, RFile::UndoCompound);
            InsertBytes(edit.pos, bytes, RFile::UndoSingle);
        }
        return REditEditResult::Done;
    }
    REditEditResult EditorDeleteBytes(REditOrvo &, const REditDeleteEdit &edit,
                                      Rint64 &caret) override
    {
        const Rint64 size = std::min(edit.length, doc->Size() - edit.pos);
        if (Refuse('D', edit.pos, size, edit.undo) || size <= 0)
            return REditEditResult::Refused;
        RemoveBytes(edit.pos, size, edit.undo);
        caret = edit.pos;
        return REditEditResult::Done;
    }
    void EditorInputMethodEditRemove(Rint64 pos, Rint64 size, int undo, bool &cancel) override
    {
        if (Refuse('R', pos, size, undo)) {
            cancel = true;
            return;
        }
        RemoveBytes(pos, size, undo);
    }
    void EditorInputMethodEditInsert(Rint64 pos, uchar *data, int size, int undo,
                                     bool &cancel) override
    {
        if (Refuse('I', pos, size, undo)) {
            cancel = true;
            return;
        }
        InsertBytes(pos, QByteArray(reinterpret_cast<const char *>(data), size), undo);
    }

    REditOrvo *m_view;
};

// A shown, active view over an editing page; hex unless a line index is
// given.
struct EditView
{
    // Destroyed view first, then the index, then the page with its document.
    std::unique_ptr<EditPage> page;
    std::unique_ptr<RLineIndex> index;
    std::unique_ptr<REditOrvo> view;

    explicit EditView(const QByteArray &bytes, bool text = false, int width = 640, int height = 160,
                      bool wrap = false, int wrapWidth = 80)
    {
        view = MakeView(width, height);
        page = std::make_unique<EditPage>(view.get(), bytes);
        if (text)
            index = AttachTextIndex(view.get(), page->doc.get(), CHARSET_ANSI, wrap, wrapWidth);
        view->UpdateGeometry();
        view->SetViewActive(1);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        view->setFocus();
    }
    REditOrvo *operator->() { return view.get(); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(view.get(), Qt::Key(key), mods);
    }
    void Type(const char *text) { QTest::keyClicks(view.get(), QString::fromLatin1(text)); }
};

} // namespace edittest
