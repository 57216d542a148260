/*
 * Builds the About dialog: an icon column beside a column of labels for the product name, the
 * version line, a one-line description and the Qt and system versions, with an OK button that
 * accepts. Every label is plain, mouse-selectable text. The dialog is fixed at 440 wide and at the
 * height the layout asks for, so the setFixedSize call must stay after every widget and spacing is
 * added.
 */
#include "mainwindow/TFormAbout.h"

#include "base/RAppServices.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

QString GetPlatformText()
{
    // The same text on every call; the version label appends it after a space.
    return QStringLiteral("(64-bit)");
}

TFormAbout::TFormAbout(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About ") + GetProductName());

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("LabelIcon"));
    // The largest form of the program's icon, shown 48 points wide and
    // sharp on high-density screens.
    QPixmap mark(QStringLiteral(":/Icons/resources/orvo_icon_20x20@2x.png"));
    if (!mark.isNull()) {
        // The picture is fitted into 96x96 with its aspect kept; with a device pixel ratio of 2.0
        // it is drawn at 48x48 logical units, inside the 56-wide column. If the resource fails to
        // load, the label stays empty but keeps its width.
        mark = mark.scaled(QSize(96, 96), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        mark.setDevicePixelRatio(2.0);
        icon->setPixmap(mark);
    }
    icon->setFixedWidth(56);
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *name = new QLabel(GetProductName(), this);
    name->setObjectName(QStringLiteral("LabelProduct"));
    QFont big = name->font();
    // Scales the default label font, e.g. 9 points becomes 16.2.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);

    QString versionText = QStringLiteral("Version ") + GetProductVersion() + QLatin1Char(' ') +
                          GetPlatformText();
    if (IsPortable())
        versionText += QStringLiteral(" Portable");
    auto *version = new QLabel(versionText, this);
    version->setObjectName(QStringLiteral("LabelVersion"));

    auto *about = new QLabel(
        QStringLiteral("An editor for binary and text files with binary templates and scripts."),
        this);
    about->setWordWrap(true);
    auto *system = new QLabel(QStringLiteral("Qt %1 on %2")
                                  .arg(QString::fromLatin1(qVersion()), QSysInfo::prettyProductName()),
                              this);
    system->setObjectName(QStringLiteral("LabelSystem"));
    // Disabled only so that the line draws greyed; it still shows its text.
    system->setEnabled(false);
    // Every text here is plain: nothing is read as markup.
    for (QLabel *l : {name, version, about, system}) {
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addSpacing(8);
    texts->addWidget(about);
    texts->addWidget(system);
    texts->addStretch(1);

    auto *row = new QHBoxLayout;
    row->setSpacing(18);
    row->addWidget(icon);
    row->addLayout(texts, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ButtonOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(row);
    layout->addSpacing(12);
    layout->addWidget(buttons);
    // The width is set here, but the height comes from the layout's hint.
    setFixedSize(440, sizeHint().height());
}
