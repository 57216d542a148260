#!/usr/bin/env python3
"""Finds code that only the tests reach.

Two checks over the sources, read as text:

1. Functions and slots defined in src/ whose every caller is in tests/:
   direct calls, connections (&Class::Name), invocations by name (string
   literals) and the slots that designer forms connect by object name
   (on_<object>_<signal>) all count as callers.
2. Signals of src/ that src/ connects to a receiver but never emits (or
   that only the tests emit): their receivers never run in the program.

A finding that stays has a line in the reasons file: the name, then why.
"Tests need it" is no reason. The check fails on every finding without a
reason and on every reason whose name is no longer a finding, so the list
cannot go stale.

Usage: unwired.py --root <source root> [--reasons <file>] [--list]
"""

import argparse
import os
import re
import sys

CPP_EXT = ('.h', '.hpp', '.cpp', '.cc')
# The scanner and grammar sources: their actions are C++ that the generated
# parser runs, so the calls in them count.
GRAMMAR_EXT = ('.y', '.l')

# Words before a name that make it a call, not a declaration.
USE_WORDS = {
    'return', 'else', 'case', 'throw', 'new', 'delete', 'co_return', 'co_await', 'emit',
    'Q_EMIT', 'do', 'sizeof', 'decltype', 'typeid', 'and', 'or', 'not', 'goto', 'if',
    'while', 'for', 'switch', 'alignof', 'noexcept',
}
EMIT_WORDS = {'emit', 'Q_EMIT'}
# Names that look like functions but are the language's or Qt's own.
SKIP_NAMES = {
    'if', 'while', 'for', 'switch', 'return', 'sizeof', 'decltype', 'static_assert',
    'Q_OBJECT', 'Q_PROPERTY', 'Q_DECLARE_METATYPE', 'Q_ENUM', 'Q_INVOKABLE', 'Q_UNUSED',
    'Q_ASSERT', 'Q_DISABLE_COPY', 'Q_GADGET', 'main', 'operator', 'alignas', 'defined',
    'Q_DECLARE_FLAGS', 'Q_DECLARE_OPERATORS_FOR_FLAGS', 'Q_NAMESPACE', 'Q_ENUM_NS',
    'catch', 'noexcept', 'alignof', 'typeid', 'throw', 'explicit', 'assert',
}

TOKEN_RE = re.compile(
    r'''(?P<ws>\s+)
      |(?P<lcomment>//[^\n]*)
      |(?P<bcomment>/\*.*?\*/)
      |(?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
      |(?P<str>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
      |(?P<chr>'(?:\\.|[^'\\\n])*')
      |(?P<pp>\#[^\n]*(?:\\\n[^\n]*)*)
      |(?P<id>[A-Za-z_][A-Za-z0-9_]*)
      |(?P<num>\.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.'])*)
      |(?P<op>::|->|\+\+|--|<<=|>>=|&&|\|\||[-+*/%&|^!=<>]=|.)''',
    re.S | re.X)
WORD_RE = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')
# A literal that is a name, or a signature as SIGNAL()/SLOT() spell it (its
# parameters may go on in the next literal), is an invocation by name; other
# literals are text, whatever words they hold.
NAME_LITERAL_RE = re.compile(
    r'^(?:u8|u|U|L)?"[12]?(?P<name>[A-Za-z_][A-Za-z0-9_]*)(?:\([^"]*)?"$')
LITERAL_RE = re.compile(r'(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"')


def named_in_literal(text):
    """The function a string literal of src names, if any."""
    m = NAME_LITERAL_RE.match(text)
    return [m.group('name')] if m else []


def macro_words(text):
    """Names on a preprocessor line, outside its string literals."""
    return WORD_RE.findall(LITERAL_RE.sub(' ', text))


class Token:
    __slots__ = ('kind', 'text', 'line')

    def __init__(self, kind, text, line):
        self.kind = kind
        self.text = text
        self.line = line


def tokenize(text):
    """Identifiers, string literals and punctuation; comments dropped.
    Preprocessor lines are kept as strings, so that names in macros count."""
    tokens = []
    line = 1
    for m in TOKEN_RE.finditer(text):
        kind = m.lastgroup
        value = m.group(0)
        if kind in ('ws', 'lcomment', 'bcomment', 'chr', 'num'):
            pass
        elif kind in ('str', 'raw'):
            tokens.append(Token('str', value, line))
        elif kind == 'pp':
            tokens.append(Token('pp', value, line))
        elif kind == 'delim':
            pass
        else:
            tokens.append(Token('id' if kind == 'id' else 'op', value, line))
        line += value.count('\n')
    return tokens


