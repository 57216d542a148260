// Text encodings of binary data in and out of the main window: importing a
// hex, record or text file into a new page, and the Import Hex and Export
// Hex commands of the File menu.
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RFileFilters.h"
#include "base/files/RPathUtils.h"
#include "base/text/RFormat.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigFolders.h"
#include "document/RFile.h"
#include "io/RExport.h"
#include "io/RImport.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/TFormEdit.h"

#include <QFile>
#include <QStringList>

namespace {

// The name with a number appended when an open document already has it.
QString UniqueImportName(const QString &name)
{
    auto taken = [](const QString &candidate) {
        bool found = false;
        RFile::ForEachFile([&](RFile *file) {
            if (file->Kind() == RFile::KindDocument && file->Name() == candidate)
                found = true;
        });
        return found;
    };
    if (!taken(name))
        return name;
    for (int n = 1;; ++n)
        if (!taken(name + QString::number(n)))
            return name + QString::number(n);
}

QString AddressText(Rint64 address)
{
    return address > 9 ? FormatString("%lld [%llXh]", (long long)address,
                                      (unsigned long long)address)
                       : QString::number(address);
}

// The masks between the parentheses of a filter entry.
QStringList FilterMasks(const QString &filterText)
{
    const int open = filterText.lastIndexOf(QLatin1Char('('));
    const int close = filterText.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return {};
    return filterText.mid(open + 1, close - open - 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// What a positive import result says about a line of the file.
QString ImportLineProblem(int result, const QString &shortName)
{
    if (result <= 10000000)
        return QStringLiteral("Invalid text bytes detected on line %1 of file '%2'.")
            .arg(result)
            .arg(shortName);
    if (result <= 20000000)
        return QStringLiteral("Invalid checksum detected on line %1 of file '%2'.")
            .arg(result - 10000000)
            .arg(shortName);
    return QStringLiteral("Line length was not divisible by 4 on line %1 of file "
                          "'%2'. File may be imported incorrectly.")
        .arg(result - 20000000)
        .arg(shortName);
}

const char *const kExportErrors[] = {
    "File could not be opened for writing.",
    "Could not export. File format does not support output or addresses this large.",
    "Error writing to file. Disk may be full.",
    "When exporting shorts, the bytes per row must be even.",
    "Bytes per row must be a multiple of 3.",
    "Cannot export more than 63 bytes per row for uuencoded data.",
};

} // namespace

int TFormOrvoEd::ImportHexFile(const QString &fileName, int format, bool report,
                               TFormEdit **pageOut)
{
    RFile *doc = NewFileObject(RFile::KindDocument, 0);
    if (pageOut)
        *pageOut = nullptr;
    if (!doc)
        return -1;
    // The imported data goes into a new untitled document named after the file.
    const QString name = UniqueImportName(RemoveFileExt(fileName));
    if (doc->New(name, false) == -1) {
        delete doc;
        return -1;
    }
    RImport importer(RImportOptions::FromSettings());
    const int result = importer.ImportFile(format, fileName, doc);
    if (result < 0) {
        if (report) {
            if (result == -3)
                ::ShowStatusWarning(QStringLiteral("Unknown data format for file '") + fileName +
                                  QStringLiteral("'."));
            else if (result == -2)
                ::ShowStatusWarning(QStringLiteral("File '") + fileName +
                                  QStringLiteral("' did not contain any data to import."));
            else if (result == -1)
                ReportError(QStringLiteral("File '") + fileName +
                            QStringLiteral("' could not be opened."));
        }
        delete doc;
        return result;
    }
    // A line of a record format that is no record leaves its bytes unknown:
    // the line is named and no page opens. A wrong checksum still carries
    // its data, which opens with the warning below.
    const bool records = format == IMPORT_INTEL || format == IMPORT_MOTOROLA;
    if (records && result > 0 && result <= 10000000) {
        if (report)
            ReportError(ImportLineProblem(result, ExtractFileName(fileName)));
        delete doc;
        return result;
    }
    // Modified, since nothing of it is on disk yet.
    doc->SetModified(true);
    TFormEdit *page = CreateFileEditor(doc, true, 0, true, -1, -1, false);
    // The status bar says what came in and from where it starts.
    const QString shortName = ExtractFileName(fileName);
    const Rint64 start = doc->GetStartAddress();
    if (result == 0) {
        const QString word = format == IMPORT_INTEL      ? QStringLiteral("Imported Intel Hex")
                             : format == IMPORT_MOTOROLA ? QStringLiteral("Imported Motorola")
                                                         : QStringLiteral("Imported");
        QString text = RFile::FormatSizeText(&word, doc->Size(), 0);
        if (start > 0)
            text += QStringLiteral(" (Starting address: ") + AddressText(start) +
                    QLatin1Char(')');
        ::ShowStatusMessage(text);
    } else {
        ::ShowStatusWarning(ImportLineProblem(result, shortName));
    }
    if (!page)
        page = gCurrentEditor;
    if (page && start > 0)
        page->SetStartingAddress(start, true);
    if (pageOut)
        *pageOut = page;
    return result;
}

int TFormOrvoEd::DetectImportType(const QString &path)
{
    const QString name = ExtractFileName(path);
    for (int type = IMPORT_SOURCECODE; type <= IMPORT_UUENCODE; ++type)
        for (const QString &mask : FilterMasks(RImport::FilterText(type)))
            if (WildcardMatch(mask, name, true))
                return type;
    // Unreadable or blank files go to the hex text import, whose messages
    // then say what is wrong with them.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly) || probe.read(4096).trimmed().isEmpty())
        return IMPORT_HEXTEXT;
    probe.close();
    RImport importer;
    return importer.DetectFormat(path);
}

QString TFormOrvoEd::GetImportFilters()
{
    QStringList filters{RImport::AllTypesFilterText()};
    for (int type = IMPORT_HEXTEXT; type <= IMPORT_UUENCODE; ++type)
        filters << RImport::FilterText(type);
    filters << QStringLiteral("All Files (*)");
    return filters.join(QStringLiteral(";;"));
}

QString TFormOrvoEd::GetExportFilters()
{
    QStringList filters;
    for (int type = EXPORT_HEXTEXT; type <= EXPORT_UUENCODE; ++type)
        filters << RExport::FilterText(type);
    return filters.join(QStringLiteral(";;"));
}

void TFormOrvoEd::on_ActionFileImportHex_triggered(bool)
{
    if (!gConfig)
        return;
    // The filter chosen last time comes first.
    const QString allFilters = GetImportFilters();
    const QStringList filters = allFilters.split(QStringLiteral(";;"));
    const int last = gConfig->ImportHexFilter;
    QString selected = last == 0                ? filters.first()
                       : last >= 1 && last <= 8 ? filters.at(last)
                                                : filters.last();
    RememberFocusWidget();
    const QString folder = gCurrentFile ? ExtractFilePath(gCurrentFile->Name(), true) : QString();
    const QStringList files = RFileDialog::GetOpenFileNames(
        gMainFrame ? static_cast<QWidget *>(gMainFrame) : this, QStringLiteral("Import File"),
        gConfig->GetInitialDirectory(R_DIALOG_IMPORT_FILE, folder), allFilters, &selected);
    if (files.isEmpty()) {
        FocusCurrentFile(true);
        return;
    }
    // Each file in the format chosen, or detected when none is.
    const int chosen = int(filters.indexOf(selected));
    const int n = chosen >= 0 && chosen <= 8 ? chosen : 10;
    for (const QString &file : files) {
        gConfig->ImportHexFilter = n;
        gConfig->RememberDirectory(R_DIALOG_IMPORT_FILE, ExtractFilePath(file, true));
        const int type = n >= 1 && n <= 8 ? n - 1 : DetectImportType(file);
        ImportHexFile(file, type, true, nullptr);
    }
}

void TFormOrvoEd::on_ActionFileExportHex_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFile *doc = gCurrentFile;
    if (!page || !doc || !gConfig)
        return;
    const int lastType = qBound(0, int(gConfig->ExportLastType), int(EXPORT_UUENCODE));
    const QString folder = gConfig->GetInitialDirectory(
        R_DIALOG_EXPORT_FILE, doc->IsUntitled() ? QString() : ExtractFilePath(doc->Name(), true));
    const QString extension = GetFilterExtension(GetExportFilters(), lastType);
    const QString defaultName =
        folder + ChangeFileExt(ExtractFileName(doc->GetDisplayName()), extension);
    RememberFocusWidget();
    RExportAnswers answers;
    answers.type = lastType;
    answers.fileName = defaultName;
    answers.rangeSize = doc->Size();
    // The dialog, or the seam that plays it.
    const bool accepted = ExportDialogHook ? ExportDialogHook(lastType, defaultName, answers)
                                           : RunExportDialog(lastType, defaultName, answers);
    if (!accepted) {
        FocusCurrentFile(true);
        return;
    }
    const QString output = answers.fileName;
    gConfig->ExportLastType = answers.type;
    gConfig->RememberDirectory(R_DIALOG_EXPORT_FILE, ExtractFilePath(output, true));
    // The exporter writes beside the target and renames only on success,
    // so a failed export leaves an existing file of that name untouched.
    RExport exporter;
    const int result = exporter.ExportFile(
        answers.type, output, doc, page, answers.startAddress, answers.rangeStart,
        answers.rangeSize, answers.bytesPerRow, answers.wordAddresses ? 1 : 0,
        gConfig->HexTextSpaces, gConfig->HexTextLinefeeds, gConfig->LowercaseHex, 1);
    if (result < 0) {
        if (result >= -6)
            ReportError(QString::fromLatin1(kExportErrors[-result - 1]));
    } else {
        ::ShowStatusMessage(QStringLiteral("Exported file '") + output + QStringLiteral("'."));
    }
    FocusCurrentFile(true);
}
