#!/usr/bin/env python3
"""Walks every question the program asks with buttons of its own.

Finds each call of ShowMessageBox in src/ (and each call of the small
wrappers that pass their callers' captions on to it), works out which
button Escape and the window's close button answer with, by the box's
rule (the button marked as escape, else the first of value 1, else the
first button), and fails when that answer is not one that changes nothing
(Cancel, Ignore, No, ...) or cannot be worked out from the source.

Usage: question_escape.py --root <source root> [--list]
"""

import argparse
import os
import re
import sys

# Answers that leave everything as it was.
NO_CHANGE = {
    'Cancel', 'Ignore', 'No', 'Keep Current', 'Keep', 'OK', 'Restart Later',
}
# Answers that change nothing only in the question of that file.
NO_CHANGE_AT = {
    # "reset the configuration file, or continue and try to load the current
    # configuration file?"
    'src/app/RAppShell.cpp': {'Continue'},
}

# Remembered-answer questions whose callers take 1, the answer of Escape,
# as "none of the buttons" and change nothing for it.
NONE_IS_NOTHING = {
    # View or Duplicate an open file: 1 views it and remembers nothing.
    'src/mainwindow/TFormOrvoEdOpen.cpp:(none of the buttons)',
}

CALL = 'ShowMessageBox('
LITERAL_RE = re.compile(r'^(?:QStringLiteral|QLatin1String|tr|CmdTr|QObject::tr)?\s*\(?\s*"((?:\\.|[^"\\])*)"\s*\)?$')
IDENT_RE = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
NUMBER_RE = re.compile(r'^(0x[0-9a-fA-F]+|-?\d+)$')


