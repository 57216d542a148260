// The Cache page: memory limits of the block and tree-sitter caches, the
// recovery cache sizes, their checks and the recovery file manager buttons;
// also the import byte check, the last of all checks.
#include "options/TFormOptions.h"

#include "base/text/RTypedValue.h"
#include "config/RConfig.h"
#include "document/RSwapFile.h"
#include "options/ROptionsHost.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Decimal (or the parser's other notations), unsigned; false when refused.
bool ReadCacheNumber(const QLineEdit *edit, int64_t *value)
{
    // ParseInteger signals refusal only through error, so a returned value counts only when error
    // is still 0.
    int error = 0;
    *value = ParseInteger(edit->text(), 1, &error, false, false, nullptr);
    return error == 0;
}

// The whole 64-bit value is compared: a number that only looks small in its
// low 32 bits must not pass into an int32 setting.
bool CacheNumberIn(const QLineEdit *edit, int64_t low, int64_t high)
{
    // Both bounds are inclusive: with 1 and 100, "100" passes, while "0", "101" and any text
    // ParseInteger refuses all fail.
    int64_t v = 0;
    return ReadCacheNumber(edit, &v) && v >= low && v <= high;
}

// Empty or unreadable text becomes 0. Anything else is cast to int32_t, which keeps the number
// intact for any value up to kInt32Max, the bound the checks use for these fields.
int32_t CacheValue(const QLineEdit *edit)
{
    int64_t v = 0;
    return edit->text().isEmpty() || !ReadCacheNumber(edit, &v) ? 0 : int32_t(v);
}

// Works as the inverse of CacheValue for the optional limits. A stored 0, which is what a blank
// field is written as, reloads as a blank field, while 512 reloads as "512". Negative values also
// show as blank.
QString ShownWhenPositive(int32_t value)
{
    return value > 0 ? QString::number(value) : QString();
}

// The largest int32_t, used as the upper bound for every MB limit and file count on this page. Any
// value that passes therefore fits the int32_t settings that CacheValue fills.
constexpr int64_t kInt32Max = 2147483647;

} // namespace

