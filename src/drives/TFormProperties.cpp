/*
 * Builds four Properties dialogs, for a file, a logical drive, a physical drive and a process, on
 * one base class that supplies the framed panel, the OK, optional Cancel and Help buttons, and
 * helpers that fill a grid with captions, values and divider lines. Each subclass constructor lays
 * out its grid, names every child and ends with connectSlotsByName, so the on_ slots bind to
 * children by object name. FillProperties then reads the given document and writes text into the
 * value labels. Only the file dialog writes anything back: its OnOk applies the permission check
 * boxes with chmod before accepting. The logical drive dialog also paints a pie of used space from
 * FractionUsed, which FillVolume sets.
 */
#include "drives/TFormProperties.h"

#include "document/RProcess.h"

#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <memory>

namespace {

// Every value label starts with this text; the Fill methods clear or overwrite it, so it stays
// visible only where a Fill method returns before reaching a label, such as the process dialog
// given a document with no process.
const QString kPlaceholder = QStringLiteral("(value)");
// Rows are user, group, others and columns are read, write, execute, the same indices as
// CheckPermission[r][c], so FillProperties and ApplyPermissions convert between boxes and mode
// bits with one shared table.
const mode_t kPermissionBits[3][3] = {
    {S_IRUSR, S_IWUSR, S_IXUSR}, {S_IRGRP, S_IWGRP, S_IXGRP}, {S_IROTH, S_IWOTH, S_IXOTH}};

QString PropertiesFileName(const QString &name)
{
    // Text after the last slash, or the whole name when there is none: "/a/b.txt" gives "b.txt".
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? name : name.mid(slash + 1);
}

QString PropertiesFilePath(const QString &name)
{
    // Text up to and including the last slash, or empty when there is none: "/a/b.txt" gives
    // "/a/".
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash + 1);
}

QString PropertiesNumber(Rint64 n)
{
    return FormatWithThousands(n);
}

// A number above 0, else nothing.
QString PropertiesPositive(Rint64 n)
{
    // Used for the physical drive values, so a zero or negative count shows as an empty field
    // rather than as 0.
    return n > 0 ? FormatWithThousands(n) : QString();
}

// A value label, its spacer and a right-aligned short size in one cell.
QHBoxLayout *PropertiesSizeCell(QLabel *value, QLabel *shortSize)
{
    auto *row = new QHBoxLayout;
    // No margins, so a size cell lines up with the plain value labels in the same grid column.
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(value);
    row->addStretch(1);
    shortSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(shortSize);
    return row;
}

} // namespace

// Outside any namespace: the resource's initialiser is a global name.
static void InitPropertiesResources()
{
    // Called from the logical drive dialog's constructor before its swatch pixmaps are loaded from
    // their ":/Icons" paths.
    Q_INIT_RESOURCE(drives_icons);
}

// ---- common frame

RPropertiesDialog::RPropertiesDialog(QWidget *parent, Qt::WindowFlags flags,
                                     const QString &objectName, const QString &title,
                                     QSize size, bool withCancel)
    : QDialog(parent, flags)
{
    setObjectName(objectName);
    setWindowTitle(title);
    resize(size);
    ActionHelp = AddHelpAction(this, QStringLiteral("Help"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);
    Frame = new RFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Raised);
    // Stretch factor 1 gives the frame all spare height, keeping the button box at its natural
    // height below it.
    outer->addWidget(Frame, 1);

    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    // The name ButtonBox is what on_ButtonBox_clicked binds to when a subclass calls
    // connectSlotsByName.
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    outer->addWidget(ButtonBox);
    // Only OnOk accepts.
    ButtonOk = SetDialogButtons(this, ButtonBox, QStringLiteral("&OK"),
                                withCancel ? QStringLiteral("&Cancel") : QString(),
                                QStringLiteral("&Help"));
    ClearWindowIcon(this);
    CenterOnParent(this);
}

void RPropertiesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base show, and on every show, so focus lands on OK each time the dialog
    // opens.
    ButtonOk->setFocus(Qt::OtherFocusReason);
}

void RPropertiesDialog::OnOk()
{
    accept();
}

void RPropertiesDialog::on_ButtonBox_clicked(QAbstractButton *button)
{
    // Accept goes through the virtual OnOk, so the file dialog can apply its permissions before
    // closing; reject and help are handled here directly, and other roles are ignored.
    switch (ButtonBox->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        OnOk();
        break;
    case QDialogButtonBox::RejectRole:
        reject();
        break;
    case QDialogButtonBox::HelpRole:
        on_ActionHelp_triggered();
        break;
    default:
        break;
    }
}