def qualified_start(tokens, i):
    """Index of the first token of the qualified name ending at i."""
    j = i
    while j >= 2 and tokens[j - 1].text == '::' and tokens[j - 2].kind == 'id':
        j -= 2
    return j


def classify(tokens, i):
    """'decl' when the name at i is declared or defined there, else 'use'."""
    t = tokens[i]
    nxt = tokens[i + 1].text if i + 1 < len(tokens) else ''
    if nxt != '(':
        return 'use'
    start = qualified_start(tokens, i)
    if start > 0 and tokens[start - 1].text == '~':
        return 'decl'
    if start != i and tokens[start].text == t.text:
        # Class::Class( : a constructor defined out of line.
        before = tokens[start - 1].text if start > 0 else ';'
        if before in (';', '}', '{') or tokens[start - 1].kind in ('str', 'pp'):
            return 'decl'
    prev = tokens[start - 1] if start > 0 else None
    if prev is None:
        return 'decl'
    if prev.kind == 'id':
        return 'use' if prev.text in USE_WORDS else 'decl'
    if prev.text in ('*', '&'):
        pp = tokens[start - 2] if start > 1 else None
        if pp is not None and ((pp.kind == 'id' and pp.text not in USE_WORDS) or pp.text == '>'):
            return 'decl'
        return 'use'
    if prev.text == '>':
        return 'decl'
    return 'use'


def closing_paren(tokens, i):
    """Index of the ')' matching the '(' at i."""
    depth = 0
    for j in range(i, len(tokens)):
        if tokens[j].text == '(':
            depth += 1
        elif tokens[j].text == ')':
            depth -= 1
            if depth == 0:
                return j
    return len(tokens) - 1


def decl_traits(tokens, i):
    """(virtual, override) of the declaration whose name is at i."""
    virtual = False
    j = qualified_start(tokens, i) - 1
    while j >= 0 and tokens[j].text not in (';', '{', '}', ':') and tokens[j].kind not in ('str', 'pp'):
        if tokens[j].text == 'virtual':
            virtual = True
        j -= 1
    override = False
    k = closing_paren(tokens, i + 1) + 1
    while k < len(tokens) and tokens[k].text not in (';', '{', '=', ':') and k < i + 40:
        if tokens[k].text in ('override', 'final', 'Q_DECL_OVERRIDE'):
            override = True
        k += 1
    return virtual, override


def enclosing_call(tokens, i):
    """(callee name, argument index) of the call whose parentheses hold i."""
    depth = 0
    commas = 0
    for j in range(i - 1, -1, -1):
        text = tokens[j].text
        if text in (')', ']', '}'):
            depth += 1
        elif text in ('(', '[', '{'):
            if depth == 0:
                if text != '(' or j == 0:
                    return None, 0
                return tokens[j - 1].text, commas
            depth -= 1
        elif text == ',' and depth == 0:
            commas += 1
        elif text == ';' and depth == 0:
            return None, 0
    return None, 0


class Source:
    def __init__(self, path, rel, text):
        self.path = path
        self.rel = rel
        self.text = text
        self.tokens = tokenize(text) if path.endswith(CPP_EXT + GRAMMAR_EXT) else []


def read_tree(root, sub, extensions):
    files = []
    base = os.path.join(root, sub)
    for folder, dirs, names in os.walk(base):
        dirs[:] = sorted(d for d in dirs if not d.startswith('.'))
        for name in sorted(names):
            if not name.endswith(extensions):
                continue
            path = os.path.join(folder, name)
            try:
                with open(path, encoding='utf-8', errors='replace') as f:
                    files.append(Source(path, os.path.relpath(path, root), f.read()))
            except OSError:
                pass
    return files


def code_blocks(tokens):
    """Indexes of tokens inside function bodies (and other code blocks),
    where 'Type name(...)' declares a variable, not a function."""
    inside = set()
    stack = []
    statement_start = 0
    for i, t in enumerate(tokens):
        if t.text == '{':
            words = {x.text for x in tokens[statement_start:i]}
            scope = (words & {'class', 'struct', 'union', 'namespace', 'extern'}) and '(' not in words
            stack.append(bool(stack and stack[-1]) or not scope)
            statement_start = i + 1
        elif t.text == '}':
            if stack:
                stack.pop()
            statement_start = i + 1
        elif t.text == ';':
            statement_start = i + 1
        elif t.text == ':' and i > 0 and tokens[i - 1].text in (
                'public', 'private', 'protected', 'slots', 'Q_SLOTS', 'signals', 'Q_SIGNALS'):
            statement_start = i + 1
        if stack and stack[-1]:
            inside.add(i)
    return inside


