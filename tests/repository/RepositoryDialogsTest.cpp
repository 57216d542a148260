// The repository's terms, install-offer, submission and deletion dialogs.
#include "RepositoryTestSupport.h"

#include "../page/PageTestSupport.h"
#include "base/containers/RListUInt64.h"
#include "config/RTemplateEntry.h"
#include "repository/ui/RRepositoryBridges.h"
#include "repository/ui/TFormRepositoryAsk.h"
#include "repository/ui/TFormRepositoryDelete.h"
#include "repository/ui/TFormRepositorySubmit.h"
#include "repository/ui/TFormRepositoryTerms.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace repotest;

namespace {

// Runs step on the dialog once it is shown modally.
void WhenShown(std::function<QDialog *()> dialog, std::function<void(QDialog *)> step)
{
    // Polls every 10 ms because the dialog global is only created once the blocking call opens it,
    // so dialog() is called afresh on each tick. The step runs only when that dialog is visible
    // and is the active modal widget, which means inside its own event loop. The timer stops and
    // schedules its own deletion before the step, so the step runs once even if it opens another
    // modal dialog. It must be set up before the blocking call, which does not return to the test
    // until the dialog closes.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, dialog, step] {
        QDialog *d = dialog();
        if (!d || !d->isVisible() || QApplication::activeModalWidget() != d)
            return;
        timer->stop();
        timer->deleteLater();
        step(d);
    });
    timer->start();
}

QString Today()
{
    // The ISO form matches the dates that the submission and deletion code writes.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

Rec Entry(int id, const QString &name, const QString &version, const QString &category = "Images",
          const QString &description = "A file.")
{
    // A complete record: the hash of "x", the mask "*.bmp" and a fixed date let the dialog tests
    // check each line of the offer's text.
    Rec r;
    r.id = id;
    r.filename = name;
    r.version = version;
    r.hash = Sha1("x");
    r.category = category;
    r.filemask = "*.bmp";
    r.date = "2024-01-02";
    r.description = description;
    return r;
}

// Offered ids, for the duration of one call.
struct Ids
{
    RListUInt64 list;
    // Builds the list from int literals. The conversion operator lets a temporary Ids({1, 2}) be
    // passed where a const RListUInt64 reference is expected, and that temporary lives until the
    // end of the call's full expression.
    Ids(std::initializer_list<int> ids)
    {
        for (int id : ids)
            list.Append(uint64_t(id));
    }
    operator const RListUInt64 &() const { return list; }
};

class RepoDialogs : public RepoFixture
{
protected:
    // The deletes come before RepoFixture::TearDown, while the repository and settings the dialogs
    // read still exist.
    void TearDown() override
    {
        // The kept dialogs read the fixture's repository and settings.
        delete gFormRepositoryAsk;
        gFormRepositoryAsk = nullptr;
        delete gFormRepositorySubmit;
        delete gFormRepositoryDelete;
        RepoFixture::TearDown();
    }
};

} // namespace

// ---- terms

