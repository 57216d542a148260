#pragma once
// The page's own positions placed at random, as the page's model tests
// place them: each sets them through the page and says what it placed, for
// the test's model to hold.
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "page/TFormEdit.h"

#include <algorithm>
#include <random>

namespace pagetest {

struct Placed
{
    Rint64 start = 0, length = 0;
    Rint64 caret = 0; // the remembered selection's caret
    int end = 0;      // which selection mark
};

// A number below `below` (0 when there is none).
inline Rint64 RandomBelow(std::mt19937 &rng, Rint64 below)
{
    return below <= 0 ? 0 : Rint64(rng() % uint64_t(below));
}

// A random stretch of the page's bytes, mostly short, sometimes empty.
inline Placed RandomStretch(std::mt19937 &rng, Rint64 size)
{
    Placed p;
    p.start = RandomBelow(rng, size + 1);
    p.length = std::min(size - p.start, RandomBelow(rng, rng() % 4 == 0 ? 1 : 40));
    return p;
}

inline Placed PlaceSelectionMark(TFormEdit *e, std::mt19937 &rng)
{
    Placed p;
    p.end = int(rng() % 2);
    p.start = RandomBelow(rng, e->GetFile()->Size() + 1);
    e->SetSelectionMark(p.end, p.start);
    return p;
}

inline Placed PlaceReplaceHighlight(TFormEdit *e, std::mt19937 &rng)
{
    const Placed p = RandomStretch(rng, e->GetFile()->Size());
    e->SetReplaceHighlight(p.start, p.length);
    e->SetReplaceHighlightActive(1);
    return p;
}

// A selection made and remembered: what the current view remembers of it.
inline Placed RememberSelection(TFormEdit *e, std::mt19937 &rng)
{
    const Placed s = RandomStretch(rng, e->GetFile()->Size());
    e->SetSelection(s.start, s.length, 0);
    const REditOrvo *v = e->CurrentView();
    e->RememberSelection();
    Placed p;
    p.start = v->selectionStart;
    p.length = std::max<Rint64>(v->selectionLength, 0);
    p.caret = v->caretPos;
    return p;
}

} // namespace pagetest
