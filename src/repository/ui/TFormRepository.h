#pragma once
// Installed repository files: whether they still match the version they were
// installed from, putting that version back, and comparing files with
// repository versions. The repository browser's menus and the page's
// repository commands call these; the browser window itself is built
// elsewhere.
#include <QString>
#include <cstdint>

class TFormEdit;

class TFormRepository
{
public:
    // Path of the entry's installed file and the id it was installed from;
    // empty and 0 when the entry is no template or script, or not installed.
    static QString GetInstalledFile(int32_t id, int32_t *installedId);
    // Shows "Unmodified" or "MODIFIED": 1, or -1 after an error box. The
    // page, when given, is the one the command came from; its document is
    // found by the file's path either way.
    static int CheckFileModifications(int32_t id, TFormEdit *page);
    // 0 reverted, -1 failed or nothing to revert, -90 cancelled.
    static int RevertInstalledFile(int32_t id, TFormEdit *page);
    // Fills and runs the Compare dialog with path A (or version idA) against
    // version idB: 0 when accepted, -1 otherwise.
    static int DiffRepositoryFiles(int32_t idA, int32_t idB, const QString &pathA);
    static void RunRepositoryCompare();
};