TEST_F(RepoDialogs, TermsLineFollowsTheModeAndEnterAgrees)
{
    // Mode 0 asks about installing and mode 1 about submitting; the label's last line and the
    // terms' heading follow the mode.
    const struct
    {
        int mode;
        const char *line;
        const char *heading;
    } cases[] = {
        {0, "installing files from the Orvo Editor Repository:", "Installing Files"},
        {1, "submitting files to the Orvo Editor Repository:", "Submitting Files"},
    };
    for (const auto &c : cases) {
        QString label, terms;
        bool agreeFocused = false;
        // The step records what the dialog shows and which widget has focus, then presses Return,
        // which agrees because the agree button holds the focus.
        WhenShown([] { return gFormRepositoryTerms; },
                  [&](QDialog *d) {
                      label = gFormRepositoryTerms->LabelTerms->text();
                      terms = gFormRepositoryTerms->EditTerms->toPlainText();
                      agreeFocused = d->focusWidget() == gFormRepositoryTerms->buttonAgree;
                      QTest::keyClick(d, Qt::Key_Return);
                  });
        EXPECT_TRUE(AskRepositoryTerms(c.mode, nullptr)) << c.mode;
        EXPECT_TRUE(label.startsWith("Please agree to the following terms before ")) << c.mode;
        EXPECT_TRUE(label.endsWith(c.line)) << label.toStdString();
        EXPECT_TRUE(terms.contains(c.heading));
        EXPECT_TRUE(agreeFocused);
        EXPECT_EQ(gFormRepositoryTerms, nullptr); // deleted after each question
    }
    // F1 shows the help and leaves the question open; Escape refuses.
    RPageHost host;
    // The page host is installed so the help action has somewhere to go, and it records the call
    // it receives.
    RPageHost::Install(&host);
    WhenShown([] { return gFormRepositoryTerms; },
              [](QDialog *d) {
                  // The help action must not close the question. Escape afterwards still refuses
                  // it, so AskRepositoryTerms returns false.
                  gFormRepositoryTerms->ActionHelp->trigger();
                  QTest::keyClick(d, Qt::Key_Escape);
              });
    EXPECT_FALSE(AskRepositoryTerms(0, nullptr));
    // Uninstalled before the check so the stack host is not left registered after the test.
    RPageHost::Install(nullptr);
    EXPECT_EQ(host.calls, QStringList({"ShowHelpTopic OptionsRepository"}));
}

// ---- install offer

TEST_F(RepoDialogs, OfferOfOneTemplate)
{
    // As the index file holds it: the reader decodes the entities.
    LoadUser({Entry(1, "BMP.bt", "1.0", "Images", "Reads &lt;b&gt;bitmaps&lt;/b&gt; &amp; more.")});
    TFormRepositoryAsk dialog;
    // Only the file's name appears in the question, and the label is plain text, so "<1>" shows as
    // typed.
    dialog.SetEntries(false, Ids({1}), "/data/pic<1>.bmp");
    EXPECT_EQ(dialog.LabelAsk->text(),
              "The following template is available in the Orvo Editor Repository and can be used "
              "to understand binary data from the file 'pic<1>.bmp'. Would you like to install "
              "and run this file?");
    EXPECT_EQ(dialog.LabelAsk->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.buttonIgnore->text(), "I&gnore");
    ASSERT_EQ(dialog.Tree->topLevelItemCount(), 1);
    auto *label = qobject_cast<QLabel *>(dialog.Tree->itemWidget(dialog.Tree->topLevelItem(0), 0));
    ASSERT_NE(label, nullptr);
    // The description shows its tags as characters.
    EXPECT_TRUE(label->text().contains("Reads &lt;b&gt;bitmaps&lt;/b&gt; &amp; more."));
    // The file mask and the date end the entry's detail list.
    EXPECT_TRUE(label->text().contains("<li>File Mask: *.bmp<li>Updated: 2024-01-02</ul>"));
    EXPECT_EQ(dialog.GetSelectedId(), 1);
    dialog.show();
    QApplication::processEvents();
    // With a single entry no check mark is drawn, even once the dialog is shown.
    EXPECT_FALSE(label->text().contains("check_20.png"));
    // The tree is sized to its one row plus 2 pixels.
    EXPECT_EQ(dialog.Tree->height(),
              dialog.Tree->visualItemRect(dialog.Tree->topLevelItem(0)).height() + 2);
}