void RPropertiesDialog::on_ActionHelp_triggered()
{
    ShowWidgetHelpTopic("Properties");
}

QLabel *RPropertiesDialog::AddCaption(QGridLayout *grid, int row, int column, const char *name,
                                      const QString &text, int minWidth)
{
    // Parented to Frame rather than the dialog, since the grid is Frame's layout.
    auto *label = new QLabel(text, Frame);
    label->setObjectName(QLatin1String(name));
    // The caption's own width wins over the form's minimum when it is wider.
    label->setMinimumWidth(qMax(minWidth, label->sizeHint().width()));
    grid->addWidget(label, row, column);
    return label;
}

QLabel *RPropertiesDialog::AddValue(QGridLayout *grid, int row, int column, const char *name)
{
    // With a null grid the label is only created and named; the caller places it, as the size
    // cells do when pairing a value with its short form.
    auto *label = new QLabel(kPlaceholder, Frame);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (grid)
        grid->addWidget(label, row, column);
    return label;
}

QGridLayout *RPropertiesDialog::MakeGrid()
{
    // Constructing with Frame installs the grid as Frame's layout; a widget takes one layout, so
    // each dialog calls this once.
    auto *grid = new QGridLayout(Frame);
    grid->setContentsMargins(9, 9, 9, 9);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    return grid;
}

void RPropertiesDialog::AddLine(QGridLayout *grid, int row, const char *name, int columns)
{
    auto *line = new QFrame(Frame);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Spans from column 0 across the given count, so the two-column forms pass 2 and the
    // four-column drive form passes 4.
    grid->addWidget(line, row, 0, 1, columns);
}

// ---- file