// Builds the page's four groups at run time and assigns the form's member pointers. The load,
// reset, check and apply methods below use those members, which are set only here, so this must
// run first.
void TFormOptions::SetUpCachePage()
{
    QWidget *c = ScrollAreaCacheContents;
    // When the contents widget has no box layout, box is null, and the groups are created but
    // placed in no layout.
    auto *box = qobject_cast<QBoxLayout *>(c->layout());
    // Inserting at count() - 1 puts each group after the ones made before it and keeps the
    // layout's final item last. Only the top margin is narrowed, to 4. Column 4 takes all spare
    // width, so columns 0 to 3 keep their natural size.
    auto group = [&](const QString &title, const char *name) {
        auto *g = new QGroupBox(title, c);
        g->setObjectName(QString::fromLatin1(name));
        auto *grid = new QGridLayout(g);
        grid->setContentsMargins(grid->contentsMargins().left(), 4, grid->contentsMargins().right(),
                                 grid->contentsMargins().bottom());
        grid->setHorizontalSpacing(8);
        grid->setColumnStretch(4, 1);
        if (box)
            box->insertWidget(box->count() - 1, g);
        return g;
    };
    auto label = [](QWidget *parent, const QString &text, const char *name) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto edit = [](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(100);
        return e;
    };
    auto radio = [](QWidget *parent, const char *name) {
        auto *r = new QRadioButton(parent);
        r->setObjectName(QString::fromLatin1(name));
        return r;
    };
    // A radio, its field and the unit after it, in one cell.
    auto choice = [](QRadioButton *r, QLineEdit *e, QLabel *unit) {
        auto *row = new QHBoxLayout;
        row->addWidget(r);
        row->addWidget(e);
        row->addWidget(unit);
        row->addStretch(1);
        return row;
    };

    QGroupBox *g = group(tr("Memory Limit"), "GroupMemory");
    // The cast holds because group always gives its box a QGridLayout.
    auto *grid = static_cast<QGridLayout *>(g->layout());
    RadioMemoryLimit = radio(g, "RadioMemoryLimit");
    EditMemoryLimit = edit(g, "EditMemoryLimit");
    RadioMemoryPercent = radio(g, "RadioMemoryPercent");
    EditMemoryPercent = edit(g, "EditMemoryPercent");
    grid->addWidget(label(g, tr("Memory Available for Cache:"), "LabelMemory"), 0, 0);
    grid->addLayout(
        choice(RadioMemoryLimit, EditMemoryLimit, label(g, tr("MB"), "LabelMemoryLimit")), 0, 1);
    grid->addLayout(choice(RadioMemoryPercent, EditMemoryPercent,
                           label(g, tr("% of Physical Memory"), "LabelMemoryPercent")),
                    1, 1);
    // Each radio pair gets its own QButtonGroup parented to its own box. Checking one radio of a
    // pair unchecks only its partner, never a radio of the other pair.
    auto *memory = new QButtonGroup(g);
    memory->addButton(RadioMemoryLimit);
    memory->addButton(RadioMemoryPercent);

    g = group(tr("Tree-sitter"), "GroupTreesitter");
    grid = static_cast<QGridLayout *>(g->layout());
    EditTreesitterBlockSize = edit(g, "EditTreesitterBlockSize");
    RadioTreesitterMemoryLimit = radio(g, "RadioTreesitterMemoryLimit");
    EditTreesitterMemoryLimit = edit(g, "EditTreesitterMemoryLimit");
    RadioTreesitterMemoryPercent = radio(g, "RadioTreesitterMemoryPercent");
    EditTreesitterMemoryPercent = edit(g, "EditTreesitterMemoryPercent");
    grid->addWidget(label(g, tr("Tree-sitter Block Size:"), "LabelTreesitterBlockSize"), 0, 0);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(EditTreesitterBlockSize);
        row->addWidget(label(g, tr("MB"), "LabelTreesitterBlockSizeMB"));
        row->addStretch(1);
        grid->addLayout(row, 0, 1);
    }
    grid->addWidget(
        label(g, tr("Memory Available for Tree-sitter Cache:"), "LabelTreesitterMemory"), 1, 0);
    grid->addLayout(choice(RadioTreesitterMemoryLimit, EditTreesitterMemoryLimit,
                           label(g, tr("MB"), "LabelTreesitterMemoryLimit")),
                    1, 1);
    grid->addLayout(choice(RadioTreesitterMemoryPercent, EditTreesitterMemoryPercent,
                           label(g, tr("% of Physical Memory"), "LabelTreesitterMemoryPercent")),
                    2, 1);
    auto *treesitter = new QButtonGroup(g);
    treesitter->addButton(RadioTreesitterMemoryLimit);
    treesitter->addButton(RadioTreesitterMemoryPercent);

    // size, count and manage are pointer references, so the two calls below fill the form's own
    // members. Both recovery groups share one layout: size and unit in row 0, count in row 1 and
    // the button in column 3.
    auto limits = [&](const QString &title, const char *groupName, QLineEdit *&size,
                      const char *sizeName, const char *sizeLabel, const char *unitLabel,
                      QLineEdit *&count, const char *countName, const char *countLabel,
                      QPushButton *&manage, const char *manageName) {
        QGroupBox *lg = group(title, groupName);
        auto *lgrid = static_cast<QGridLayout *>(lg->layout());
        size = edit(lg, sizeName);
        count = edit(lg, countName);
        manage = new QPushButton(tr("Manage Files..."), lg);
        manage->setObjectName(QString::fromLatin1(manageName));
        lgrid->addWidget(label(lg, tr("Maximum Cache Size:"), sizeLabel), 0, 0);
        auto *row = new QHBoxLayout;
        row->addWidget(size);
        row->addWidget(label(lg, tr("MB"), unitLabel));
        row->addStretch(1);
        lgrid->addLayout(row, 0, 1);
        lgrid->addWidget(label(lg, tr("Maximum File Count:"), countLabel), 1, 0);
        lgrid->addWidget(count, 1, 1);
        lgrid->addWidget(manage, 1, 3);
    };
    limits(tr("Keep Changes for Later"), "GroupCacheKeep", EditCacheKeepSize, "EditCacheKeepSize",
           "LabelCacheKeepSize", "LabelCacheKeepSizeMB", EditCacheKeepCount, "EditCacheKeepCount",
           "LabelCacheKeepCount", ButtonCacheManageKeep, "ButtonCacheManageKeep");
    limits(tr("Auto-Recovery"), "GroupCacheRecovery", EditCacheRecoverySize,
           "EditCacheRecoverySize", "LabelCacheRecoverySize", "LabelCacheRecoverySizeMB",
           EditCacheRecoveryCount, "EditCacheRecoveryCount", "LabelCacheRecoveryCount",
           ButtonCacheManageAuto, "ButtonCacheManageAuto");
    // Both buttons are created here at run time, so their handlers are connected by hand; each
    // lambda drops the bool that clicked carries.
    connect(ButtonCacheManageKeep, &QPushButton::clicked, this,
            [this] { on_ButtonCacheManageKeep_clicked(); });
    connect(ButtonCacheManageAuto, &QPushButton::clicked, this,
            [this] { on_ButtonCacheManageAuto_clicked(); });
}

