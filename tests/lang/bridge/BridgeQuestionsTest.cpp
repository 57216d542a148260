// Questions a template run asks the user, carried by the worker's bridge to
// a GUI-side answering base on the test's main thread.
#include "BridgeTestUtil.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RRunQuestions.h"
#include <QEventLoop>
#include <QList>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Answers each message box with the next role of a script and records what
// it was shown, and on which thread.
class QuestionAnsweringBase : public RCompileConnectBase
{
public:
    QList<int> Roles;
    QList<QString> Texts;
    QStringList Buttons;
    int Icon = -1;
    bool OnGuiThread = true;

    void On_MessageBox(int icon, QString text, QString button1, int role1, QString button2,
                       int role2, QString button3, int role3, QString button4, int role4, QString,
                       int *result) override
    {
        OnGuiThread = OnGuiThread && QThread::currentThread() == thread();
        Icon = icon;
        Texts.append(text);
        Buttons = {QStringLiteral("%1=%2").arg(button1).arg(role1),
                   QStringLiteral("%1=%2").arg(button2).arg(role2),
                   QStringLiteral("%1=%2").arg(button3).arg(role3),
                   QStringLiteral("%1=%2").arg(button4).arg(role4)};
        *result = Roles.isEmpty() ? 1 : Roles.takeFirst();
        Reply();
    }
};

RNode *BridgeQuestionCallNode()
{
    static RNode node;
    std::memset(&node, 0, sizeof node);
    node.Kind = NODE_FUNCTION_CALL;
    node.Name = const_cast<char *>("FileOpen");
    return &node;
}

} // namespace

TEST(BridgeQuestions, PermissionIsAskedThroughTheBridge)
{
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("local int a;\n", QByteArray(4, '\0')), 0);
    RCompile *c = run.Compile.get();

    auto *base = new QuestionAnsweringBase;
    RCompileThread thread(base);
    c->Connect = thread.connect;
    RRunQuestions headless;
    RRunQuestions::Install(&headless);

    // Each check runs on the worker; the answer comes from the main thread.
    struct Case
    {
        int role;
        uint32_t bits;
        const char *refusal;
    };
    const Case cases[] = {
        {2, 0x2,
         "Function 'FileOpen' does not have permission to access other files in this "
         "template."},
        {3, 0x6,
         "Function 'FileOpen' does not have permission to access other files in this "
         "template."},
        {0, 0x1, ""},
        {1, 0x0, "Function 'FileOpen' was cancelled by the user."},
    };
    for (const Case &k : cases) {
        c->Permissions = 0;
        base->Roles = {k.role};
        QString refusal;
        thread.body = [&] {
            try {
                c->CheckReadPermission(BridgeQuestionCallNode(), true);
            } catch (const ERuntimeError &) {
                refusal = c->Reports.last().Text;
            }
        };
        QEventLoop loop;
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        thread.start();
        loop.exec();
        thread.wait();
        EXPECT_EQ(refusal, QString::fromUtf8(k.refusal)) << k.role;
        EXPECT_EQ(c->Permissions & 0x7, k.bits) << k.role;
    }
    EXPECT_EQ(base->Texts.size(), 4);
    EXPECT_TRUE(
        base->Texts.first().startsWith("Template 't.bt' is attempting to read from other files."));
    EXPECT_EQ(base->Icon, 4);
    EXPECT_EQ(base->Buttons, QStringList({"&Allow=0", "&Deny=2", "&Deny All=3", "&Cancel=1"}));
    EXPECT_TRUE(base->OnGuiThread);
    // The headless questions are not asked while a bridge is there.
    EXPECT_TRUE(headless.Asked.isEmpty());

    RRunQuestions::Install(nullptr);
    c->Connect = nullptr;
    delete thread.connect;
    delete base;
}

// With nobody to ask, the default GUI side answers with the escape button:
// a permission question is cancelled, never granted.
TEST(BridgeQuestions, DefaultAnswerNeverGrantsPermission)
{
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("local int a;\n", QByteArray(4, '\0')), 0);
    RCompile *c = run.Compile.get();

    auto *base = new RCompileConnectBase;
    RCompileThread thread(base);
    c->Connect = thread.connect;
    c->Permissions = 0;
    QString refusal;
    thread.body = [&] {
        try {
            c->CheckReadPermission(BridgeQuestionCallNode(), true);
        } catch (const ERuntimeError &) {
            refusal = c->Reports.last().Text;
        }
    };
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread.start();
    loop.exec();
    thread.wait();
    EXPECT_EQ(refusal, QStringLiteral("Function 'FileOpen' was cancelled by the user."));
    EXPECT_EQ(c->Permissions & 0x1, 0u);

    c->Connect = nullptr;
    delete thread.connect;
    delete base;
}
