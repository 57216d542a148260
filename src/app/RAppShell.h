#pragma once
// What start-up and the language need of the application shell: the help
// client (no help viewer exists on this platform), the installation step,
// the splash window, the command line's exit options, and loading or
// resetting the settings.
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QScreen;
class RMainWindowHost;

// ---- help
// Records the help collection and viewer once; the viewer is never started.
void InitHelpClient(const QString &collectionPath, const QString &viewerPath);
QString GetHelpCollectionPath();
QString GetHelpViewerPath();
// Topic and anchor as UTF-8; with no help viewer the call only says once that
// help is missing.
void ShowHelpTopic(const char *topic, const char *anchor);
void FreeHelpClient();

// ---- installation
// The program installs nothing in the user's shell: returns 0 (never -1,
// the cancelled dialog), touches no file and no shell profile.
int CheckInstallation();

// ---- splash
class TFormSplash : public QWidget
{
    Q_OBJECT

public:
    TFormSplash(QScreen *screen, const QPixmap &pixmap, Qt::WindowFlags flags);
    const QPixmap &Pixmap() const { return m_pixmap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
};
// The start-up image the splash window shows.
QPixmap LoadSplashPixmap();
// Hides and deletes the splash window.
void CloseSplashWindow(TFormSplash *splash);

// ---- command line
// Handles every argument from index 1 until quit is requested: the entry's
// own options are skipped, "-nowarnings" sets that mode, "-raise" raises the
// window, "-exit" and "-exitnoerrors" quit after the other arguments (the
// latter only when no run failed), anything else goes to the main window.
void ProcessCommandLine(RMainWindowHost *host, const QStringList &arguments);
// The same for the arguments a second start sent (no program path in front).
void ProcessArguments(RMainWindowHost *host, const QStringList &arguments, bool startUp);

// ---- settings
// Creates the settings and reads the configuration, asking first whether to
// reset it after a start that did not finish; false when nothing was read.
bool LoadSettingsAtStartup(bool &cancel);
// Default lists, the configuration file moved aside to a free ".old" name,
// no older file taken over, the start-up lock removed.
void ResetSettings();

// Makes the compiled-in fonts reachable (static builds need it once).
void InitFontResources();