TFormPropertiesFile::TFormPropertiesFile(QWidget *parent, Qt::WindowFlags flags)
    : RPropertiesDialog(parent, flags, QStringLiteral("FormPropertiesFile"),
                        QStringLiteral("File Properties"), QSize(374, 372), true)
{
    // Rows: 0 name, 1 line, 2 location, 3 size, 4 line, 5 to 7 times, 8 line, 9 the attribute
    // stack; row 10 takes the spare height so the rows stay at the top.
    QGridLayout *grid = MakeGrid();
    const int w = 75;
    AddCaption(grid, 0, 0, "LabelFile", QStringLiteral("File:"), w);
    EditFile = AddValue(grid, 0, 1, "EditFile");
    AddLine(grid, 1, "Line1", 2);
    QLabel *location = AddCaption(grid, 2, 0, "LabelLocation", QStringLiteral("Location:"), w);
    // The location wraps onto several lines, so its caption is pinned to the top of its cell
    // instead of centred beside a tall value.
    location->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->setAlignment(location, Qt::AlignTop);
    EditLocation = AddValue(grid, 2, 1, "EditLocation");
    EditLocation->setWordWrap(true);
    AddCaption(grid, 3, 0, "LabelSize", QStringLiteral("Size:"), w);
    EditSize = AddValue(nullptr, 0, 0, "EditSize");
    EditSizeShort = AddValue(nullptr, 0, 0, "EditSizeShort");
    grid->addLayout(PropertiesSizeCell(EditSize, EditSizeShort), 3, 1);
    AddLine(grid, 4, "Line2", 2);
    AddCaption(grid, 5, 0, "LabelCreated", QStringLiteral("Created:"), w);
    EditCreated = AddValue(grid, 5, 1, "EditCreated");
    AddCaption(grid, 6, 0, "LabelModified", QStringLiteral("Modified:"), w);
    EditModified = AddValue(grid, 6, 1, "EditModified");
    AddCaption(grid, 7, 0, "LabelAccessed", QStringLiteral("Accessed:"), w);
    EditAccessed = AddValue(grid, 7, 1, "EditAccessed");
    AddLine(grid, 8, "Line3", 2);

    StackAttributes = new QStackedWidget(Frame);
    StackAttributes->setObjectName(QStringLiteral("StackAttributes"));
    grid->addWidget(StackAttributes, 9, 0, 1, 2);
    grid->setRowStretch(10, 1);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *pageGrid = new QGridLayout(page);
    pageGrid->setContentsMargins(0, 0, 0, 0);
    auto *attributes = new QLabel(QStringLiteral("Attributes:"), page);
    attributes->setObjectName(QStringLiteral("LabelAttributes"));
    attributes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    attributes->setMinimumWidth(w);
    pageGrid->addWidget(attributes, 0, 0, 2, 1);
    // Pointers to the members let one loop create and store all four boxes; i / 2 and 1 + i % 2
    // lay them out as a 2 by 2 block, so i = 3 lands at row 1, column 2.
    QCheckBox **boxes[4] = {&CheckReadOnly, &CheckHidden, &CheckArchive, &CheckSystem};
    const char *names[4] = {"CheckReadOnly", "CheckHidden", "CheckArchive", "CheckSystem"};
    const char *texts[4] = {"Read Only", "Hidden", "Archive", "System"};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = new QCheckBox(QLatin1String(texts[i]), page);
        (*boxes[i])->setObjectName(QLatin1String(names[i]));
        (*boxes[i])->setEnabled(false);
        pageGrid->addWidget(*boxes[i], i / 2, 1 + i % 2);
    }
    StackAttributes->addWidget(page);

    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page_2"));
    auto *permissions = new QGridLayout(page2);
    permissions->setContentsMargins(0, 0, 0, 0);
    permissions->setHorizontalSpacing(1);
    permissions->setVerticalSpacing(2);
    const char *rowNames[3] = {"LabelUser", "LabelGroup", "LabelOthers"};
    const char *rowTexts[3] = {"Users:", "Group:", "Others:"};
    const char *who[3] = {"User", "Group", "Others"};
    const char *what[3] = {"Read", "Write", "Execute"};
    // Each box is named Check plus who plus what, such as CheckUserRead, and stored at
    // CheckPermission[r][c], matching kPermissionBits[r][c].
    for (int r = 0; r < 3; ++r) {
        auto *label = new QLabel(QLatin1String(rowTexts[r]), page2);
        label->setObjectName(QLatin1String(rowNames[r]));
        label->setMinimumWidth(w);
        permissions->addWidget(label, r, 0);
        for (int c = 0; c < 3; ++c) {
            auto *box = new QCheckBox(QLatin1String(what[c]), page2);
            box->setObjectName(QStringLiteral("Check") + QLatin1String(who[r]) +
                               QLatin1String(what[c]));
            permissions->addWidget(box, r, 1 + c);
            CheckPermission[r][c] = box;
        }
    }
    // Column 4 takes the spare width so the three check box columns stay packed to the left.
    permissions->setColumnStretch(4, 1);
    StackAttributes->addWidget(page2);
    // Page 1, the permissions grid, is the page shown; FillProperties and ApplyPermissions set it
    // again.
    StackAttributes->setCurrentIndex(1);
    // Runs after every child has its object name, so auto-connection finds ButtonBox and the
    // inherited slots.
    QMetaObject::connectSlotsByName(this);
}

void TFormPropertiesFile::FillProperties(RFile *document)
{
    // The name and untitled flag are kept so ApplyPermissions works from them later without
    // reading the document again.
    m_document = document;
    m_name = document ? document->Name() : QString();
    m_untitled = document && document->IsUntitled();
    // Clearing first means a reused dialog shows no values left over from an earlier document, and
    // a null document ends with empty labels and unchecked attribute boxes.
    for (QLabel *l : {EditFile, EditLocation, EditSize, EditSizeShort, EditCreated, EditModified,
                      EditAccessed})
        l->clear();
    for (QCheckBox *b : {CheckReadOnly, CheckHidden, CheckArchive, CheckSystem}) {
        b->setChecked(false);
        b->setEnabled(false);
    }
    if (document) {
        EditFile->setText(PropertiesFileName(m_name));
        // An untitled document gets only its name; location, size, times and permissions are not
        // filled.
        if (!m_untitled) {
            EditLocation->setText(PropertiesFilePath(m_name));
            const Rint64 size = document->Size();
            // The size shows in decimal and in hex: 1234 bytes gives the hex part "[4D2h] bytes".
            EditSize->setText(PropertiesNumber(size) + QLatin1Char(' ') +
                              QString::asprintf("[%llXh] bytes", (unsigned long long)size));
            EditSizeShort->setText(FormatSize(size, true));
            // Times are read only for an open document; otherwise those three fields stay cleared.
            if (document->IsOpen()) {
                const QString full = QStringLiteral("dddd, MMMM d, yyyy h:mm:ss AP");
                EditCreated->setText(document->GetCreatedTimeText(full));
                EditModified->setText(document->GetModifiedTimeText(full));
                EditAccessed->setText(
                    document->GetAccessedTimeText(QStringLiteral("dddd, MMMM d, yyyy")));
            }
            StackAttributes->setCurrentIndex(1);
            struct stat st;
            // Permissions come from the file on disk by its name, not from the document; if stat
            // fails the boxes are left unchanged.
            if (stat(m_name.toUtf8().constData(), &st) == 0) {
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        CheckPermission[r][c]->setChecked((st.st_mode & kPermissionBits[r][c]) != 0);
            }
        }
    }
    // Resizes the dialog to the filled text, such as a long wrapped location.
    adjustSize();
}

