#pragma once
// Built-ins of real-time highlighting functions: keyword lists, matching in
// a line's characters, rules that colour what they consume, and the theme's
// named styles.
#include <QString>
#include <QVector>
#include <mutex>

// The named styles of the current theme as the highlighting built-ins see
// them. The theme code installs its own; the default keeps a plain list so
// that programs run the same without a window.
class RHighlightStyleTable
{
public:
    virtual ~RHighlightStyleTable() = default;
    // Style number of the exact name, -1 when there is none.
    virtual int FindStyleIndex(const QString &name) = 0;
    // Adds a style (not bold, not italic) and returns its number.
    virtual int AddStyle(const QString &name, int fore, int back, int darkFore, int darkBack) = 0;

    // The installed table (the default one when none is installed).
    static RHighlightStyleTable *Get();
    // null restores the default.
    static void Install(RHighlightStyleTable *table);
};

// The default table: a list of names with colour pairs for a light theme.
class RHighlightDefaultStyles : public RHighlightStyleTable
{
public:
    int FindStyleIndex(const QString &name) override;
    int AddStyle(const QString &name, int fore, int back, int darkFore, int darkBack) override;
    int StyleColor(int style, bool back);

    struct Style
    {
        QString Name;
        int Fore = -1;
        int Back = -1;
    };
    bool Dark = false;

private:
    std::mutex m_lock;
    QVector<Style> m_styles;
};
