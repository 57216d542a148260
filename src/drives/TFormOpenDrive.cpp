/*
 * Builds and runs the Open Drive dialog, which lists mounted volumes and physical disks as two
 * groups in one tree and reports the chosen drive's name through the remembered state. Each drive
 * row keeps its name in Qt::UserRole, while group rows hold kHeader and placeholder rows an empty
 * string, which acceptance and activation both refuse. FillDriveList rebuilds the tree, restores
 * the last choice and starts one space query per volume. Their answers come back on the
 * application's thread and fill in sizes through SetVolumeSize. A generation counter and a
 * QPointer drop answers meant for an earlier filling or for a dialog already deleted.
 */
#include "drives/TFormOpenDrive.h"

#include "base/containers/RList.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "document/RFileUnix.h"
#include "platform/RDrives.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// State block row that holds ROpenDriveState.
const int kOpenDriveRow = 20;
// UserRole value of group rows, which AcceptSelection and activation tell apart from drive names.
const QString kHeader = QStringLiteral("Header");
const QString kNoneAvailable = QStringLiteral("(none available - may need admin access)");

// font arrives by value, so the caller's bold font is left unchanged; the empty UserRole makes
// AcceptSelection reject this row.
void AddNoneAvailable(QTreeWidgetItem *group, QFont font)
{
    font.setWeight(QFont::Normal);
    font.setItalic(true);
    auto *item = new QTreeWidgetItem(group, {kNoneAvailable});
    item->setFont(0, font);
    item->setData(0, Qt::UserRole, QString());
}

} // namespace

// Outside any namespace: the resource's initialiser is a global name.
static QIcon DriveIcon()
{
    Q_INIT_RESOURCE(drives_icons);
    // Built once, on the first call, after the resource has been registered.
    static const QIcon icon(QStringLiteral(":/Icons/resources/drive_16.png"));
    return icon;
}

ROpenDriveState &TFormOpenDrive::State()
{
    // When the block is missing or of another type, a static object stands in, and choices made
    // then stay in memory only.
    static ROpenDriveState fallback;
    auto *block = dynamic_cast<RStateBlockOf<ROpenDriveState> *>(RStateBlocks::Get(kOpenDriveRow));
    return block ? block->Data : fallback;
}

QString TFormOpenDrive::VolumeText(const QString &mountPoint, const QString &device, qint64 total)
{
    // Mount point, a space, the device in parentheses when known, then " - " and the size when
    // total is positive. FillDriveList passes 0 first, so the size appears only once SetVolumeSize
    // has one.
    QString text = mountPoint + QLatin1Char(' ');
    if (!device.isEmpty())
        text += QLatin1Char('(') + device + QLatin1Char(')');
    if (total > 0)
        text += QStringLiteral(" - ") + FormatSize(total, false);
    return text;
}

