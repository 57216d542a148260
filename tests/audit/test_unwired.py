#!/usr/bin/env python3
"""The audit on small source trees: what it must find and what it must not."""

import os
import shutil
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unwired  # noqa: E402

PANEL_H = '''
class Panel : public QWidget
{
    Q_OBJECT
public:
    void Used();
    int Helper(int x) const;
    void paintEvent(QPaintEvent *event) override;
    virtual void Hook();
public slots:
    void On_Wired();
    void On_TestOnly();
    void on_ButtonOk_clicked();
signals:
    void onRefresh();
    void onNeverSent();
};
'''

PANEL_CPP = '''
#include "Panel.h"
void Panel::Used() { QSignalBlocker blocker(this); Hook(); }
int Panel::Helper(int x) const { return x; }
void Panel::paintEvent(QPaintEvent *) {}
void Panel::Hook() {}
void Panel::On_Wired() {}
void Panel::On_TestOnly() {}
void Panel::on_ButtonOk_clicked() {}
void Start(Panel *p, Page *page)
{
    QObject::connect(p, &Panel::onRefresh, p, &Panel::On_Wired);
    QObject::connect(p, &Panel::onNeverSent, p, &Panel::Used);
    emit p->onRefresh();
    p->Used();
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("ButtonOk"));
}
'''

TEST_CPP = '''
TEST(Panel, Calls)
{
    Panel p;
    p.On_TestOnly();
    p.Helper(1);
    p.on_ButtonOk_clicked();
    p.paintEvent(nullptr);
}
'''


class AuditTest(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp(prefix='unwired')
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(textwrap.dedent(text))
        return root

    def base(self):
        return {
            'src/panel/Panel.h': PANEL_H,
            'src/panel/Panel.cpp': PANEL_CPP,
            'tests/panel/PanelTest.cpp': TEST_CPP,
        }

    def test_finds_each_kind_and_nothing_else(self):
        findings, problems = unwired.audit(self.tree(self.base()), None)
        self.assertEqual(sorted(findings), ['Helper', 'On_TestOnly', 'onNeverSent'])
        self.assertTrue(findings['On_TestOnly'].startswith('handler '))
        self.assertTrue(findings['Helper'].startswith('function '))
        self.assertEqual(len(problems), 3)

    def test_reasons_and_backlog(self):
        files = self.base()
        files['tests/audit/reasons.txt'] = (
            'On_TestOnly kept for the scripts that call it by name\n'
            'onNeverSent tests need it\n'
            'Gone a reason for something that no longer exists\n')
        files['tests/audit/backlog.txt'] = 'Helper\nOn_Wired\n'
        root = self.tree(files)
        _, problems = unwired.audit(root, os.path.join(root, 'tests/audit/reasons.txt'),
                                    os.path.join(root, 'tests/audit/backlog.txt'))
        text = '\n'.join(problems)
        self.assertNotIn('On_TestOnly', text)
        self.assertNotIn('Helper', text)
        self.assertIn('onNeverSent: listed without a reason', text)
        self.assertIn('Gone: listed at line 3 but no longer a finding', text)
        self.assertIn('On_Wired: in the backlog but no longer a finding', text)

    def test_a_new_test_only_function_fails_beside_the_backlog(self):
        files = self.base()
        files['tests/audit/backlog.txt'] = 'Helper\n'
        files['src/panel/Extra.cpp'] = 'int Extra(int v) { return v + 1; }\n'
        files['tests/panel/ExtraTest.cpp'] = 'TEST(Extra, One) { EXPECT_EQ(Extra(1), 2); }\n'
        root = self.tree(files)
        _, problems = unwired.audit(root, None, os.path.join(root, 'tests/audit/backlog.txt'))
        self.assertTrue(any(p.startswith('Extra: function defined at src/panel/Extra.cpp:1')
                            for p in problems), problems)

    def test_a_handler_in_the_backlog_still_fails(self):
        files = self.base()
        files['tests/audit/backlog.txt'] = 'On_TestOnly\n'
        root = self.tree(files)
        _, problems = unwired.audit(root, None, os.path.join(root, 'tests/audit/backlog.txt'))
        self.assertTrue(any(p.startswith('On_TestOnly: handler') for p in problems), problems)


    def test_calls_in_grammar_actions_count(self):
        files = self.base()
        files['src/front/Tree.cpp'] = 'Node *Join(Node *list, Node *node) { return list; }\n'
        files['src/front/grammar.y'] = (
            "%%\nlist: item { $$ = $1; }\n    | list ',' item { $$ = Join($1, $3); }\n    ;\n")
        files['tests/front/TreeTest.cpp'] = 'TEST(Tree, Join) { EXPECT_FALSE(Join(nullptr, nullptr)); }\n'
        findings, _ = unwired.audit(self.tree(files), None)
        self.assertNotIn('Join', findings)

    def test_only_a_literal_that_is_a_name_calls_it(self):
        files = self.base()
        files['src/io/Blocks.cpp'] = textwrap.dedent('''
            int ReadByteBlock(int n) { return n; }
            void Relay() {}
            void Split(int a, int b) {}
            void Other() {}
            void Report(QObject *o)
            {
                ShowError("Error in ReadByteBlock: the block ended early.");
                QMetaObject::invokeMethod(o, "Relay");
                Connect(o, "Split(int,"
                           "int)");
                // Other() is named in a comment only.
            }
            ''')
        files['tests/io/BlocksTest.cpp'] = (
            'TEST(Blocks, Read) { EXPECT_EQ(ReadByteBlock(1), 1); Relay(); Split(1, 2); Other(); }\n')
        findings, _ = unwired.audit(self.tree(files), None)
        self.assertIn('ReadByteBlock', findings)
        self.assertIn('Other', findings)
        self.assertNotIn('Relay', findings)
        self.assertNotIn('Split', findings)


if __name__ == '__main__':
    unittest.main()