TEST_F(RepoDialogs, OfferOfThreeTemplatesOneForSyntax)
{
    LoadUser({Entry(1, "A.bt", "1.0"), Entry(2, "B.bt", "1.0", "Syntax Highlighting"),
              Entry(3, "C.bt", "1.0")});
    TFormRepositoryAsk dialog;
    // One of the three entries is in the "Syntax Highlighting" category, which switches the
    // question to syntax highlighting. Three entries make the wording plural and the button
    // "Ignore All".
    dialog.SetEntries(false, Ids({1, 2, 3}), "/data/x.bmp");
    EXPECT_EQ(dialog.LabelAsk->text(),
              "The following templates are available in the Orvo Editor Repository and can be "
              "used to provide syntax highlighting for the file 'x.bmp'. Would you like to "
              "install and run one of these files?");
    EXPECT_EQ(dialog.buttonIgnore->text(), "I&gnore All");
    dialog.show();
    QApplication::processEvents();
    QTreeWidget *tree = dialog.Tree;
    // With three entries the tree is only two rows tall, plus 2 pixels.
    EXPECT_EQ(tree->height(), tree->visualItemRect(tree->topLevelItem(0)).height() +
                                  tree->visualItemRect(tree->topLevelItem(1)).height() + 2);
    auto labelOf = [tree](int i) {
        return qobject_cast<QLabel *>(tree->itemWidget(tree->topLevelItem(i), 0))->text();
    };
    // The check mark goes in front of the current row's label only and moves when the current row
    // changes.
    const QString mark = "<img src=\":/Icons/resources/check_20.png\"/> ";
    tree->setCurrentItem(tree->topLevelItem(2));
    EXPECT_FALSE(labelOf(0).startsWith(mark));
    EXPECT_TRUE(labelOf(2).startsWith(mark));
    EXPECT_EQ(dialog.GetSelectedId(), 3);
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_TRUE(labelOf(0).startsWith(mark));
    EXPECT_FALSE(labelOf(2).startsWith(mark));

    // Separator lines on top of rows 2 and 3; the current row is not
    // highlighted (the label is transparent over the item's background).
    tree->scrollToTop();
    // The tree is made tall enough to reach the bottom of the third row plus 3 pixels, so all
    // three rows are in the grabbed image.
    tree->setFixedHeight(tree->visualItemRect(tree->topLevelItem(2)).bottom() + 3);
    QApplication::processEvents();
    const QImage shot = tree->viewport()->grab().toImage();
    // Item rectangles are in logical pixels; multiplying by the image's device pixel ratio gives
    // the matching image pixel on high-density screens.
    const qreal dpr = shot.devicePixelRatio();
    const QColor line(235, 235, 235);
    for (int row = 1; row <= 2; ++row) {
        const QRect r = tree->visualItemRect(tree->topLevelItem(row));
        ASSERT_LT(r.top(), tree->viewport()->height()) << row;
        // Rows 2 and 3 start with a one-pixel separator in the light grey, and the pixel just
        // below it is not that grey.
        EXPECT_EQ(QColor(shot.pixel(int(r.center().x() * dpr), int(r.top() * dpr))), line) << row;
        EXPECT_NE(QColor(shot.pixel(int(r.center().x() * dpr), int((r.top() + 1) * dpr))), line)
            << row;
    }
    const QRect first = tree->visualItemRect(tree->topLevelItem(0));
    // A point inside the current first row, away from its text, must come within a summed channel
    // difference of 12 of the viewport's base colour, so the row shows no selection highlight.
    const QColor current(shot.pixel(int((first.right() - 3) * dpr), int((first.top() + 3) * dpr)));
    const QColor base = tree->viewport()->palette().color(QPalette::Base);
    EXPECT_LE(std::abs(current.red() - base.red()) + std::abs(current.green() - base.green()) +
                  std::abs(current.blue() - base.blue()),
              12)
        << current.name().toStdString() << " " << base.name().toStdString();
}

TEST_F(RepoDialogs, OfferNeverGrowsPastTheScreen)
{
    QString longText;
    // 400 copies of the sentence make the first label far taller than any screen.
    for (int i = 0; i < 400; ++i)
        longText += "A long description line. ";
    LoadUser({Entry(1, "A.bt", "1.0", "Images", longText), Entry(2, "B.bt", "1.0")});
    TFormRepositoryAsk dialog;
    dialog.SetEntries(false, Ids({1, 2}), "/data/x.bmp");
    dialog.show();
    QApplication::processEvents();
    const QRect avail = dialog.screen()->availableGeometry();
    // The whole frame, top and bottom included, must fit within the screen's available area.
    EXPECT_LE(dialog.frameGeometry().height(), avail.height());
    EXPECT_GE(dialog.frameGeometry().top(), avail.top());
    EXPECT_LE(dialog.frameGeometry().bottom(), avail.bottom());
}

