#pragma once
// What the interpreter needs to know of the editor pages and of the colour
// theme. The interpreter sees no widgets: a page is an opaque TFormEdit
// pointer, and the main window installs the object that answers for it.
// The headless default has no pages; it answers as a run without a window
// would and records what it was asked to do. Its theme answers come from
// the installed theme colours (none while no theme is installed).
#include <QList>
#include <QStringList>
#include <cstdint>

class RFile;
class RRangeList;
class TFormEdit;

class RPageServices
{
public:
    virtual ~RPageServices() = default;

    // The document shown by a page; null for none.
    virtual RFile *PageDocument(TFormEdit *page);
    // The page's byte order setting: 0 little endian, 1 big endian.
    virtual int PageEndian(TFormEdit *page);
    // The page's character set id; ANSI without a page.
    virtual int PageCharSet(TFormEdit *page);
    // The page's template colour ranges (a range list with owned texts),
    // made when create is set and the page has none; null without one. The
    // page owns the list.
    virtual RRangeList *TemplateColorRanges(TFormEdit *page, bool create);
    // Pages open program-wide, in order of opening.
    virtual QList<TFormEdit *> OpenPages();
    // Remembers the head of the undo list of the page's document before a
    // program runs, so that its edits can be told apart afterwards.
    virtual void RememberUndoState(TFormEdit *page);
    // After a program changed the page's document: names the new undo steps
    // and tells the user the file was modified by the program.
    virtual void ReportScriptModifications(TFormEdit *page);
    // Parks the page's saved script position at 0, as a compile that starts
    // the positions afresh asks.
    virtual void ResetSavedPosition(TFormEdit *page);
    virtual bool ThemeIsDark();
    // The current theme's colour of a style 1 to 20; -1 without a theme.
    virtual int StyleColor(int style, bool back);

    // A colour as it is painted: a theme style reference becomes the
    // theme's colour of that style (-1 for a style outside 1 to 20); any
    // other value is returned as it is.
    int32_t ResolveStyleColor(int32_t color, bool back);

    QStringList Asked; // what the headless default was asked to do, in order

    static RPageServices *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RPageServices *services);
    // The installed object, or null while the default answers.
    static RPageServices *Installed();
};
