// The built-in monospace family is compiled in and answers for the family
// name the settings use.
#include "app/RAppShell.h"
#include "app/RApplication.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>

TEST(BuiltInFonts, ResourcesRegisterAndTheProgramFamilyResolves)
{
    // InitFontResources makes the compiled-in font files readable. Each file is loaded on its own,
    // and its first family must match the bundled name.
    InitFontResources();
    for (const char *name :
         {":/Icons/resources/DejaVuSansMono.ttf", ":/Icons/resources/DejaVuSansMono-Bold.ttf"}) {
        QFile f(QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const int id = QFontDatabase::addApplicationFontFromData(f.readAll());
        ASSERT_GE(id, 0) << name;
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(id).value(0),
                  RApplication::BundledMonospaceFamily());
    }
    // Once registered, the family offers Bold. A font requested by the settings' family name must
    // resolve to the bundled family with fixed pitch.
    RApplication::RegisterBundledFonts();
    const QStringList styles = QFontDatabase::styles(RApplication::BundledMonospaceFamily());
    EXPECT_TRUE(styles.contains(QStringLiteral("Bold"))) << styles.join(',').toStdString();

    QFont program(RApplication::ProgramMonospaceFamily(), 12);
    QFontInfo info(program);
    EXPECT_EQ(info.family(), RApplication::BundledMonospaceFamily());
    EXPECT_TRUE(info.fixedPitch());
}