// Copies the settings into the controls without checking them; the checks later run on whatever
// the user leaves.
void TFormOptions::LoadCachePage()
{
    const RConfig &c = *gConfig;
    // Mode 0 selects the fixed limit and 1 the percent. Any other stored mode leaves both radios
    // unchecked, and ApplyCachePage then writes it back as 0.
    RadioMemoryLimit->setChecked(c.MemoryLimitMode == 0);
    RadioMemoryPercent->setChecked(c.MemoryLimitMode == 1);
    EditMemoryLimit->setText(ShownWhenPositive(c.MemoryLimit));
    EditMemoryPercent->setText(ShownWhenPositive(c.MemoryPercent));
    // Unlike the optional limits, the block size and the four recovery numbers are always shown as
    // numbers. A stored 0 therefore appears as "0" and then fails its check.
    EditTreesitterBlockSize->setText(QString::number(c.TreesitterBlockSize));
    RadioTreesitterMemoryLimit->setChecked(c.TreesitterMemoryMode == 0);
    RadioTreesitterMemoryPercent->setChecked(c.TreesitterMemoryMode == 1);
    EditTreesitterMemoryLimit->setText(ShownWhenPositive(c.TreesitterMemoryLimit));
    EditTreesitterMemoryPercent->setText(ShownWhenPositive(c.TreesitterMemoryPercent));
    EditCacheKeepSize->setText(QString::number(c.CacheKeepSize));
    EditCacheKeepCount->setText(QString::number(c.CacheKeepCount));
    EditCacheRecoverySize->setText(QString::number(c.CacheRecoverySize));
    EditCacheRecoveryCount->setText(QString::number(c.CacheRecoveryCount));
}

// Returns 0 when both memory fields pass, otherwise FailCheck's result for the first failure. A
// field is required only when its radio is chosen, but a filled field is checked even when not
// chosen: percent mode with a limit of "abc" still fails on the limit.
int TFormOptions::ValidateCacheMemory()
{
    if (RadioMemoryLimit->isChecked() && EditMemoryLimit->text().isEmpty())
        return FailCheck(26, EditMemoryLimit, tr("A memory limit is required."));
    if (!EditMemoryLimit->text().isEmpty() && !CacheNumberIn(EditMemoryLimit, 1, kInt32Max))
        return FailCheck(26, EditMemoryLimit, tr("The memory limit must be a valid integer."));
    if (RadioMemoryPercent->isChecked() && EditMemoryPercent->text().isEmpty())
        return FailCheck(26, EditMemoryPercent, tr("A percent limit is required."));
    if (!EditMemoryPercent->text().isEmpty() && !CacheNumberIn(EditMemoryPercent, 1, 100))
        return FailCheck(26, EditMemoryPercent,
                         tr("The percent limit must be an integer between 1 and 100."));
    return 0;
}

