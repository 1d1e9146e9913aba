#!/usr/bin/env python3
"""tools/check-layers on a small tree of its own: the faults it must find, and none in a tree that
keeps the layers.

Usage: check_layers_test.py CHECK-LAYERS
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else "tools/check-layers").resolve()

TABLE = """\
| Folder | What it does | May use |
|---|---|---|
| `src/low` | The bottom. | the standard library only |
| `src/mid` | In between. | `low` |
| `src/top` | The top. | `low`, `mid` |
"""

# A tree that keeps the layers: mid's header includes low (so mid links low PUBLIC), top's
# sources alone include mid and low (so top links them PRIVATE).
TREE = {
    "src/low/low.h": "#pragma once\n",
    "src/low/CMakeLists.txt": "target_link_libraries(farwatcher_low PRIVATE farwatcher_settings)\n",
    "src/mid/mid.h": '#pragma once\n#include "low/low.h"\n',
    "src/mid/mid.cpp": '#include "mid/mid.h"\n',
    "src/mid/CMakeLists.txt":
        "target_link_libraries(farwatcher_mid PUBLIC farwatcher_low PRIVATE farwatcher_settings)\n",
    "src/top/top.h": "#pragma once\n",
    "src/top/top.cpp": '#include "top/top.h"\n#include "mid/mid.h"\n#include "low/low.h"\n',
    "src/top/CMakeLists.txt": "target_link_libraries(farwatcher_top\n"
                              "  PRIVATE farwatcher_mid farwatcher_low farwatcher_settings)\n",
}


def check(changes):
    """Runs the check on TREE with CHANGES (path: text, None to remove); its status and
    standard error."""
    with tempfile.TemporaryDirectory() as root:
        files = dict(TREE, **{"ARCHITECTURE.md": TABLE}, **changes)
        for name, text in files.items():
            if text is not None:
                path = pathlib.Path(root, name)
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_layers_passes(self):
        self.assertEqual(check({}), (0, ""))

    def test_each_fault_is_found(self):
        cases = [
            ("an include from a folder that the row does not name",
             {"src/mid/mid.cpp": '#include "mid/mid.h"\n#include "top/top.h"\n'},
             "src/mid/mid.cpp:2: src/mid may not include from src/top"),
            ("a link to a folder that the row does not name",
             {"src/low/CMakeLists.txt": "target_link_libraries(farwatcher_low PRIVATE "
                                        "farwatcher_mid)\n"},
             "src/low/CMakeLists.txt: src/low may not link farwatcher_mid"),
            ("a folder without a row", {"src/extra/extra.h": "#pragma once\n"},
             "src/extra: no row in the layer table"),
            ("a PUBLIC link that no header needs",
             {"src/top/CMakeLists.txt": "target_link_libraries(farwatcher_top\n"
                                        "  PUBLIC farwatcher_mid PRIVATE farwatcher_low)\n"},
             "no header of src/top includes from src/mid, so it links farwatcher_mid PRIVATE"),
            ("a PRIVATE link that a header needs",
             {"src/mid/CMakeLists.txt": "target_link_libraries(farwatcher_mid PRIVATE "
                                        "farwatcher_low farwatcher_settings)\n"},
             "the headers of src/mid include from src/low, so it links farwatcher_low PUBLIC"),
            ("a header's folder not linked at all",
             {"src/mid/CMakeLists.txt": "target_link_libraries(farwatcher_mid PRIVATE "
                                        "farwatcher_settings)\n"},
             "the headers of src/mid include from src/low, so it links farwatcher_low PUBLIC"),
        ]
        for what, changes, fault in cases:
            with self.subTest(what):
                status, errors = check(changes)
                self.assertEqual(status, 1, errors)
                self.assertIn(fault, errors)


if __name__ == "__main__":
    unittest.main()
