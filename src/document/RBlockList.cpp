/*
 * Keeps a document's blocks in two matching structures: a circular doubly linked list (next/prev,
 * with m_head first) and a treap (tLeft/tRight/tParent) in the same order, where each node's
 * tTotal is the summed size of its subtree. Find maps a byte position to a block by descending the
 * treap using those totals, and StartOf climbs back up to recover a block's start. Every insert
 * links the list first, then hangs the new block as b's in-order neighbour, where Attach fixes
 * totals and rotates by priority; Unlink undoes both. InsertFirst starts an empty list.
 */
#include "document/RDataBlock.h"

// Treap over the blocks of one document, ordered by position, each node
// carrying the total size of its subtree. Positions are never stored: a
// block's start is the sum of the sizes before it, so an edit that grows or
// shrinks a block moves every later block at the cost of one path update.

uint32_t RBlockList::NextPriority()
{
    // Xorshift step on m_seed; the result's high bits become the priority Attach compares, with
    // higher priorities kept nearer the root.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 7;
    m_seed ^= m_seed << 17;
    return uint32_t(m_seed >> 16);
}

RDataBlock *RBlockList::Find(Rint64 p, Rint64 *startOut) const
{
    if (!m_root)
        return nullptr;
    // A position at or past the end maps to the last block, whose start is the total minus its
    // size; sizes 10, 20, 5 with p = 40 give the 5-byte block at 30.
    if (p >= m_root->tTotal || !m_root) {
        RDataBlock *last = Last();
        if (startOut)
            *startOut = m_root->tTotal - last->size;
        return last;
    }
    if (p < 0)
        p = 0;
    // p stays relative to the current subtree and base counts the bytes skipped to its left. With
    // the 20-byte block at the root, 10 on its left and 5 on its right, p = 32 skips 10 + 20 and
    // leaves p = 2, base = 30 in the right child, found with start 30.
    Rint64 base = 0;
    RDataBlock *x = m_root;
    while (x) {
        Rint64 lt = TotalOf(x->tLeft);
        if (p < lt) {
            x = x->tLeft;
        } else if (p < lt + x->size) {
            if (startOut)
                *startOut = base + lt;
            return x;
        } else {
            p -= lt + x->size;
            base += lt + x->size;
            x = x->tRight;
        }
    }
    RDataBlock *last = Last();
    if (startOut)
        *startOut = m_root->tTotal - last->size;
    return last;
}

Rint64 RBlockList::StartOf(const RDataBlock *b) const
{
    // Whenever x is a right child, its parent's left subtree and the parent itself lie before b,
    // so their bytes are added.
    Rint64 s = TotalOf(b->tLeft);
    const RDataBlock *x = b;
    while (const RDataBlock *p = x->tParent) {
        if (x == p->tRight)
            s += TotalOf(p->tLeft) + p->size;
        x = p;
    }
    return s;
}

void RBlockList::RotateUp(RDataBlock *x)
{
    RDataBlock *p = x->tParent;
    RDataBlock *g = p->tParent;
    if (x == p->tLeft) {
        p->tLeft = x->tRight;
        if (x->tRight)
            x->tRight->tParent = p;
        x->tRight = p;
    } else {
        p->tRight = x->tLeft;
        if (x->tLeft)
            x->tLeft->tParent = p;
        x->tLeft = p;
    }
    p->tParent = x;
    x->tParent = g;
    if (!g)
        m_root = x;
    else if (g->tLeft == p)
        g->tLeft = x;
    else
        g->tRight = x;
    // p is now x's child, so p is refreshed before x.
    Recalc(p);
    Recalc(x);
}

void RBlockList::Attach(RDataBlock *parent, bool left, RDataBlock *n, const RDataBlock *stop)
{
    n->list = this;
    n->tLeft = n->tRight = nullptr;
    n->tParent = parent;
    n->tTotal = n->size;
    n->tPriority = NextPriority();
    if (left)
        parent->tLeft = n;
    else
        parent->tRight = n;
    // Only totals strictly below stop grow; a split passes the block being split, whose subtree
    // already counts these bytes.
    for (RDataBlock *x = parent; x != stop; x = x->tParent)
        x->tTotal += n->size;
    // Rotations restore heap order by priority and keep the in-order sequence.
    while (n->tParent && n->tPriority > n->tParent->tPriority)
        RotateUp(n);
    ++m_count;
}