def strip_comments(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            out.append(' ' * 0)
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def balanced(text, start):
    """The text inside the parentheses opening at start, and the end."""
    depth, i, n = 0, start, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            continue
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                return text[start + 1:i], i
        i += 1
    return text[start + 1:], n


def split_args(text):
    args, depth, cur, i, n = [], 0, [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            cur.append(text[i:j + 1])
            i = j + 1
            continue
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        if c == ',' and depth == 0:
            args.append(''.join(cur).strip())
            cur = []
        else:
            cur.append(c)
        i += 1
    if ''.join(cur).strip():
        args.append(''.join(cur).strip())
    return args


def caption_of(expr):
    m = LITERAL_RE.match(expr.strip())
    return m.group(1) if m else None


def plain(caption):
    return caption.replace('&', '').strip()


def value_of(expr, text):
    expr = expr.strip()
    if NUMBER_RE.match(expr):
        return int(expr, 0)
    if IDENT_RE.match(expr):
        m = re.search(r'\b' + re.escape(expr) + r'\s*=\s*(0x[0-9a-fA-F]+|-?\d+)\b', text)
        if m:
            return int(m.group(1), 0)
    return None


def enclosing_function(text, pos):
    """Name and parameter names of the function definition around pos."""
    best = None
    for m in re.finditer(r'^[A-Za-z_][\w:<>,\s\*&]*?\b([A-Za-z_]\w*)\s*\(([^;{}]*)\)\s*(?:const\s*)?\{',
                         text[:pos], re.M):
        best = m
    if not best:
        return None, []
    params = []
    for p in split_args(best.group(2)):
        words = re.findall(r'[A-Za-z_]\w*', p.split('=')[0])
        params.append(words[-1] if words else '')
    return best.group(1), params


def calls_of(name, files, skip):
    """(path, line, args) of each call of the free function or method name."""
    pattern = re.compile(r'(?<![\w:.>])' + re.escape(name) + r'\s*\(')
    for path, text in files.items():
        for m in pattern.finditer(text):
            if (path, m.start()) in skip:
                continue
            before = text[max(0, m.start() - 40):m.start()]
            # A definition or a declaration, not a call.
            if re.search(r'\b(?:int|void|QString|bool)\s+(?:\w+::)?$', before):
                continue
            inner, _ = balanced(text, m.end() - 1)
            yield path, text.count('\n', 0, m.start()) + 1, split_args(inner)


def escape_answer(buttons, text):
    """(caption expression, reason) of the button Escape takes."""
    parsed = []
    for b in buttons:
        m = re.match(r'^RMessageButton\s*\((.*)\)$', b, re.S)
        if not m:
            return None, 'button not spelled out: ' + b
        args = split_args(m.group(1))
        parsed.append((args[0], args[1] if len(args) > 1 else '-1',
                       args[2] if len(args) > 2 else 'false'))
    for caption, value, escape in parsed:
        if escape.strip() == 'true':
            return caption, None
        if escape.strip() != 'false':
            return None, 'escape mark computed: ' + escape
    for caption, value, _ in parsed:
        v = value_of(value, text)
        if v is None:
            return None, 'value unknown: ' + value
        if v == 1:
            return caption, None
    return (parsed[0][0], None) if parsed else (None, 'no buttons')


def ask_sites(where, pairs, text):
    """(where, caption) of the button of code 1, which Escape answers."""
    for i in range(0, len(pairs) - 1, 2):
        if value_of(pairs[i + 1], text) == 1:
            return [(where, caption_of(pairs[i]))]
    # No button of code 1: Escape answers none of them; the caller must
    # take 1 as "nothing" (a default the wrapper fills in counts as -1).
    return [(where, ASK_NONE)]


ASK_NONE = '(none of the buttons)'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', required=True)
    ap.add_argument('--list', action='store_true')
    a = ap.parse_args()
    files = {}
    for base, _, names in os.walk(os.path.join(a.root, 'src')):
        for name in names:
            if name.endswith('.cpp'):
                path = os.path.join(base, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    files[os.path.relpath(path, a.root)] = strip_comments(f.read())

    sites, problems = [], []
    for path, text in sorted(files.items()):
        if path.endswith(os.path.join('threads', 'RMessages.cpp')):
            continue  # the box function itself and its one-button notices
        for m in re.finditer(r'(?<![\w:.>])' + re.escape(CALL), text):
            before = text[max(0, m.start() - 20):m.start()]
            if re.search(r'\bint\s+$', before):
                continue  # the function itself
            line = text.count('\n', 0, m.start()) + 1
            inner, _ = balanced(text, m.end() - 1)
            args = split_args(inner)
            buttons = [x for x in args[2:6] if not re.match(r'^(QString\(\)|title)$', x)]
            where = '%s:%d' % (path, line)
            # Buttons made in a loop from a list of captions: the list's last
            # caption is marked as escape (the options dialogs' Ask).
            if buttons and all(re.match(r'^\w+\[\d\]$', x) for x in buttons):
                func, params = enclosing_function(text, m.start())
                if not re.search(r'RMessageButton\([^;]*i\s*==\s*count\s*-\s*1\)', text):
                    problems.append(where + ': buttons from a list without the last marked')
                    continue
                directory = os.path.dirname(path)
                near = {p: t for p, t in files.items() if os.path.dirname(p) == directory}
                for p, l, cargs in calls_of(func, near, set()):
                    lists = [x for x in cargs if x.startswith('{')]
                    if not lists:
                        continue
                    captions = split_args(lists[0][1:-1])
                    sites.append(('%s:%d' % (p, l), caption_of(captions[-1]) if captions else None))
                continue
            caption, reason = escape_answer(buttons, text)
            if reason:
                problems.append(where + ': ' + reason)
                continue
            literal = caption_of(caption)
            if literal is not None:
                sites.append((where, literal))
                continue
            # A caption the caller passes on: follow the wrapper's callers.
            func, params = enclosing_function(text, m.start())
            name = caption.strip()
            if not func or name not in params:
                problems.append(where + ': caption not found: ' + caption)
                continue
            index = params.index(name)
            found = False
            for p, l, cargs in calls_of(func, files, set()):
                if index < len(cargs):
                    found = True
                    sites.append(('%s:%d' % (p, l), caption_of(cargs[index])))
            if not found:
                problems.append(where + ': no caller of ' + func)

    # The remembered-answer question: Escape and the close button answer 1.
    for path, text in sorted(files.items()):
        if path.endswith(os.path.join('widgets', 'TFormAsk.cpp')):
            continue  # the question itself
        if path.endswith(os.path.join('results', 'RDialogConnect.cpp')):
            continue  # a script's question with the script's own buttons
        for m in re.finditer(r'(?<![\w:.>])ShowAskMessage\(', text):
            line = text.count('\n', 0, m.start()) + 1
            inner, _ = balanced(text, m.end() - 1)
            args = split_args(inner)
            where = '%s:%d' % (path, line)
            func, params = enclosing_function(text, m.start())
            if any(IDENT_RE.match(x) and x in params for x in args[4:12]):
                # A wrapper: its callers name the buttons.
                for p, l, cargs in calls_of(func, files, set()):
                    bound = dict(zip(params, cargs))
                    pairs = [bound.get(x, x) for x in args[4:12]]
                    sites.extend(ask_sites('%s:%d' % (p, l), pairs, files[p]))
                continue
            sites.extend(ask_sites(where, args[4:12], text))

    for where, caption in sorted(set(sites)):
        if caption is None:
            problems.append(where + ': escape caption not a literal')
        elif caption == ASK_NONE:
            if where.split(':')[0] + ':' + caption not in NONE_IS_NOTHING:
                problems.append(where + ': Escape answers ' + caption)
            elif a.list:
                print('%s: Escape answers %s' % (where, caption))
        elif (plain(caption) not in NO_CHANGE and
              plain(caption) not in NO_CHANGE_AT.get(where.split(':')[0], ())):
            problems.append(where + ': Escape answers "%s"' % caption)
        elif a.list:
            print('%s: Escape answers "%s"' % (where, caption))
    if not sites:
        problems.append('no question found under ' + a.root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
