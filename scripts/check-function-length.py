#!/usr/bin/env python3
"""Lists the functions of the C++ sources that are longer than a limit (60 lines by default),
counted from the line of the signature to the closing brace.

    check-function-length.py [--limit N] [--fail-under DIR ...] [ROOT]

Every .cpp file under ROOT/src is scanned and every long function listed; the exit status is 1
when one of them lies in a folder named with --fail-under (all of src when none is named).

The scan matches braces outside comments, strings and character literals: a brace that opens at
the top level of a file or of a namespace, after a closing parenthesis (with qualifiers,
initialisers or a trailing return type between), opens a function body.
"""
import argparse
import os
import re
import sys


def strip_code(text):
    """The text with comments, strings and character literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(''.join(ch if ch == '\n' else ' ' for ch in text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(''.join(ch if ch == '\n' else ' ' for ch in text[i:j]))
            i = j
        elif c in '"\'':
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(c)  # a digit separator, 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(' ' * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def long_functions(path, limit):
    code = strip_code(open(path, encoding='utf-8', errors='replace').read())
    found = []
    # Each open brace: whether it opens a scope that may hold functions (file, namespace).
    scopes = []
    line = 1
    start_of_statement = 0
    for i, c in enumerate(code):
        if c == '\n':
            line += 1
        elif c in ';}':
            if c == '}' and scopes:
                kind, opened_line, name = scopes.pop()
                if kind == 'function' and line - opened_line + 1 > limit:
                    found.append((opened_line, line - opened_line + 1, name))
            start_of_statement = i + 1
        elif c == '{':
            head = code[start_of_statement:i]
            outer_is_open = all(kind == 'namespace' for kind, _, _ in scopes)
            kind = 'block'
            if re.search(r'\bnamespace\b[^()]*$', head) or re.search(r'extern\s*$', head):
                kind = 'namespace'
            elif outer_is_open and ')' in head and not re.search(r'=\s*$', head.strip() + ' ') \
                    and not re.search(r'^\s*(class|struct|union|enum)\b', head):
                kind = 'function'
            name_match = re.search(r'([\w:~<>]+)\s*\(', head)
            name = name_match.group(1) if name_match else '?'
            # The signature starts on the first line of the head that is not blank.
            first_line = line - head[len(head) - len(head.lstrip()):].count('\n')
            scopes.append((kind, first_line, name))
            start_of_statement = i + 1
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--limit', type=int, default=60)
    parser.add_argument('--fail-under', action='append', default=[], metavar='DIR',
                        help='a folder (relative to ROOT) whose long functions fail the check')
    parser.add_argument('root', nargs='?', default=os.path.join(os.path.dirname(__file__), '..'))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    failing_folders = [os.path.normpath(d) for d in (args.fail_under or ['src'])]
    failed = False
    for folder, _, files in sorted(os.walk(os.path.join(root, 'src'))):
        for file in sorted(files):
            if not file.endswith('.cpp'):
                continue
            path = os.path.join(folder, file)
            relative = os.path.relpath(path, root)
            fails = any(relative.startswith(d + os.sep) for d in failing_folders)
            for first, length, name in long_functions(path, args.limit):
                print('%s:%d: %s is %d lines long (at most %d)%s'
                      % (relative, first, name, length, args.limit, '' if fails else ' [not checked]'))
                failed = failed or fails
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
