#pragma once
// Export, import and the opening of drives from programs. The main window
// installs an access that performs them through the bridge on the GUI
// thread (export of a page's range, import into a new page, a drive opened
// as a page) and answers which document a page shows. The default serves
// runs without a main window: it exports the compile's document itself,
// imports into a new document of its own and opens drives as documents,
// and makes the new document the compile's current one.
#include "base/Types.h"
#include <QString>

class RCompile;
class RFile;
class TFormEdit;

struct RExportArguments
{
    int type = 0;
    QString fileName;
    Rint64 address = 0;
    Rint64 start = 0; // absolute
    Rint64 size = 0;
    int bytesPerRow = 16;
    int wordAddresses = 0;
    int spaces = 1;
    int linefeeds = 1;
};

class RExchangeAccess
{
public:
    virtual ~RExchangeAccess();
    // The export's result: 0 or a negative code.
    virtual int ExportFile(RCompile *compile, const RExportArguments &arguments);
    // Imports into a new document that becomes the compile's current one;
    // the import's result. wordAddresses and fillValue (-1: the user's) apply
    // to this import only.
    virtual int ImportFile(RCompile *compile, int type, const QString &fileName, int wordAddresses,
                           int fillValue);
    // Opens the drive document of that name ("Drive X:", "Physical Drive 0:")
    // as the compile's current document; the open result.
    virtual int OpenDrive(RCompile *compile, const QString &name);
    // Opens a process by name, or by id when the name is empty, as the
    // compile's current document; the open result. No process can be
    // opened here: the default leaves the program without a document.
    virtual int OpenProcess(RCompile *compile, const QString &name, int id, int onlyWriteable,
                            bool showError);

    // After an import or an open the page handed back becomes the compile's
    // current document (none when null): the page left keeps its position.
    // A page opened with a result of 0 or more gets the next file number.
    static void SwitchToPage(RCompile *compile, TFormEdit *page, int result);

    static RExchangeAccess *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RExchangeAccess *access);
};