void TFormPropertiesFile::ApplyPermissions()
{
    // An untitled document has no file: a file of that name in the current
    // folder is someone else's.
    StackAttributes->setCurrentIndex(1);
    struct stat st;
    const QByteArray path = m_name.toUtf8();
    // chmod needs every guard to pass: a document, not untitled, a non-empty name and a successful
    // stat; otherwise the dialog just accepts.
    if (m_document && !m_untitled && !m_name.isEmpty() && stat(path.constData(), &st) == 0) {
        // Built only from the nine boxes: user read and write plus group read gives 0640. When
        // that equals the file's low nine bits, chmod is skipped, so set-id and sticky bits
        // survive an unchanged OK.
        mode_t mode = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (CheckPermission[r][c]->isChecked())
                    mode |= kPermissionBits[r][c];
        // A change drops the set-id and sticky bits: the dialog shows no box
        // for them, so it never hands on a privilege the user cannot see.
        if ((st.st_mode & 0777) != mode && chmod(path.constData(), mode) != 0) {
            // A failed chmod is reported, and the dialog still closes below.
            ShowError(QStringLiteral("Could not change the file attributes for file '") + m_name +
                      QStringLiteral("'. The may not have permission to modify this file or the "
                                     "file may be on a non-writable media such as a CD."));
        }
    }
    // Accepts in every case, including after a failed chmod.
    accept();
}

void TFormPropertiesFile::OnOk()
{
    // Overrides the base OnOk so OK applies the boxes first; Cancel goes through reject and
    // changes nothing.
    ApplyPermissions();
}

// ---- logical drive

