/*
 * A test fixture for printing, built on the main-window fixture. SetUp makes the recorder the
 * message sink, clears it, turns warnings on and installs a metrics hook giving a 72 DPI letter
 * page. TearDown clears every print and preview hook, puts the earlier sink back and restores the
 * page-setup defaults. Tests open hex pages with OpenHex and read the resulting PDFs through
 * pdftotext and pdfinfo.
 */
#pragma once
// A main window with a page to print, a 72 DPI letter-sized printer and the
// error boxes recorded instead of shown.
#include "../mainwindow/FileTestSupport.h"
#include "HeadlessRecorder.h"

#include "base/threads/RUiHooks.h"
#include "config/RStateBlocks.h"
#include "tools/RPageSetupSettings.h"
#include "tools/TFormPageSetup.h"
#include "tools/TFormPrintPreview.h"

#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

namespace printtest {

class PrintTest : public mwtest::MainWindowTest
{
protected:
    // The sink that was installed before SetUp, put back in TearDown.
    RMessageSink *savedSink = nullptr;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        InitPageSetupDefaults();
        savedSink = RUiHooks::MessageSink();
        // Only the message sink changes; the current progress UI is passed back in unchanged.
        RUiHooks::Install(orvotest::Recorder(), RUiHooks::ProgressUi());
        orvotest::Recorder()->ClearRecord();
        SetNoWarningsMode(false);
        // At 72 DPI one device pixel is one point, so every geometry value is in points.
        TFormPageSetup::MetricsHook = [](RPrinterMetrics &m) {
            m.dpiX = m.dpiY = 72;
            m.fullPage = m.paintable = QRect(QPoint(0, 0), QPoint(611, 791));
        };
    }
    void TearDown() override
    {
        TFormPageSetup::MetricsHook = nullptr;
        TFormPageSetup::PrintDialogHook = nullptr;
        TFormPageSetup::PagePrintedHook = nullptr;
        TFormPageSetup::ExecHook = nullptr;
        TFormPrintPreview::ExecHook = nullptr;
        RUiHooks::Install(savedSink, RUiHooks::ProgressUi());
        SetNoWarningsMode(true);
        // Resets the defaults so margin and text changes made by one test do not carry into the
        // next.
        InitPageSetupDefaults();
        MainWindowTest::TearDown();
    }
    QStringList ErrorBoxes() const
    {
        QStringList texts;
        for (const RRecordedBox &box : orvotest::Recorder()->Boxes())
            texts << box.Text;
        return texts;
    }
    // A hex page of rows * 16 bytes.
    TFormEdit *OpenHex(const QString &name, int rows)
    {
        // Each row is 16 bytes of 0x01. The EXPECT does not stop the test, so callers still assert
        // that the returned page is not null.
        TFormEdit *page = Open(MakeFile(name, QByteArray(rows * 16, '\x01')));
        EXPECT_TRUE(page && page->IsHexMode());
        return page;
    }
public:
    static bool HasPdfTools()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
    }
    static QString PdfText(const QString &pdf)
    {
        QProcess p;
        // -layout keeps the page's line layout, and "-" sends the text to standard output. After
        // 20 seconds whatever output has arrived is returned.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static QString PdfInfo(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

} // namespace printtest
