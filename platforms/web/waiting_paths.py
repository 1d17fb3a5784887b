#!/usr/bin/env python3
"""The game's waiting paths: every function of the module that can be on the stack while the game
sleeps, one a line, for ASYNCIFY_ONLY.

    waiting_paths.py MODULE.wasm WASM_DIS > waiting_paths.txt

Only these need the ASYNCIFY transform, which makes a function able to stop and go on again; made
on every function (the whole-program transform) it cost the module a third of its size. They are
read from the module's own call graph, linked once without the transform and with the functions'
names (--profiling-funcs): the callers of emscripten_sleep, their callers, and so on. A call goes
either straight to a function or, where a thrown exception may pass through the caller, through an
invoke_* import of the JavaScript side, which calls the function of the table index given as its
first argument; the game passes every such index as a constant. The optimizer has already done
its inlining and merging there, as in the build that follows, so the names are the ones the
transform sees.
"""
import re
import subprocess
import sys
from collections import defaultdict

module, wasm_dis = sys.argv[1:3]
text = subprocess.run([wasm_dis, module], check=True, capture_output=True, text=True).stdout

# The table: the functions an index names, from 1.
table_entries = re.search(r'\(elem \(i32\.const 1\) ([^\n]*)\)\n', text).group(1).split(' ')
table = {index: name[1:] for index, name in enumerate(table_entries, start=1)}

callers = defaultdict(set)
for function in re.finditer(r'\n \(func \$([^\s()]+)(.*?)(?=\n \(func |\n \(export |\Z)', text, re.S):
    caller, body = function.groups()
    for callee in re.findall(r'\(call \$([^\s()]+)', body):
        callers[callee].add(caller)
    for index in re.findall(r'\(call \$(?:legalimport\$)?invoke_\w+\s*\(i32\.const (\d+)\)', body):
        callers[table[int(index)]].add(caller)

waiting, todo = set(), ['emscripten_sleep']
while todo:
    for caller in callers[todo.pop()] - waiting:
        waiting.add(caller)
        todo.append(caller)


# The names as emscripten's list takes them: demangled, and a "." (which the list reads as a
# blank) matched by a wildcard.
def listed(name):
    name = re.sub(r'\\([0-9a-f]{2})', lambda code: chr(int(code.group(1), 16)), name)
    return name.replace('.', '*')


if not waiting:
    sys.exit(f'{module}: no function waits; is it linked with --profiling-funcs?')
print('\n'.join(sorted(listed(name) for name in waiting)))
