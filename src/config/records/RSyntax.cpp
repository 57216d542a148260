#include "config/records/RSyntax.h"

#include "base/Types.h"
#include "base/containers/RStringList.h"
#include "base/streams/RColor.h"
#include "config/records/RRecordIO.h"

RSyntax *RSyntax::Clone() const
{
    RSyntax *s = new RSyntax(*this);
    s->NeedsLoad = 1;
    return s;
}

int RSyntax::Write(FILE *stream) const
{
    WriteString(MenuText, stream);
    WriteInt32(Visible, stream);
    WriteInt32(Id, stream);
    WriteInt32(UserFlag, stream);
    WriteString(LibraryFile, stream);
    WriteString(SyntaxFile, stream);
    WriteString(Masks, stream);
    WriteString(IdRegex, stream);
    WriteString(InjectionName, stream);
    WriteString(EditAs, stream);
    WriteInt32(KeepOnTop, stream);
    WriteInt32(LegacyKind, stream);
    WriteInt32(Beautifier, stream);
    return 0;
}

int RSyntax::Read(FILE *stream, int v)
{
    NeedsLoad = 1;
    ReadString(MenuText, stream);
    ReadRecordInt(stream, Visible);
    ReadRecordInt(stream, Id);
    if (v < 52)
        return 0;
    ReadRecordInt(stream, UserFlag);
    if (v <= 15000) {
        // The previous highlighter's entries: read and dropped.
        int32_t count = 0;
        if (!ReadRecordCount(stream, count, 2 + 8 + 4))
            return R_FAIL;
        for (int32_t i = 0; i < count; ++i) {
            uint8_t b = 0;
            ReadInt8(b, stream);
            ReadInt8(b, stream);
            QString text;
            if (v >= 53 && !ReadString(text, stream))
                return R_FAIL;
            RColor color;
            color.Read(stream);
            RStringList list;
            if (!ReadStringList(list, stream))
                return R_FAIL;
        }
        if (v < 15001)
            return 0;
    }
    ReadString(LibraryFile, stream);
    ReadString(SyntaxFile, stream);
    if (v < 15002)
        return 0;
    ReadString(Masks, stream);
    ReadString(IdRegex, stream);
    if (v < 15004)
        return 0;
    ReadString(InjectionName, stream);
    if (v >= 15028) {
        ReadString(EditAs, stream);
        ReadRecordInt(stream, KeepOnTop);
        ReadRecordInt(stream, LegacyKind);
    } else if (v >= 15019) {
        ReadRecordInt(stream, KeepOnTop);
        ReadRecordInt(stream, LegacyKind);
    } else {
        return 0;
    }
    if (v >= 17000)
        ReadRecordInt(stream, Beautifier);
    return 0;
}

bool RSyntax::SameStored(const RSyntax &o) const
{
    return MenuText == o.MenuText && Visible == o.Visible && Id == o.Id && Masks == o.Masks &&
           IdRegex == o.IdRegex && KeepOnTop == o.KeepOnTop && LegacyKind == o.LegacyKind &&
           LibraryFile == o.LibraryFile && SyntaxFile == o.SyntaxFile &&
           InjectionName == o.InjectionName && EditAs == o.EditAs && Beautifier == o.Beautifier &&
           UserFlag == o.UserFlag;
}
