/*
 * Sets up the options host that stands in when the main window has installed none. File and folder
 * prompts use Qt's own dialogs, and the shortcut, toolbar and menu editors are a plain line edit
 * and tree views. It also removes QT_SCREEN_SCALE_FACTORS from the process environment.
 * SetOptionsHost replaces a single pointer, and GetOptionsHost falls back to a built-in instance,
 * so callers never check for null.
 */
#include "options/ROptionsHost.h"

#include "base/files/RFileFilters.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTreeView>
#include <QtGlobal>

namespace {
// Not owned: SetOptionsHost only stores the pointer, so the host must outlive its installation.
ROptionsHost *gOptionsHost = nullptr;
} // namespace

ROptionsHost::~ROptionsHost() = default;

void ROptionsHost::ClearScreenScaleFactors()
{
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
}

QString ROptionsHost::GetExistingDirectory(QWidget *parent, const QString &caption,
                                          const QString &dir)
{
    // Every prompt in this file passes DontUseNativeDialog, so Qt's widget dialog appears on every
    // platform.
    return QFileDialog::getExistingDirectory(parent, caption, dir,
                                             QFileDialog::ShowDirsOnly |
                                                 QFileDialog::DontUseNativeDialog);
}

QString ROptionsHost::GetOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter)
{
    // The filter goes through DialogFileFilter before Qt sees it; the null selectedFilter means
    // the chosen filter is not reported back.
    return QFileDialog::getOpenFileName(parent, caption, dir, DialogFileFilter(filter), nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QStringList ROptionsHost::GetOpenFileNames(QWidget *parent, const QString &caption,
                                          const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, DialogFileFilter(filter), nullptr,
                                         QFileDialog::DontUseNativeDialog);
}

QString ROptionsHost::GetSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, DialogFileFilter(filter), nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QLineEdit *ROptionsHost::CreateHotkeyEdit(QWidget *parent)
{
    // Parented widgets are deleted by Qt along with their parent.
    return new QLineEdit(parent);
}

QAbstractItemView *ROptionsHost::CreateToolbarEditor(QWidget *parent)
{
    return new QTreeView(parent);
}

QAbstractItemView *ROptionsHost::CreateMenuEditor(QWidget *parent)
{
    return new QTreeView(parent);
}

void SetOptionsHost(ROptionsHost *host)
{
    // Passing null brings back the built-in default on the next GetOptionsHost call.
    gOptionsHost = host;
}

ROptionsHost *GetOptionsHost()
{
    // A function-local static, created on first use, so any caller can reach a host before the
    // window installs one.
    static ROptionsHost none;
    return gOptionsHost ? gOptionsHost : &none;
}
