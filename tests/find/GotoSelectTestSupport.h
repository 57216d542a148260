#pragma once
// The real main window with a 100-line text page and a hex page, fresh goto,
// select and range records, and errors recorded instead of shown.
#include "../mainwindow/FileTestSupport.h"

#include "config/RStateBlocks.h"
#include "find/TFormGotoBar.h"
#include "find/TFormGotoBarOptions.h"
#include "find/TFormSelect.h"
#include "find/TFormSelectBar.h"
#include "page/RPageHost.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"

#include <QLabel>
#include <QTimer>

namespace gototest {

class GotoSelectTest : public mwtest::MainWindowTest
{
protected:
    TFormEdit *text = nullptr;
    TFormEdit *hex = nullptr;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        TFormGotoBar::State() = RGotoBarState();
        TFormSelectBar::State() = RSelectBarState();
        TFormSelect::State() = RSelectDialogState();
        config.AutoHide = 0;
        frame->show();
        frame->activateWindow();
        (void)QTest::qWaitForWindowActive(frame, 2000);
    }

    // Lines "line 001" to "line 100", nine bytes each with the line feed,
    // the last without one.
    static QByteArray HundredLines()
    {
        QByteArray bytes;
        for (int i = 1; i <= 100; ++i)
            bytes += QByteArray("line ") + QByteArray::number(i).rightJustified(3, '0') +
                     (i < 100 ? "\n" : "");
        return bytes;
    }
    void OpenPages()
    {
        hex = Open(MakeFile(QStringLiteral("h.bin"), QByteArray(0x1000, 'h')));
        text = Open(MakeFile(QStringLiteral("t.txt"), HundredLines()));
        ASSERT_TRUE(hex && text);
        ASSERT_TRUE(hex->IsHexMode());
        ASSERT_FALSE(text->IsHexMode());
    }
    void MakeCurrent(TFormEdit *page)
    {
        RPageHost::Get()->SetCurrentFile(page);
        ASSERT_EQ(gCurrentEditor, page);
    }
    QString Status() const { return GetStatusMessageText(); }

    // Runs a modal dialog: `act` runs once it shows.
    static void WhenModal(const std::function<void(QWidget *)> &act)
    {
        auto *tries = new int(0);
        std::function<void()> *poll = new std::function<void()>;
        *poll = [act, tries, poll] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal && ++*tries < 500) {
                QTimer::singleShot(10, *poll);
                return;
            }
            if (modal)
                act(modal);
            delete tries;
            delete poll;
        };
        QTimer::singleShot(10, *poll);
    }
};

} // namespace gototest