// Here both required checks come before either format check. With percent mode, an empty percent
// field and a limit of "abc", the missing percent is reported, not the bad limit.
int TFormOptions::ValidateCacheLimits()
{
    // The block size has no radio and no empty case: it must always read as 1 to 1000.
    if (!CacheNumberIn(EditTreesitterBlockSize, 1, 1000))
        return FailCheck(26, EditTreesitterBlockSize,
                         tr("The Tree-sitter block size must be an integer between 1 and 1000."));
    if (RadioTreesitterMemoryLimit->isChecked() && EditTreesitterMemoryLimit->text().isEmpty())
        return FailCheck(26, EditTreesitterMemoryLimit,
                         tr("A Tree-sitter memory limit is required."));
    if (RadioTreesitterMemoryPercent->isChecked() && EditTreesitterMemoryPercent->text().isEmpty())
        return FailCheck(26, EditTreesitterMemoryPercent,
                         tr("A Tree-sitter percent limit is required."));
    if (!EditTreesitterMemoryLimit->text().isEmpty() &&
        !CacheNumberIn(EditTreesitterMemoryLimit, 1, kInt32Max))
        return FailCheck(26, EditTreesitterMemoryLimit,
                         tr("The Tree-sitter memory limit must be a valid integer."));
    if (!EditTreesitterMemoryPercent->text().isEmpty() &&
        !CacheNumberIn(EditTreesitterMemoryPercent, 1, 100))
        return FailCheck(26, EditTreesitterMemoryPercent,
                         tr("The Tree-sitter percent limit must be an integer between 1 and 100."));
    // The four recovery numbers share one rule, 1 to kInt32Max, and differ only in their field and
    // message.
    const struct
    {
        QLineEdit *edit;
        const char *message;
    } sizes[] = {
        {EditCacheKeepSize,
         "The Keep Changes for Later Maximum Cache Size must be an integer greater than 0."},
        {EditCacheKeepCount,
         "The Keep Changes for Later Maximum File Count must be an integer greater than 0."},
        {EditCacheRecoverySize,
         "The Auto-Recovery Maximum Cache Size must be an integer greater than 0."},
        {EditCacheRecoveryCount,
         "The Auto-Recovery Maximum File Count must be an integer greater than 0."},
    };
    // The first failing entry in table order is the one reported, so a bad keep size hides a bad
    // recovery count until it is corrected.
    for (const auto &s : sizes)
        if (!CacheNumberIn(s.edit, 1, kInt32Max))
            return FailCheck(26, s.edit, tr(s.message));
    return 0;
}

// Zero is allowed here, unlike the cache numbers, so every single byte value from 0 to 255 passes.
int TFormOptions::ValidateImportByte()
{
    if (!CacheNumberIn(EditImportByte, 0, 255))
        return FailCheck(21, EditImportByte,
                         tr("Import byte value must be an integer between 0 and 255."));
    return 0;
}

// Writes the controls back into the settings through CacheValue, so blank fields become 0. It does
// no checking of its own.
void TFormOptions::ApplyCachePage()
{
    RConfig &c = *gConfig;
    // Only a checked percent radio gives mode 1; with neither radio checked the mode becomes 0.
    c.MemoryLimitMode = RadioMemoryPercent->isChecked() ? 1 : 0;
    // The mode and both memory values are stored before UpdateMemoryLimit runs below, so it sees
    // the new mode and limits together.
    c.MemoryLimit = CacheValue(EditMemoryLimit);
    c.MemoryPercent = CacheValue(EditMemoryPercent);
    // The new limit applies without a restart.
    RSwapFile::Get()->UpdateMemoryLimit();
    c.TreesitterBlockSize = CacheValue(EditTreesitterBlockSize);
    c.TreesitterMemoryMode = RadioTreesitterMemoryPercent->isChecked() ? 1 : 0;
    c.TreesitterMemoryLimit = CacheValue(EditTreesitterMemoryLimit);
    c.TreesitterMemoryPercent = CacheValue(EditTreesitterMemoryPercent);
    c.CacheKeepSize = CacheValue(EditCacheKeepSize);
    c.CacheKeepCount = CacheValue(EditCacheKeepCount);
    c.CacheRecoverySize = CacheValue(EditCacheRecoverySize);
    c.CacheRecoveryCount = CacheValue(EditCacheRecoveryCount);
}

// Changes only the controls. Both pairs switch to percent with the fixed limits left blank, which
// the checks accept and ApplyCachePage stores as 0.
void TFormOptions::ResetCachePage()
{
    RadioMemoryPercent->setChecked(true);
    RadioTreesitterMemoryPercent->setChecked(true);
    EditMemoryLimit->clear();
    EditTreesitterMemoryLimit->clear();
    EditMemoryPercent->setText(QStringLiteral("25"));
    EditTreesitterBlockSize->setText(QStringLiteral("3"));
    EditTreesitterMemoryPercent->setText(QStringLiteral("5"));
    EditCacheKeepSize->setText(QStringLiteral("1024"));
    EditCacheKeepCount->setText(QStringLiteral("150"));
    EditCacheRecoverySize->setText(QStringLiteral("1024"));
    EditCacheRecoveryCount->setText(QStringLiteral("150"));
}

// Each Manage Files button hands the host its own fixed value: 103 here and 102 for the
// auto-recovery button.
void TFormOptions::on_ButtonCacheManageKeep_clicked()
{
    GetOptionsHost()->ManageRecoveryFiles(103);
}

void TFormOptions::on_ButtonCacheManageAuto_clicked()
{
    GetOptionsHost()->ManageRecoveryFiles(102);
}
