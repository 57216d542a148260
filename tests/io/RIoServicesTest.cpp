// The clipboard's import and export service over documents.
#include "IoTestSupport.h"
#include "TestUtil.h"

#include "document/RFile.h"
#include "io/RIoServices.h"

#include <gtest/gtest.h>

using namespace iotest;

// Exports bytes 10 to 209 of a 300-byte document as base64 into a second file, then imports that
// text from disk and expects the same 200 bytes back. The expected text is the shared helper's
// output at 48 bytes per row, so the test also pins the row width the clipboard export uses.
TEST(RIoServicesTest, CopyAsAndPasteFromRoundTrip)
{
    orvotest::TempDir dir;
    const QByteArray data = RandomBytes(300, 8);
    RFile *source = NewFileObject(RFile::KindTemporary, RFile::DeviceFile);
    source->InsertBytes(0, data.size(), data.constData(), 0, RFile::UndoNone, true);
    RFile *text = NewFileObject(RFile::KindTemporary, RFile::DeviceFile);
    RIoImportExportService service;
    ASSERT_EQ(service.ExportRangeForClipboard(nullptr, source, 10, 200, EXPORT_BASE64, text), 0);
    // The buffer is sized from the text file after the export, so it holds exactly what the export
    // wrote.
    QByteArray encoded(int(text->Size()), 0);
    text->ReadBytes(0, encoded.size(), encoded.data());
    EXPECT_EQ(encoded, ExportText(Request(EXPORT_BASE64, 48), data.mid(10, 200)));

    const QString path = dir.file(QStringLiteral("clip.b64"));
    ASSERT_TRUE(WriteFile(path, encoded));
    RFile *back = NewFileObject(RFile::KindTemporary, RFile::DeviceFile);
    EXPECT_EQ(service.ImportFile(IMPORT_BASE64, path, back), 0);
    QByteArray bytes(int(back->Size()), 0);
    back->ReadBytes(0, bytes.size(), bytes.data());
    EXPECT_EQ(bytes, data.mid(10, 200));
    // The clipboard export is expected to refuse the HTML format with -1.
    EXPECT_EQ(service.ExportRangeForClipboard(nullptr, source, 0, 10, EXPORT_HTML, text), -1);
    delete source;
    delete text;
    delete back;
}
