/*
 * Holds a syntax row's stored fields and its run state. A clone or a read always sets NeedsLoad,
 * so the grammar and queries are loaded again before use.
 */
#include "config/records/RSyntax.h"

#include "base/containers/RStringList.h"
#include "base/streams/RColor.h"
#include "config/records/RRecordIO.h"

using namespace RConfigVersion;

void (*RSyntaxRunState::FreeQuery)(RSyntaxQuery *) = nullptr;

RSyntaxRunState::~RSyntaxRunState()
{
    // Each query slot still set is taken out atomically and then freed; without an installed
    // FreeQuery the pointers are only dropped.
    for (auto &slot : Slots)
        if (RSyntaxQuery *q = slot.exchange(nullptr))
            if (FreeQuery)
                FreeQuery(q);
}

QString RSyntax::PlainName() const
{
    QString s = MenuText;
    return s.remove(QLatin1Char('&'));
}

RSyntax *RSyntax::Clone() const
{
    RSyntax *s = new RSyntax(*this);
    s->NeedsLoad = 1;
    return s;
}

void RSyntax::Serialize(RStreamIO &io)
{
    if (io.IsReading())
        NeedsLoad = 1;
    io.Value(MenuText);
    io.Value(Visible);
    io.Value(Id);
    // Older layouts end early at each version step, and the fields not read keep their defaults.
    if (!io.Since(kV52))
        return;
    io.Value(UserFlag);
    if (io.UpTo(kV15000)) {
        // The previous highlighter's entries: read and dropped, written as none.
        int32_t count = 0;
        // Up to kV15000 each old entry takes at least 14 bytes (2 + 8 + 4); on writing, count
        // stays 0, so no entries are stored.
        if (!io.Count(count, 2 + 8 + 4))
            return;
        for (int32_t i = 0; i < count && io.Ok(); ++i) {
            uint8_t b = 0;
            io.Value(b);
            io.Value(b);
            QString text;
            if (io.Since(kV53))
                io.Value(text);
            RColor color;
            io.Value(color);
            RStringList list;
            io.Value(list);
        }
        if (!io.Since(kV15001))
            return;
    }
    io.Value(LibraryFile);
    io.Value(SyntaxFile);
    if (!io.Since(kV15002))
        return;
    io.Value(Masks);
    io.Value(IdRegex);
    if (!io.Since(kV15004))
        return;
    io.Value(InjectionName);
    // EditAs sits between the kV15004 and kV15019 fields but is present only from kV15028 on.
    if (io.Since(kV15028))
        io.Value(EditAs);
    if (!io.Since(kV15019))
        return;
    io.Value(KeepOnTop);
    io.Value(LegacyKind);
    if (io.Since(kV17000))
        io.Value(Beautifier);
}