TFormPropertiesLogical::TFormPropertiesLogical(QWidget *parent, Qt::WindowFlags flags)
    : RPropertiesDialog(parent, flags, QStringLiteral("FormPropertiesLogical"),
                        QStringLiteral("Drive Properties"), QSize(370, 412), false)
{
    // The resource must be loaded before the swatch pixmaps below are read.
    InitPropertiesResources();
    QGridLayout *grid = MakeGrid();
    // Four columns: captions in 0 and 2, values in 1 and 3.
    const int w = 110;
    AddCaption(grid, 0, 0, "LabelLogicalDrive", QStringLiteral("Logical Drive:"), w);
    EditLogicalDrive = AddValue(grid, 0, 1, "EditLogicalDrive");
    grid->addWidget(EditLogicalDrive, 0, 1, 1, 3);
    AddLine(grid, 1, "LineLogical1", 4);
    AddCaption(grid, 2, 0, "LabelFileSystem", QStringLiteral("File System:"), w);
    EditFileSystem = AddValue(grid, 2, 1, "EditFileSystem");
    AddCaption(grid, 3, 0, "LabelSerialNumber", QStringLiteral("Serial Number:"), w);
    EditSerialNumber = AddValue(grid, 3, 1, "EditSerialNumber");
    AddLine(grid, 4, "LineLogical2", 4);
    AddCaption(grid, 5, 0, "LabelBytesPerSectorLogical", QStringLiteral("Bytes Per Sector:"), w);
    EditBytesPerSectorLogical = AddValue(grid, 5, 1, "EditBytesPerSectorLogical");
    QLabel *cluster =
        AddCaption(grid, 5, 2, "LabelBytesPerCluster", QStringLiteral("Bytes Per Cluster:"), w);
    cluster->setTextFormat(Qt::PlainText);
    EditBytesPerCluster = AddValue(grid, 5, 3, "EditBytesPerCluster");
    AddCaption(grid, 6, 0, "LabelFreeSectors", QStringLiteral("Free Sectors:"), w);
    EditFreeSectors = AddValue(grid, 6, 1, "EditFreeSectors");
    AddCaption(grid, 6, 2, "LabelFreeClusters", QStringLiteral("Free Clusters:"), w);
    EditFreeClusters = AddValue(grid, 6, 3, "EditFreeClusters");
    AddCaption(grid, 7, 0, "LabelTotalSectors", QStringLiteral("Total Sectors:"), w);
    EditTotalSectors = AddValue(grid, 7, 1, "EditTotalSectors");
    AddCaption(grid, 7, 2, "LabelTotalClusters", QStringLiteral("Total Clusters:"), w);
    EditTotalClusters = AddValue(grid, 7, 3, "EditTotalClusters");
    AddLine(grid, 8, "LineLogical3", 4);

    // One entry per size row with the member pointers each label is stored through; the total row
    // has no swatch name or picture.
    struct SizeRow
    {
        const char *caption, *captionText, *value, *shortValue, *swatch, *picture;
        QLabel **valueLabel, **shortLabel;
    } rows[3] = {
        {"LabelUsedSpace", "Used Bytes:", "EditUsedSpace", "EditUsedSpaceShort", "ColorUsedBytes",
         ":/Icons/resources/DriveUsed.png", &EditUsedSpace, &EditUsedSpaceShort},
        {"LabelFreeBytes", "Free Bytes:", "EditFreeBytes", "EditFreeBytesShort", "ColorFreeBytes",
         ":/Icons/resources/DriveUnused.png", &EditFreeBytes, &EditFreeBytesShort},
        {"LabelTotalBytes", "Total Bytes:", "EditTotalBytes", "EditTotalBytesShort", nullptr,
         nullptr, &EditTotalBytes, &EditTotalBytesShort},
    };
    // Each size row puts value, stretch, short size and a 13 by 13 swatch in columns 1 to 3; the
    // total row still gets an empty swatch label so its short size lines up with the two rows
    // above.
    for (int i = 0; i < 3; ++i) {
        AddCaption(grid, 9 + i, 0, rows[i].caption, QLatin1String(rows[i].captionText), w);
        *rows[i].valueLabel = AddValue(nullptr, 0, 0, rows[i].value);
        *rows[i].shortLabel = AddValue(nullptr, 0, 0, rows[i].shortValue);
        QHBoxLayout *cell = PropertiesSizeCell(*rows[i].valueLabel, *rows[i].shortLabel);
        auto *swatch = new QLabel(Frame);
        swatch->setFixedSize(13, 13);
        if (rows[i].swatch) {
            swatch->setObjectName(QLatin1String(rows[i].swatch));
            swatch->setPixmap(QPixmap(QLatin1String(rows[i].picture)));
        }
        cell->addWidget(swatch);
        grid->addLayout(cell, 9 + i, 1, 1, 3);
    }

    // The chart is centred by a stretch on each side in row 12, spanning all four columns; row 13
    // takes the spare height.
    auto *chart = new QHBoxLayout;
    chart->addStretch(1);
    PaintBoxLogical = new RPaintBox(Frame);
    PaintBoxLogical->setObjectName(QStringLiteral("PaintBoxLogical"));
    // 153 by 88 holds the 150 by 80 ellipse drawn twice, once 6 pixels lower as a rim, so the
    // painting reaches down to 86.
    PaintBoxLogical->setFixedSize(153, 88);
    chart->addWidget(PaintBoxLogical);
    EditPercentFull = new QLabel(QStringLiteral("% Full"), Frame);
    EditPercentFull->setObjectName(QStringLiteral("EditPercentFull"));
    chart->addWidget(EditPercentFull);
    chart->addStretch(1);
    grid->addLayout(chart, 12, 0, 1, 4);
    grid->setRowStretch(13, 1);
    // Only the value columns share extra width; caption columns keep their minimum width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    QMetaObject::connectSlotsByName(this);
}

void TFormPropertiesLogical::FillProperties(RFile *document)
{
    m_document = document;
    m_name = document ? document->Name() : QString();
    // A null document stores an empty name and leaves every field as it was.
    if (!document)
        return;
    // Only a drive document supplies a mount point; any other gets an empty one, which FillVolume
    // treats as a volume it cannot read.
    const auto *drive = dynamic_cast<const RFileDrive *>(document);
    FillVolume(m_name, drive ? drive->DrivePart() : QString());
}

