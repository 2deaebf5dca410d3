#!/usr/bin/env python3
"""The layers checker on small trees: a sound one passes, and each kind of
wrong include is named. Usage: layers_cases_test.py LAYERS_TEST_PY"""
import os
import subprocess
import sys
import tempfile

CHECKER = sys.argv[1]
CMAKE = '''citra_core_area(system LIBRARIES Threads::Threads)
citra_core_area(desktop DEPENDS system)
citra_core_area(formats DEPENDS system desktop LIBRARIES JPEG::JPEG)
'''
SOUND = {
    'core/CMakeLists.txt': CMAKE,
    'core/system/error.h': '#pragma once\n',
    'core/desktop/bitmap.h': '#pragma once\n#include "system/error.h"\n',
    'core/formats/image.h': '#pragma once\n#include "desktop/bitmap.h"\n',
    'core/formats/decoders/inner.h': '#pragma once\n',
    'core/formats/table.cpp': '#include "formats/decoders/inner.h"\n',
    'engine/plan.h': '#pragma once\n#include "formats/image.h"\n',
    'cli/run.cpp': '#include "plan.h"\n#include "texts.h"\n',
    'cli/texts.h': '#pragma once\n',
    'ui/Window.h': '#pragma once\n#include "desktop/bitmap.h"\n',
}
# Each case: the file changed and the words the checker must say.
CASES = [
    ('core/system/error.h', '#include "desktop/bitmap.h"\n', 'system does not build on desktop'),
    ('core/desktop/bitmap.h', '#include "formats/image.h"\n', 'desktop does not build on formats'),
    ('core/desktop/bitmap.h', '#include "error.h"\n', 'without its area'),
    ('engine/plan.h', '#include "texts.h"\n', 'includes cli/texts.h'),
    ('cli/run.cpp', '#include "Window.h"\n', 'includes ui/Window.h'),
    ('engine/plan.h', '#include "formats/decoders/inner.h"\n', 'internal to formats'),
    ('core/formats/image.h', '#include "formats/image.h"\n', 'include circle'),
]


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout


failures = []
code, said = run(SOUND)
if code != 0:
    failures.append(f'the sound tree was refused:\n{said}')
for path, line, words in CASES:
    tree = dict(SOUND)
    tree[path] = tree[path] + line
    code, said = run(tree)
    if code == 0 or words not in said:
        failures.append(f'{path} + {line.strip()}: expected a failure saying "{words}", got {code}:\n{said}')
for failure in failures:
    print(failure)
print(f'{len(CASES) + 1 - len(failures)} passed, {len(failures)} failed')
sys.exit(1 if failures else 0)