TFormOpenDrive::TFormOpenDrive(QWidget *parent, Qt::WindowFlags flags,
                               bool runningAsAdministrator)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormOpenDrive"));
    setWindowTitle(QStringLiteral("Open Drive"));
    resize(387, 348);

    ActionHelp = AddHelpAction(this, QStringLiteral("ActionHelp"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(0);
    Frame = new RFrame(this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setFrameShape(QFrame::StyledPanel);
    Frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(Frame);
    auto *inner = new QVBoxLayout(Frame);
    inner->setContentsMargins(4, 0, 4, 4);
    inner->setSpacing(4);

    auto *top = new QHBoxLayout;
    LabelSelectDrive = new QLabel(QStringLiteral("Select a drive to open:"), Frame);
    LabelSelectDrive->setObjectName(QStringLiteral("LabelSelectDrive"));
    CheckOpenReadOnly = new QCheckBox(QStringLiteral("Open as &read-only"), Frame);
    CheckOpenReadOnly->setObjectName(QStringLiteral("CheckOpenReadOnly"));
    top->addWidget(LabelSelectDrive);
    top->addStretch(1);
    top->addWidget(CheckOpenReadOnly);
    inner->addLayout(top);

    TreeDrives = new QTreeWidget(Frame);
    TreeDrives->setObjectName(QStringLiteral("TreeDrives"));
    TreeDrives->setColumnCount(1);
    TreeDrives->setHeaderLabels({QStringLiteral("1")});
    inner->addWidget(TreeDrives, 1);

    auto *admin = new QHBoxLayout;
    LabelAdmin = new QLabel(QStringLiteral("Privilege Level:"), Frame);
    LabelAdmin->setObjectName(QStringLiteral("LabelAdmin"));
    LabelAdminStatus = new QLabel(Frame);
    LabelAdminStatus->setObjectName(QStringLiteral("LabelAdminStatus"));
    ButtonRestart = new QPushButton(QStringLiteral("Restart as Administrator"), Frame);
    ButtonRestart->setObjectName(QStringLiteral("ButtonRestart"));
    admin->addWidget(LabelAdmin);
    admin->addWidget(LabelAdminStatus);
    admin->addStretch(1);
    admin->addWidget(ButtonRestart);
    inner->addLayout(admin);

    LabelWarning = new QLabel(
        QStringLiteral("Warning: Incorrectly editing a hard drive can cause severe loss of data."),
        Frame);
    LabelWarning->setObjectName(QStringLiteral("LabelWarning"));
    LabelWarning->setAlignment(Qt::AlignCenter);
    LabelWarning->setWordWrap(true);
    // The warning is grey in active and inactive windows and a different grey when disabled.
    QPalette warning = LabelWarning->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        warning.setColor(g, QPalette::WindowText, QColor(145, 145, 145));
    warning.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    LabelWarning->setPalette(warning);
    inner->addWidget(LabelWarning);

    ButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    outer->addWidget(ButtonBox);
    // Only AcceptSelection accepts: a click on Open must not bypass it.
    m_open = SetDialogButtons(this, ButtonBox, QStringLiteral("&Open"), QStringLiteral("&Cancel"),
                              QStringLiteral("&Help"), &m_cancel, &m_help);
    // Tab moves from the tree to the buttons and then to the read-only box.
    setTabOrder(TreeDrives, ButtonBox);
    setTabOrder(ButtonBox, CheckOpenReadOnly);

    LabelAdminStatus->setText(runningAsAdministrator ? QStringLiteral("Administrator")
                                                     : QStringLiteral("Standard User"));
    // Restarting as administrator is offered only to a standard user.
    ButtonRestart->setEnabled(!runningAsAdministrator);
    ClearWindowIcon(this);
    CenterOnParent(this);
    // Connects the on_<object>_<signal> slots by object name, so the names set above must match
    // the slot names, and this call must follow the widgets' creation.
    QMetaObject::connectSlotsByName(this);
}

void TFormOpenDrive::FillDriveList()
{
    // One column, a hidden header and no expansion decoration make a flat list of two groups.
    TreeDrives->header()->hide();
    TreeDrives->header()->setStretchLastSection(true);
    TreeDrives->setRootIsDecorated(false);
    // A new filling starts without a pending restart.
    RestartRequested = false;
    TreeDrives->clear();
    // Each answer carries the generation it was started under; incrementing before any query
    // starts makes every answer of an earlier filling stale.
    const int generation = ++m_generation;

    QFont bold = TreeDrives->font();
    bold.setWeight(QFont::Bold);
    // The logical group is created first, so it is top-level item 0, which is where SetVolumeSize
    // looks for it.
    auto *logical = new QTreeWidgetItem(TreeDrives, {QStringLiteral("Logical Drives")});
    auto *physical = new QTreeWidgetItem(TreeDrives, {QStringLiteral("Physical Drives")});
    for (QTreeWidgetItem *group : {logical, physical}) {
        group->setFont(0, bold);
        group->setData(0, Qt::UserRole, kHeader);
    }
    // The last drive name, compared with each row's name to restore the selection.
    const QString last = State().lastDriveName;

    // Volumes are listed without waiting on any of them; each size is
    // filled in when its worker answers.
    RList *volumes = EnumerateLogicalDrives(false);
    for (int i = 0; i < volumes->Count; ++i) {
        const auto *info = static_cast<const LogicalDriveInfo *>(volumes->Items[i]);
        const QString mountPoint = QString::fromUtf16(info->mountPoint);
        const QString device = QString::fromUtf16(info->device);
        auto *item = new QTreeWidgetItem(logical, {VolumeText(mountPoint, device, 0)});
        item->setIcon(0, DriveIcon());
        // UserRole holds the name that is stored on acceptance and matched by SetVolumeSize;
        // UserRole + 1 keeps the device so the row's text can be rebuilt with a size.
        item->setData(0, Qt::UserRole, FormatLogicalDriveName(mountPoint));
        item->setData(0, Qt::UserRole + 1, device);
        if (item->data(0, Qt::UserRole).toString() == last)
            TreeDrives->setCurrentItem(item);
        QPointer<TFormOpenDrive> self(this);
        // The callback may run off the GUI thread, so it only computes the total and posts the
        // update to the application object's thread. The QPointer is checked there, after the
        // queue, so a dialog deleted in between is skipped. The success flag is ignored because
        // SetVolumeSize drops totals of 0 or less.
        RDrives::QuerySpaceAsync(
            mountPoint.toStdString(), [self, generation, mountPoint](bool, const RDrives::Space &s) {
                const qint64 total = s.blockSize * s.totalBlocks;
                QCoreApplication *app = QCoreApplication::instance();
                if (!app)
                    return;
                QMetaObject::invokeMethod(
                    app,
                    [self, generation, mountPoint, total] {
                        if (self)
                            self->SetVolumeSize(generation, mountPoint, total);
                    },
                    Qt::QueuedConnection);
            });
    }
    // An empty group gets a placeholder row that cannot be accepted.
    if (volumes->Count == 0)
        AddNoneAvailable(logical, bold);
    // The names were copied into QString values, which the callbacks capture, so freeing the list
    // here leaves them intact.
    FreeDriveList(volumes, false);

    RList *disks = EnumeratePhysicalDrives();
    for (int i = 0; i < disks->Count; ++i) {
        const auto *info = static_cast<const PhysicalDriveInfo *>(disks->Items[i]);
        // Physical rows get their size at once, without a worker.
        const QString number = QString::number(info->number);
        QString text = QStringLiteral("Physical Drive ") + number;
        if (info->size > 0)
            text += QStringLiteral(" - ") + FormatSize(info->size, false);
        auto *item = new QTreeWidgetItem(physical, {text});
        item->setIcon(0, DriveIcon());
        item->setData(0, Qt::UserRole, FormatPhysicalDriveName(number));
        if (item->data(0, Qt::UserRole).toString() == last)
            TreeDrives->setCurrentItem(item);
    }
    if (disks->Count == 0)
        AddNoneAvailable(physical, bold);
    FreeDriveList(disks, true);

    logical->setExpanded(true);
    physical->setExpanded(true);
    // The read-only box shows the remembered setting.
    CheckOpenReadOnly->setChecked(State().openReadOnly != 0);
}

void TFormOpenDrive::SetVolumeSize(int generation, const QString &mountPoint, qint64 total)
{
    // Answers from an earlier filling, or without a size, are dropped.
    if (generation != m_generation || total <= 0)
        return;
    // The logical group is the first top-level item; a cleared tree has none.
    QTreeWidgetItem *logical = TreeDrives->topLevelItem(0);
    if (!logical)
        return;
    const QString name = FormatLogicalDriveName(mountPoint);
    // Rows are matched by formatted drive name, and every matching row is updated.
    for (int i = 0; i < logical->childCount(); ++i) {
        QTreeWidgetItem *item = logical->child(i);
        if (item->data(0, Qt::UserRole).toString() == name)
            item->setText(0, VolumeText(mountPoint, item->data(0, Qt::UserRole + 1).toString(),
                                        total));
    }
}

void TFormOpenDrive::AcceptSelection()
{
    // With no current row, or with a group or placeholder row, the dialog stays open and shows an
    // error.
    QTreeWidgetItem *item = TreeDrives->currentItem();
    const QString name = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (name.isEmpty() || name == kHeader) {
        ShowError(QStringLiteral("Please select a valid drive."));
        return;
    }
    // The drive and the read-only flag are remembered only when the dialog accepts.
    State().lastDriveName = name;
    State().openReadOnly = CheckOpenReadOnly->isChecked() ? 1 : 0;
    accept();
}

void TFormOpenDrive::on_ButtonBox_clicked(QAbstractButton *button)
{
    // The three buttons are the ones SetDialogButtons returned in the constructor.
    if (button == m_open)
        AcceptSelection();
    else if (button == m_cancel)
        reject();
    else if (button == m_help)
        on_ActionHelp_triggered();
}

void TFormOpenDrive::on_TreeDrives_itemActivated(QTreeWidgetItem *, int)
{
    // Activating a group or placeholder row does nothing, without the error that the Open button
    // would show.
    QTreeWidgetItem *item = TreeDrives->currentItem();
    const QString name = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (!name.isEmpty() && name != kHeader)
        AcceptSelection();
}

void TFormOpenDrive::on_ActionHelp_triggered()
{
    ShowWidgetHelpTopic("EditingDrives");
}

void TFormOpenDrive::on_ButtonRestart_clicked()
{
    // reject() ends the dialog; this flag is what tells this rejection apart from Cancel.
    RestartRequested = true;
    reject();
}