def qt_sections(tokens):
    """Indexes of tokens in 'signals:' sections and in 'slots:' sections."""
    signals, slots = set(), set()
    section = None
    depth = 0
    section_depth = -1
    for i, t in enumerate(tokens):
        if t.text == '{':
            depth += 1
        elif t.text == '}':
            depth -= 1
            if section and depth < section_depth:
                section = None
        elif t.kind == 'id' and i + 1 < len(tokens):
            nxt = tokens[i + 1].text
            if t.text in ('signals', 'Q_SIGNALS') and nxt == ':':
                section, section_depth = 'signals', depth
            elif t.text in ('slots', 'Q_SLOTS') and nxt == ':':
                section, section_depth = 'slots', depth
            elif t.text in ('public', 'private', 'protected') and nxt == ':':
                if depth == section_depth:
                    section = None
        if section == 'signals':
            signals.add(i)
        elif section == 'slots':
            slots.add(i)
    return signals, slots


class Scan:
    def __init__(self):
        self.decl = {}          # name -> [where]
        self.virtual = set()    # names declared virtual in src
        self.override = set()   # names declared override in src
        self.signals = set()    # names declared in signals sections
        self.slots = set()      # void functions declared in slots sections
        self.uses = {}          # name -> count of uses in src
        self.test_uses = {}     # name -> [where] in tests
        self.emits = {}         # signal name -> emissions in src
        self.test_emits = {}    # signal name -> emissions in tests
        self.listens = {}       # signal name -> connections to a receiver in src
        self.words = set()      # every identifier and word of a string in src


def note_signal_use(scan, tokens, i, emits, listens):
    """Sorts a use of a signal name into an emission or a connection."""
    start = qualified_start(tokens, i)
    prev = tokens[start - 1].text if start > 0 else ''
    if prev in EMIT_WORDS:
        emits[tokens[i].text] = emits.get(tokens[i].text, 0) + 1
        return
    callee, arg = enclosing_call(tokens, start)
    if prev == '&' and callee in ('connect', 'QSignalSpy'):
        # connect(sender, &A::signal, receiver, &B::slotOrSignal): the
        # second place forwards, which emits the named signal.
        if callee == 'connect' and arg >= 2:
            emits[tokens[i].text] = emits.get(tokens[i].text, 0) + 1
        elif listens is not None:
            listens[tokens[i].text] = listens.get(tokens[i].text, 0) + 1
        return
    nxt = tokens[i + 1].text if i + 1 < len(tokens) else ''
    if nxt == '(' and prev not in ('&',):
        # A direct call of a signal emits it.
        emits[tokens[i].text] = emits.get(tokens[i].text, 0) + 1


def scan_sources(src_files, test_files):
    scan = Scan()
    for f in src_files:
        if not f.tokens:
            scan.words.update(WORD_RE.findall(f.text))
            continue
        toks = f.tokens
        in_signals, in_slots = qt_sections(toks)
        in_code = code_blocks(toks)
        for i, t in enumerate(toks):
            if t.kind in ('str', 'pp'):
                scan.words.update(WORD_RE.findall(t.text))
                continue
            if t.kind != 'id':
                continue
            scan.words.add(t.text)
            kind = classify(toks, i)
            if kind == 'decl' and i in in_code:
                continue
            if kind == 'decl' and t.text not in SKIP_NAMES:
                scan.decl.setdefault(t.text, []).append('%s:%d' % (f.rel, t.line))
                virtual, override = decl_traits(toks, i)
                if virtual:
                    scan.virtual.add(t.text)
                if override:
                    scan.override.add(t.text)
                if i in in_signals:
                    scan.signals.add(t.text)
                start = qualified_start(toks, i)
                if i in in_slots and start > 0 and toks[start - 1].text == 'void':
                    scan.slots.add(t.text)
    # Second pass: uses, now that the signals are known.
    for f in src_files:
        toks = f.tokens
        for i, t in enumerate(toks):
            if t.kind in ('str', 'pp'):
                words = named_in_literal(t.text) if t.kind == 'str' else macro_words(t.text)
                for w in set(words):
                    if w in scan.decl:
                        scan.uses[w] = scan.uses.get(w, 0) + 1
                continue
            if t.kind != 'id' or t.text not in scan.decl:
                continue
            if classify(toks, i) != 'use':
                continue
            scan.uses[t.text] = scan.uses.get(t.text, 0) + 1
            if t.text in scan.signals:
                note_signal_use(scan, toks, i, scan.emits, scan.listens)
        if not toks:
            for w in set(WORD_RE.findall(f.text)):
                if w in scan.decl:
                    scan.uses[w] = scan.uses.get(w, 0) + 1
    for f in test_files:
        toks = f.tokens
        for i, t in enumerate(toks):
            names = []
            if t.kind in ('str', 'pp'):
                names = [w for w in set(WORD_RE.findall(t.text)) if w in scan.decl]
            elif t.kind == 'id' and t.text in scan.decl and classify(toks, i) == 'use':
                names = [t.text]
                if t.text in scan.signals:
                    note_signal_use(scan, toks, i, scan.test_emits, None)
            for n in names:
                scan.test_uses.setdefault(n, []).append('%s:%d' % (f.rel, t.line))
    return scan