void RBlockList::InsertFirst(RDataBlock *n)
{
    n->list = this;
    n->next = n->prev = n;
    n->tLeft = n->tRight = n->tParent = nullptr;
    n->tTotal = n->size;
    n->tPriority = NextPriority();
    m_head = n;
    m_root = n;
    m_count = 1;
}

void RBlockList::InsertAfter(RDataBlock *b, RDataBlock *n)
{
    LinkAfter(b, n, nullptr);
}

void RBlockList::InsertBefore(RDataBlock *b, RDataBlock *n)
{
    LinkBefore(b, n, nullptr);
}

void RBlockList::SplitAfter(RDataBlock *b, RDataBlock *n)
{
    // n lands in b's subtree, whose total already counts n's bytes.
    LinkAfter(b, n, b);
}

void RBlockList::SplitBefore(RDataBlock *b, RDataBlock *n)
{
    LinkBefore(b, n, b);
}

void RBlockList::LinkAfter(RDataBlock *b, RDataBlock *n, const RDataBlock *stop)
{
    n->prev = b;
    n->next = b->next;
    b->next->prev = n;
    b->next = n;
    // The in-order successor slot is b's empty right link, or the empty left link of the leftmost
    // node in b's right subtree.
    if (!b->tRight) {
        Attach(b, false, n, stop);
    } else {
        RDataBlock *x = b->tRight;
        while (x->tLeft)
            x = x->tLeft;
        Attach(x, true, n, stop);
    }
}

void RBlockList::LinkBefore(RDataBlock *b, RDataBlock *n, const RDataBlock *stop)
{
    n->next = b;
    n->prev = b->prev;
    b->prev->next = n;
    b->prev = n;
    // Inserting before the first block makes n first.
    if (b == m_head)
        m_head = n;
    if (!b->tLeft) {
        Attach(b, true, n, stop);
    } else {
        RDataBlock *x = b->tLeft;
        while (x->tRight)
            x = x->tRight;
        Attach(x, false, n, stop);
    }
}

void RBlockList::Unlink(RDataBlock *b)
{
    // Rotate b down until it has at most one child, then splice it out.
    while (b->tLeft && b->tRight) {
        // Lifting the higher-priority child keeps heap order while b sinks.
        RDataBlock *c = b->tLeft->tPriority > b->tRight->tPriority ? b->tLeft : b->tRight;
        RotateUp(c);
    }
    RDataBlock *child = b->tLeft ? b->tLeft : b->tRight;
    RDataBlock *p = b->tParent;
    if (child)
        child->tParent = p;
    if (!p)
        m_root = child;
    else if (p->tLeft == b)
        p->tLeft = child;
    else
        p->tRight = child;
    for (RDataBlock *x = p; x; x = x->tParent)
        x->tTotal -= b->size;
    if (b->next == b) {
        m_head = nullptr;
    } else {
        if (b == m_head)
            m_head = b->next;
        b->prev->next = b->next;
        b->next->prev = b->prev;
    }
    b->next = b->prev = nullptr;
    b->tParent = b->tLeft = b->tRight = nullptr;
    b->list = nullptr;
    --m_count;
}

void RBlockList::SizeChanged(RDataBlock *b, Rint64 delta)
{
    // b's own start is unchanged, but every later block's start moves by delta, since starts are
    // only sums of these totals.
    for (RDataBlock *x = b; x; x = x->tParent)
        x->tTotal += delta;
}

RDataBlock *RBlockList::DetachAll()
{
    RDataBlock *h = m_head;
    if (h) {
        // Breaks the circle so the returned chain ends in null through next; the blocks are
        // unlinked, not freed.
        h->prev->next = nullptr;
        for (RDataBlock *x = h; x; x = x->next) {
            x->list = nullptr;
            x->tParent = x->tLeft = x->tRight = nullptr;
            x->prev = nullptr;
        }
    }
    m_head = m_root = nullptr;
    m_count = 0;
    return h;
}