TEST_F(RepoDialogs, OfferAnswers)
{
    ScriptedSink sink;
    LoadUser({Entry(1, "A.bt", "1.0"), Entry(2, "B.bt", "1.0")});
    auto ask = [] { return static_cast<QDialog *>(gFormRepositoryAsk); };

    // Escape: nothing installed, nothing ignored.
    WhenShown(ask, [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Escape gives 0 and records no ignored file names.
    EXPECT_EQ(RunRepositoryOffer(Ids({1, 2}), "x.bmp", nullptr), 0);
    EXPECT_TRUE(gConfig->RepositoryIgnoredFiles.isEmpty());

    // Install, then the terms refused: nothing installed, nothing recorded.
    WhenShown(ask, [](QDialog *) { gFormRepositoryAsk->buttonInstall->click(); });
    // The terms question opens only after Install is clicked, so its watcher is started now and
    // keeps polling until the terms dialog becomes the active modal one.
    WhenShown([] { return static_cast<QDialog *>(gFormRepositoryTerms); },
              [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Refused terms return -90 and leave both the agreement setting and the templates untouched.
    EXPECT_EQ(RunRepositoryOffer(Ids({1, 2}), "x.bmp", nullptr), -90);
    EXPECT_EQ(gConfig->RepositoryTermsUseAgreed, 0);
    EXPECT_EQ(gConfig->Templates.Count, 0);

    // Ignore All: every offered name, and the next offer finds none.
    WhenShown(ask, [](QDialog *) { gFormRepositoryAsk->buttonIgnore->click(); });
    EXPECT_EQ(RunRepositoryOffer(Ids({1, 2}), "x.bmp", nullptr), 0);
    // Every offered name is stored, so FindEntriesForFile finds nothing for the same file
    // afterwards.
    EXPECT_EQ(gConfig->RepositoryIgnoredFiles, QStringList({"A.bt", "B.bt"}));
    RListUInt64 ids;
    EXPECT_FALSE(repo->FindEntriesForFile(0, "x.bmp", nullptr, 0, ids));

    // Install of the chosen row with the terms agreed: recorded once.
    QDir().mkpath(Local());
    // The version file of B.bt is put in the local folder so the install takes it from disk.
    ASSERT_TRUE(
        orvotest::WriteBytes(Local() + RRepository::GetVersionFileName("B.bt", "1.0"), "x"));
    WhenShown(ask, [](QDialog *) {
        // Row 1 is B.bt, entry 2, which the new record must point at after the install.
        gFormRepositoryAsk->Tree->setCurrentItem(gFormRepositoryAsk->Tree->topLevelItem(1));
        gFormRepositoryAsk->buttonInstall->click();
    });
    WhenShown([] { return static_cast<QDialog *>(gFormRepositoryTerms); },
              [](QDialog *d) { QTest::keyClick(d, Qt::Key_Return); });
    // This install returns 1, and agreeing to the terms stores RepositoryTermsUseAgreed as 1.
    EXPECT_EQ(RunRepositoryOffer(Ids({1, 2}), "x.bmp", nullptr), 1);
    EXPECT_EQ(gConfig->RepositoryTermsUseAgreed, 1);
    ASSERT_EQ(gConfig->Templates.Count, 1);
    EXPECT_EQ(gConfig->Templates.At<RTemplateEntry>(0)->repositoryId, 2);
}

// ---- submission

namespace {

// A template or script page over a file of the test's folder.
struct SubmitPage
{
    RPageHost host;
    std::unique_ptr<pagetest::Page> p;
    QString path;

    // Default character sets are added only when none are configured, and the cache is freed so
    // the page is built with them. The host is installed before the page is built and receives its
    // calls, such as SaveFile. The lines are written with a final newline and opened as a
    // document, which the page wraps.
    SubmitPage(const QString &dir, const QString &name, const QStringList &lines)
    {
        if (gConfig->CharSets.Count == 0)
            AppendDefaultCharSets(&gConfig->CharSets);
        FreeCharSetCache();
        RPageHost::Install(&host);
        path = dir + "/" + name;
        orvotest::WriteBytes(path, (lines.join("\n") + "\n").toUtf8());
        std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
        doc->Open(path, false);
        p = std::make_unique<pagetest::Page>(std::move(doc), pagetest::MakeInterface(true),
                                             CHARSET_ANSI);
    }
    ~SubmitPage()
    {
        // The page is released before the host is uninstalled, the reverse of construction.
        p.reset();
        RPageHost::Install(nullptr);
    }
    TFormEdit *Page() { return p->page.get(); }
    // Reads the document as the page now holds it; the final newline leaves an empty last item.
    QStringList Lines() { return QString::fromUtf8(pagetest::ReadAll(p->doc.get())).split("\n"); }
};

} // namespace

TEST_F(RepoDialogs, SubmitAddsTheMissingHistory)
{
    ScriptedSink sink;
    LoadUser({});
    SubmitPage page(root.path(), "PIC.bt",
                    {"//------", "//  File: PIC.bt", "//  Authors: Someone", "//  Version: 1.0",
                     "//  Purpose: Reads pictures.", "//  Category: Images", "//------",
                     "struct A { int a; };"});
    TFormRepositorySubmit dialog;
    // The header has no History section for version 1.0, so the check reports an error, disables
    // Submit and shows the history inputs. A category is present, so its group stays hidden, and
    // the contact group waits for a check that passes.
    dialog.CheckFile(0, page.Page());
    EXPECT_TRUE(dialog.EditInfo->toPlainText().contains(
        "(Error: Missing the history information for version '1.0')"));
    EXPECT_FALSE(dialog.buttonSubmit->isEnabled());
    EXPECT_FALSE(dialog.GroupHistory->isHidden());
    EXPECT_EQ(dialog.GroupHistory->title(), "History Information for Version 1.0");
    EXPECT_TRUE(dialog.GroupCategory->isHidden());
    EXPECT_TRUE(dialog.GroupContact->isHidden());

    // Both inputs are required.
    dialog.EditAuthor->clear();
    // Each click with a missing input shows one message and adds nothing: first for the author,
    // then for the changes.
    dialog.ButtonAddHistory->click();
    EXPECT_EQ(sink.Boxes(3).value(0),
              "Please enter the author information (could be just initials).");
    dialog.EditAuthor->setText("AB");
    dialog.ButtonAddHistory->click();
    EXPECT_EQ(sink.Boxes(3).value(1),
              "Please enter a short description of the changes in this version.");

    dialog.EditChanges->setPlainText("First line\nSecond line");
    // With both inputs given, the history goes in just before the closing rule line, at index 6,
    // which pushes the rule down to index 9.
    dialog.ButtonAddHistory->click();
    const QStringList lines = page.Lines();
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[6], "//   History: ");
    EXPECT_EQ(lines[7], "//   1.0   " + Today() + " AB: First line");
    // The text after "AB: " starts at column 26 ("//", three spaces, "1.0", three spaces, the
    // ten-character date, a space, "AB:" and a space), so "//" plus 24 spaces puts "Second line"
    // directly under "First line".
    EXPECT_EQ(lines[8], "//" + QString(24, ' ') + "Second line");
    EXPECT_EQ(lines[9], "//------");
    // The page was saved through the host, and the author typed is kept in the settings.
    EXPECT_TRUE(page.host.calls.contains("SaveFile"));
    EXPECT_EQ(gConfig->RepositoryAuthor, "AB");

    const QString report = dialog.EditInfo->toPlainText();
    for (const char *field : {"Version:", "Date:", "Author:", "Changes:"})
        EXPECT_TRUE(report.contains(field)) << field;
    // The report joins the change lines with a space.
    EXPECT_TRUE(report.contains("First line Second line"));
    EXPECT_FALSE(report.contains("Error"));
    EXPECT_TRUE(dialog.buttonSubmit->isEnabled());
    EXPECT_TRUE(dialog.GroupHistory->isHidden());
    EXPECT_FALSE(dialog.GroupContact->isHidden());
}

TEST_F(RepoDialogs, SubmitCheckErrors)
{
    ScriptedSink sink;
    Rec withdrawn = Entry(5, "OLD.bt", "2.0");
    // A "delete" record for OLD.bt 2.0 withdraws that version, leaving only 1.0 of that file.
    Rec kill;
    kill.kind = "delete";
    kill.id = 6;
    kill.filename = "OLD.bt";
    kill.version = "2.0";
    LoadUser({Entry(1, "PIC.bt", "1.0"), Entry(2, "PIC.bt", "1.2"), Entry(4, "OLD.bt", "1.0"),
              withdrawn, kill});
    // Each case gives the file, the kind passed to CheckFile, the header's version and Updates
    // Version, the expected error (empty for none) and the updates version expected in
    // submitFields. For PIC.bt the highest version is 1.2, so 1.2 is refused, while 1.3 passes and
    // sends 1.2 although the header says 0.9.
    const struct
    {
        const char *file;
        int kind;
        const char *version, *updates, *error, *sentUpdates;
    } cases[] = {
        {"PIC.bt", 0, "1.2", "", "Version number must be greater than '1.2'.", "1.2"},
        // The index's version replaces the header's.
        {"PIC.bt", 0, "1.3", "0.9", "", "1.2"},
        {"PIC.bt", 0, "1.a", "", "The version number '1.a' must contain only numbers or periods.",
         ""},
        {"PIC.bt", 1, "1.3", "", "File name 'PIC.bt' must have the extension '.1sc'.", ""},
        // A withdrawn record keeps the header's value but still sets the bar.
        {"OLD.bt", 0, "1.5", "1.0", "Version number must be greater than '2.0'.", "1.0"},
        {"OLD.bt", 0, "2.1", "1.0", "", "1.0"},
    };
    for (const auto &c : cases) {
        QStringList header{QString("//  File: ") + c.file,
                           "//  Authors: AB",
                           QString("//  Version: ") + c.version,
                           "//  Purpose: Reads.",
                           "//  Category: Images",
                           "//   History: ",
                           QString("//   ") + c.version + "  2024-01-01 AB: Change.",
                           "int a;"};
        // An Updates Version line, when given, is inserted at index 3, right after the Version
        // line.
        if (*c.updates)
            header.insert(3, QString("//  Updates Version: ") + c.updates);
        SubmitPage page(root.path(), c.file, header);
        TFormRepositorySubmit dialog;
        dialog.CheckFile(c.kind, page.Page());
        const QString report = dialog.EditInfo->toPlainText();
        if (*c.error)
            EXPECT_TRUE(report.contains(QString("(Error: ") + c.error + ")"))
                << c.file << " " << c.version << "\n"
                << report.toStdString();
        else
            EXPECT_FALSE(report.contains("Error")) << c.version << "\n" << report.toStdString();
        EXPECT_EQ(dialog.submitFields[SUBMIT_UPDATES_VERSION], c.sentUpdates) << c.version;
        // Submit is enabled exactly when no error is reported.
        EXPECT_EQ(dialog.buttonSubmit->isEnabled(), !*c.error) << c.version;
    }
}

TEST_F(RepoDialogs, SubmitAddsTheCategoryAndChecksTheAddress)
{
    ScriptedSink sink;
    // Entries in two categories give the combo its two choices.
    Rec other = Entry(1, "X.bt", "1.0", "Archives");
    LoadUser({other, Entry(2, "Y.bt", "1.0", "Images")});
    SubmitPage page(root.path(), "PIC.bt",
                    {"//  File: PIC.bt", "//  Authors: AB", "//  Version: 1.0",
                     "//  Purpose: Reads", "//     pictures.", "//",
                     "//   History: ", "//   1.0   2024-01-01 AB: First.", "int a;"});
    TFormRepositorySubmit dialog;
    dialog.CheckFile(0, page.Page());
    // The header has no Category line, so the category group is shown with the index's categories,
    // "Archives" first.
    EXPECT_FALSE(dialog.GroupCategory->isHidden());
    EXPECT_EQ(dialog.ComboCategory->count(), 2);
    EXPECT_EQ(dialog.ComboCategory->currentText(), "Archives");
    dialog.ComboCategory->setCurrentIndex(1);
    // The Category line lands at index 5, after the two-line Purpose and before the "//" line that
    // ends the header block.
    dialog.ButtonAddCategory->click();
    EXPECT_EQ(page.Lines().value(5), "//  Category: Images");
    EXPECT_TRUE(dialog.GroupCategory->isHidden());
    ASSERT_TRUE(dialog.buttonSubmit->isEnabled());

    // An address without "@" keeps the dialog open; one with it is stored.
    dialog.show();
    // Without "@" the address is refused with a message, the dialog stays open and unaccepted, and
    // focus returns to the address field.
    dialog.EditEmail->setText("me.example");
    dialog.buttonSubmit->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(sink.Boxes(3).value(0).startsWith("Please enter a valid e-mail address."));
    EXPECT_EQ(dialog.focusWidget(), dialog.EditEmail);
    // A bare "@" is enough to pass; the address is stored, and the chosen category goes into
    // submitFields.
    dialog.EditEmail->setText("@");
    dialog.buttonSubmit->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(gConfig->RepositoryEmail, "@");
    EXPECT_EQ(dialog.submitFields[SUBMIT_CATEGORY], "Images");
}

// ---- deletion

TEST_F(RepoDialogs, DeleteOffersTheVersionsLeft)
{
    ScriptedSink sink;
    Rec kill;
    kill.kind = "delete";
    kill.id = 9;
    kill.filename = "PIC.bt";
    kill.version = "1.1";
    // Entry 3, version 1.1, is withdrawn by the delete record, and OTHER.bt is another file, so
    // the choices are "All" and the remaining versions, newest first.
    LoadUser({Entry(1, "PIC.bt", "1.0"), Entry(2, "OTHER.bt", "1.0"), Entry(3, "PIC.bt", "1.1"),
              Entry(4, "PIC.bt", "1.2"), kill});
    TFormRepositoryDelete dialog;
    dialog.SetFile(0, "PIC.bt");
    QStringList items;
    for (int i = 0; i < dialog.ComboVersion->count(); ++i)
        items << dialog.ComboVersion->itemText(i);
    EXPECT_EQ(items, QStringList({"All", "1.2", "1.0"}));
    EXPECT_EQ(dialog.ComboVersion->currentText(), "All");
    EXPECT_EQ(dialog.LabelInfo->text(),
              "Use this form to request deletion of the file 'PIC.bt' from the repository:");

    // Each field in turn; the dialog stays open.
    dialog.show();
    // Each submit click stops at the first empty field and shows one message: an empty author,
    // then an empty reason, then an empty address.
    dialog.EditAuthor->clear();
    dialog.EditReason->clear();
    dialog.EditEmail->clear();
    dialog.buttonSubmit->click();
    // A single space counts as an author, since the next click complains about the reason instead.
    dialog.EditAuthor->setText(" ");
    dialog.buttonSubmit->click();
    dialog.EditReason->setPlainText("Broken");
    dialog.buttonSubmit->click();
    EXPECT_EQ(sink.Boxes(3), QStringList({"Please enter either your name or your initials.",
                                          "Please enter the reason for this deletion.",
                                          "Please enter a valid e-mail address. This address "
                                          "will not be published and will only be used to send "
                                          "you a message if there is a problem with your "
                                          "submission."}));
    EXPECT_TRUE(dialog.isVisible());
    // None of the clicks accepts the dialog.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

namespace {

class RepoDeleteServer : public RepoServerFixture
{
protected:
    // The deletion dialog kept in the global is deleted before the server fixture tears down.
    void TearDown() override
    {
        delete gFormRepositoryDelete;
        RepoServerFixture::TearDown();
    }
};

// Uses the same name lookup as elsewhere: the text after name=" up to the next quote, where 6 is
// the length of name=". A later part with the same name replaces an earlier one.
QMap<QString, QByteArray> Parts(const SeenRequest &request)
{
    QMap<QString, QByteArray> m;
    for (const FormPart &p : SplitMultipart(request)) {
        const int at = p.headers.indexOf("name=\"");
        m[QString::fromUtf8(p.headers.mid(at + 6, p.headers.indexOf('"', at + 6) - at - 6))] =
            p.body;
    }
    return m;
}

} // namespace

TEST_F(RepoDeleteServer, DeletionRequestReachesTheServer)
{
    ScriptedSink sink;
    LoadUser({Entry(1, "PIC.bt", "1.0"), Entry(2, "PIC.bt", "1.2")});
    server->SetRoute("/orvoeditor/repository/submit.php", {200, "<success>Received."});
    auto deletion = [] { return static_cast<QDialog *>(gFormRepositoryDelete); };
    // The deletion as the page and the browser ask for it.
    RRepositoryPageBridge bridge(repo.get());
    // Mirrors the two steps: RunDeletionDialog asks, and only an accepted dialog leads to
    // RequestDeletion and the upload.
    auto requestDeletion = [&](const QString &fileName) {
        if (!bridge.RunDeletionDialog(0, fileName))
            return false;
        bridge.RequestDeletion(0);
        return true;
    };

    WhenShown(deletion, [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Escape cancels before anything is sent, so the submit route gets no hit.
    EXPECT_FALSE(requestDeletion("PIC.bt"));
    EXPECT_EQ(server->Hits("/orvoeditor/repository/submit.php"), 0);

    WhenShown(deletion, [](QDialog *) {
        TFormRepositoryDelete *d = gFormRepositoryDelete;
        d->EditAuthor->setText("A&B");
        d->EditReason->setPlainText("Use <NEW.bt> & not this");
        d->EditEmail->setText("me@x");
        // Index 1 is "1.2", since the list holds "All" and then the versions newest first.
        d->ComboVersion->setCurrentIndex(1);
        // Enter in the author field submits.
        d->EditAuthor->setFocus();
        // Return in the author field submits the dialog, so the step needs no click.
        QTest::keyClick(d->EditAuthor, Qt::Key_Return);
    });
    ASSERT_TRUE(requestDeletion("PIC.bt"));
    ASSERT_FALSE(server->Requests().isEmpty());
    const QMap<QString, QByteArray> m = Parts(server->Requests().last());
    // The deletion goes out with Type 3, the file, the chosen version and today's date.
    EXPECT_EQ(m["Type"], "3");
    EXPECT_EQ(m["FileName"], "PIC.bt");
    EXPECT_EQ(m["Version"], "1.2");
    // The text fields are entity-escaped in the request, while the settings keep the author and
    // address as typed.
    EXPECT_EQ(m["Changes"], "Use &lt;NEW.bt&gt; &amp; not this");
    EXPECT_EQ(m["ChangeAuthor"], "A&amp;B");
    EXPECT_EQ(m["Date"], Today().toUtf8());
    EXPECT_EQ(gConfig->RepositoryAuthor, "A&B");
    EXPECT_EQ(gConfig->RepositoryEmail, "me@x");

    // The next request keeps the reason.
    QString reason;
    // The dialog opened for another file still shows the reason typed last time; rejecting it
    // sends nothing and returns false.
    WhenShown(deletion, [&reason](QDialog *d) {
        reason = gFormRepositoryDelete->EditReason->toPlainText();
        d->reject();
    });
    EXPECT_FALSE(requestDeletion("OTHER.bt"));
    EXPECT_EQ(reason, "Use <NEW.bt> & not this");
}