AUTO_SLOT_RE = re.compile(r'^on_(?P<object>[A-Za-z0-9_]+?)_(?P<signal>[a-z][A-Za-z0-9]*)$')


def auto_connected(name, scan):
    """A designer-style slot whose object exists is connected by name."""
    m = AUTO_SLOT_RE.match(name)
    return bool(m) and m.group('object') in scan.words


def is_handler(name, scan):
    """Slots that return nothing and the handlers named like them: what a
    signal, a message or a designer form should reach."""
    return name in scan.slots or name.startswith(('On_', 'on_'))


def test_only_functions(scan):
    found = {}
    for name, where in scan.decl.items():
        if scan.uses.get(name, 0) > 0 or name not in scan.test_uses:
            continue
        if name in scan.signals:
            continue
        # Overrides of the framework's virtuals are called by the framework.
        if name in scan.override and name not in scan.virtual:
            continue
        if auto_connected(name, scan):
            continue
        found[name] = '%s defined at %s; called only from %s' % (
            'handler' if is_handler(name, scan) else 'function', where[0],
            ', '.join(sorted(set(scan.test_uses[name]))[:3]))
    return found


def unemitted_signals(scan):
    found = {}
    for name in scan.signals:
        if scan.emits.get(name, 0) > 0:
            continue
        if scan.listens.get(name, 0) == 0 and name not in scan.test_emits:
            continue
        how = 'emitted only by tests' if name in scan.test_emits else 'never emitted'
        found[name] = 'signal %s at %s; src connects it to a receiver' % (
            how, scan.decl[name][0]) if scan.listens.get(name, 0) else 'signal %s at %s' % (
            how, scan.decl[name][0])
    return found


def read_reasons(path):
    reasons = {}
    if not path or not os.path.exists(path):
        return reasons
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            name, _, why = line.partition(' ')
            reasons[name] = (why.strip(), number)
    return reasons


def read_backlog(path):
    names = set()
    if not path or not os.path.exists(path):
        return names
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith('#'):
                names.add(line.split()[0])
    return names


def audit(root, reasons_path, backlog_path=None):
    """(findings, problems). Handlers and signals need a reason;
    other test-only functions may instead stand in the backlog, which only
    shrinks: a new one fails as a handler does."""
    src_files = read_tree(root, 'src', CPP_EXT + GRAMMAR_EXT + ('.ui',))
    test_files = read_tree(root, 'tests', CPP_EXT)
    scan = scan_sources(src_files, test_files)
    findings = {}
    findings.update(test_only_functions(scan))
    findings.update(unemitted_signals(scan))
    reasons = read_reasons(reasons_path)
    backlog = read_backlog(backlog_path)
    problems = []
    for name in sorted(findings):
        if name in reasons:
            why = reasons[name][0]
            if not why or 'tests need' in why.lower():
                problems.append('%s: listed without a reason (line %d)' % (name, reasons[name][1]))
        elif not (name in backlog and findings[name].startswith('function ')):
            problems.append('%s: %s' % (name, findings[name]))
    for name, (_, number) in sorted(reasons.items()):
        if name not in findings:
            problems.append('%s: listed at line %d but no longer a finding; drop the line'
                            % (name, number))
    for name in sorted(backlog):
        if name not in findings:
            problems.append('%s: in the backlog but no longer a finding; drop the line' % name)
    return findings, problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--root', required=True)
    parser.add_argument('--reasons')
    parser.add_argument('--backlog')
    parser.add_argument('--list', action='store_true', help='print every finding')
    args = parser.parse_args(argv)
    findings, problems = audit(args.root, args.reasons, args.backlog)
    if args.list:
        for name in sorted(findings):
            print('%s: %s' % (name, findings[name]))
    if problems:
        print('Code that only the tests reach (wire it, remove it, or give the reason '
              'it stays in %s):' % (args.reasons or 'the reasons file'))
        for p in problems:
            print('  ' + p)
        return 1
    reasons = read_reasons(args.reasons)
    print('%d findings: %d with their reason, %d in the backlog.' % (
        len(findings), len([n for n in findings if n in reasons]),
        len([n for n in findings if n not in reasons])))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