void TFormPropertiesLogical::FillVolume(const QString &name, const QString &mountPoint)
{
    // The shown name is this argument, not the mount point, so callers may pass any label for the
    // volume.
    m_name = name;
    // A volume gone since it was opened shows its name and empty fields.
    std::unique_ptr<LogicalDriveInfo> info(mountPoint.isEmpty() ? nullptr
                                                                : FindLogicalDrive(mountPoint));
    EditLogicalDrive->setText(name);
    const Rint64 total = info ? info->totalBytes : 0;
    const Rint64 free = info ? info->freeBytes : 0;
    // With total 1000 and free 250, used is 750, FractionUsed 0.75 and the label reads "75% Full".
    const Rint64 used = total - free;
    // The volume records of this platform carry no serial.
    EditSerialNumber->clear();
    if (info) {
        // The file system field holds UTF-16 text.
        EditFileSystem->setText(QString::fromUtf16(info->fileSystem));
        EditBytesPerSectorLogical->setText(PropertiesNumber(info->sectorSize));
        EditFreeSectors->setText(PropertiesNumber(info->freeSectors));
        EditTotalSectors->setText(PropertiesNumber(info->totalSectors));
        EditBytesPerCluster->setText(PropertiesNumber(info->blockSize));
        EditFreeClusters->setText(PropertiesNumber(info->freeBlocks));
        EditTotalClusters->setText(PropertiesNumber(info->totalBlocks));
        EditUsedSpace->setText(PropertiesNumber(used));
        EditUsedSpaceShort->setText(FormatSize(used, true));
        EditFreeBytes->setText(PropertiesNumber(free));
        EditFreeBytesShort->setText(FormatSize(free, true));
        EditTotalBytes->setText(PropertiesNumber(total));
        EditTotalBytesShort->setText(FormatSize(total, true));
    } else {
        for (QLabel *l : {EditFileSystem, EditBytesPerSectorLogical, EditFreeSectors,
                          EditTotalSectors, EditBytesPerCluster, EditFreeClusters,
                          EditTotalClusters, EditUsedSpace, EditUsedSpaceShort, EditFreeBytes,
                          EditFreeBytesShort, EditTotalBytes, EditTotalBytesShort})
            l->clear();
    }
    // An empty or unreadable volume counts as 0 % used.
    FractionUsed = total > 0 ? float(double(used) / double(total)) : 0.0f;
    // int() truncates, so 0.999 used shows as 99% Full, and 100 shows only when used equals total.
    EditPercentFull->setText(QString::number(int(FractionUsed * 100.0f)) +
                             QStringLiteral("% Full"));
    // Repaints the pie from the new FractionUsed.
    PaintBoxLogical->update();
}

void TFormPropertiesLogical::on_PaintBoxLogical_paint(QWidget *, QPainter *painter)
{
    // A darker ellipse is drawn 6 pixels lower first and the lighter top ellipse over it, so the
    // lower rim shows as the disc's side.
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter->setBrush(QColor(5, 5, 180));
    painter->drawEllipse(QRect(0, 6, 150, 80));
    painter->setBrush(QColor(5, 5, 224));
    painter->drawEllipse(QRect(0, 0, 150, 80));
    // At or below 0.5 % a pie would span under 29 sixteenths of a degree, so only a radius from
    // the centre to the left edge is drawn.
    if (FractionUsed <= 0.005f) {
        painter->drawLine(75, 40, 0, 40);
    } else {
        painter->save();
        painter->setBrush(QColor(254, 248, 0));
        painter->setPen(Qt::NoPen);
        // Angles are in sixteenths of a degree: 2880 starts at 9 o'clock and a negative span runs
        // clockwise, so FractionUsed 0.25 gives -1440, a quarter turn up to 12 o'clock.
        painter->drawPie(QRect(0, 0, 150, 80), 2880, -int(FractionUsed * 5760.0f));
        painter->restore();
    }
    // The top outline is drawn last with no fill so it sits over the pie's edge.
    painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QRect(0, 0, 150, 80));
}

// ---- physical drive

TFormPropertiesPhysical::TFormPropertiesPhysical(QWidget *parent, Qt::WindowFlags flags)
    : RPropertiesDialog(parent, flags, QStringLiteral("FormPropertiesPhysical"),
                        QStringLiteral("Physical Drive Properties"), QSize(313, 304), false)
{
    QGridLayout *grid = MakeGrid();
    const int w = 112;
    // row++ after each value moves to the next row, so each caption shares its value's row and
    // each line takes a row of its own.
    int row = 0;
    AddCaption(grid, row, 0, "LabelPhysicalDrive", QStringLiteral("Physical Drive:"), w);
    EditPhysicalDrive = AddValue(grid, row++, 1, "EditPhysicalDrive");
    AddLine(grid, row++, "LinePhysical1", 2);
    AddCaption(grid, row, 0, "LabelBytesPerSectorPhysical", QStringLiteral("Bytes Per Sector:"), w);
    EditBytesPerSectorPhysical = AddValue(grid, row++, 1, "EditBytesPerSectorPhysical");
    AddCaption(grid, row, 0, "LabelTotalSectorsPhysical", QStringLiteral("Total Sectors:"), w);
    EditTotalSectorsPhysical = AddValue(grid, row++, 1, "EditTotalSectorsPhysical");
    AddLine(grid, row++, "LinePhysical2", 2);
    AddCaption(grid, row, 0, "LabelSectorsPerTrack", QStringLiteral("Sectors Per Track:"), w);
    EditSectorsPerTrack = AddValue(grid, row++, 1, "EditSectorsPerTrack");
    AddCaption(grid, row, 0, "LabelTotalTracks", QStringLiteral("Total Tracks:"), w);
    EditTotalTracks = AddValue(grid, row++, 1, "EditTotalTracks");
    AddLine(grid, row++, "LinePhysical3", 2);
    AddCaption(grid, row, 0, "LabelTracksPerCylinder", QStringLiteral("Tracks Per Cylinder:"), w);
    EditTracksPerCylinder = AddValue(grid, row++, 1, "EditTracksPerCylinder");
    AddCaption(grid, row, 0, "LabelTotalCylinders", QStringLiteral("Total Cylinders:"), w);
    EditTotalCylinders = AddValue(grid, row++, 1, "EditTotalCylinders");
    AddLine(grid, row++, "LinePhysical4", 2);
    AddCaption(grid, row, 0, "LabelTotalBytesPhysical", QStringLiteral("Total Bytes:"), w);
    EditTotalBytesPhysical = AddValue(nullptr, 0, 0, "EditTotalBytesPhysical");
    EditTotalBytesPhysicalShort = AddValue(nullptr, 0, 0, "EditTotalBytesPhysicalShort");
    grid->addLayout(PropertiesSizeCell(EditTotalBytesPhysical, EditTotalBytesPhysicalShort), row++,
                    1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    QMetaObject::connectSlotsByName(this);
}

void TFormPropertiesPhysical::FillProperties(RFile *document)
{
    m_document = document;
    m_name = document ? document->Name() : QString();
    if (!document)
        return;
    // Disk details are looked up only for a Unix drive document; any other document gets no info
    // and shows its name alone.
    auto *drive = dynamic_cast<RFileUnixDrive *>(document);
    std::unique_ptr<PhysicalDriveInfo> info(
        drive ? GetPhysicalDriveInfo(drive->DrivePart(), drive) : nullptr);
    const QString device = info ? QString::fromUtf16(info->device) : QString();
    // The device name comes first; else a name starting "Physical " loses that 9-character prefix
    // and its last character; else the whole name is shown.
    if (!device.isEmpty())
        EditPhysicalDrive->setText(device);
    else if (m_name.startsWith(QLatin1String("Physical ")))
        EditPhysicalDrive->setText(m_name.mid(9, m_name.size() - 10));
    else
        EditPhysicalDrive->setText(m_name);

    for (QLabel *l : {EditBytesPerSectorPhysical, EditTotalSectorsPhysical, EditSectorsPerTrack,
                      EditTotalTracks, EditTracksPerCylinder, EditTotalCylinders,
                      EditTotalBytesPhysical, EditTotalBytesPhysicalShort})
        l->clear();
    // Without info every field stays cleared and only the drive name shows.
    if (!info)
        return;
    // Disks here carry no geometry: those four fields stay empty.
    EditBytesPerSectorPhysical->setText(PropertiesPositive(info->sectorSize));
    EditTotalSectorsPhysical->setText(PropertiesPositive(info->sectorCount));
    EditTotalBytesPhysical->setText(PropertiesPositive(info->size));
    // The short size appears only for a positive size, matching the empty full-size field
    // PropertiesPositive leaves otherwise.
    if (info->size > 0)
        EditTotalBytesPhysicalShort->setText(FormatSize(info->size, true));
}

// ---- process

TFormPropertiesProcess::TFormPropertiesProcess(QWidget *parent, Qt::WindowFlags flags)
    : RPropertiesDialog(parent, flags, QStringLiteral("FormPropertiesProcess"),
                        QStringLiteral("Process Properties"), QSize(313, 251), false)
{
    QGridLayout *grid = MakeGrid();
    const int w = 120;
    AddCaption(grid, 0, 0, "LabelProcessName", QStringLiteral("Process Name:"), w);
    EditProcessName = AddValue(grid, 0, 1, "EditProcessName");
    AddLine(grid, 1, "LineProcess1", 2);
    AddCaption(grid, 2, 0, "LabelHeaps", QStringLiteral("Heaps:"), w);
    EditHeaps = AddValue(grid, 2, 1, "EditHeaps");
    AddCaption(grid, 3, 0, "LabelModules", QStringLiteral("Modules:"), w);
    EditModules = AddValue(grid, 3, 1, "EditModules");
    AddLine(grid, 4, "LineProcess2", 2);
    const struct
    {
        const char *caption, *text, *value;
        QLabel **label;
    } rows[5] = {
        {"LabelUnallocatedBytes", "Unallocated Bytes:", "EditUnallocatedBytes",
         &EditUnallocatedBytes},
        {"LabelNoAccessBytes", "No Access Bytes:", "EditNoAccessBytes", &EditNoAccessBytes},
        {"LabelReadOnlyBytes", "Read Only Bytes:", "EditReadOnlyBytes", &EditReadOnlyBytes},
        {"LabelReadWriteBytes", "Read/Write Bytes:", "EditReadWriteBytes", &EditReadWriteBytes},
        {"LabelTotalProcess", "Total Readable Bytes:", "EditTotalProcess", &EditTotalProcess},
    };
    // Value rows 5 to 9 follow the two lines; row 10 takes the spare height.
    for (int i = 0; i < 5; ++i) {
        AddCaption(grid, 5 + i, 0, rows[i].caption, QLatin1String(rows[i].text), w);
        *rows[i].label = AddValue(grid, 5 + i, 1, rows[i].value);
    }
    grid->setRowStretch(10, 1);
    grid->setColumnStretch(1, 1);
    QMetaObject::connectSlotsByName(this);
}

void TFormPropertiesProcess::FillProperties(RFile *file)
{
    // A document with no process returns here, leaving every label at its earlier text.
    const RProcess *p = file ? file->Process() : nullptr;
    if (!p)
        return;
    // Shown as name followed by the id in brackets.
    EditProcessName->setText(p->Name() + QStringLiteral(" (") + QString::number(p->Id()) +
                             QLatin1Char(')'));
    EditHeaps->setText(QString::number(p->GetHeapCount()));
    EditModules->setText(QString::number(p->GetModuleCount()));
    // Counted by the access the process grants, whether or not the open
    // took a heap into the document.
    Rint64 unallocated = 0, noAccess = 0, readOnly = 0, readWrite = 0;
    // Each heap is counted once by its flags: the HeapFree bit first; then no bit of 7 set counts
    // as no access; then any bit of 6 counts as read/write; what remains, with only bit 1 of 7,
    // counts as read only. Flags 1 gives read only, flags 3 read/write.
    for (int i = 0; i < p->GetHeapCount(); ++i) {
        const RProcessHeap &h = p->GetHeap(i);
        const int32_t flags = h.ProcessFlags();
        if (flags & HeapFree)
            unallocated += h.size;
        else if (!(flags & 7))
            noAccess += h.size;
        else if (flags & 6)
            readWrite += h.size;
        else
            readOnly += h.size;
    }
    // The number format leaves 0 empty; a total of nothing still reads as 0.
    auto bytes = [](Rint64 n) {
        return (n > 0 ? RFile::FormatNumberText(n) : QStringLiteral("0")) +
               QStringLiteral(" bytes");
    };
    EditUnallocatedBytes->setText(bytes(unallocated));
    EditNoAccessBytes->setText(bytes(noAccess));
    EditReadOnlyBytes->setText(bytes(readOnly));
    EditReadWriteBytes->setText(bytes(readWrite));
    // The total leaves out unallocated and no-access heaps: 100 read only, 300 read/write and 50
    // free give 400 bytes.
    EditTotalProcess->setText(bytes(readOnly + readWrite));
}
