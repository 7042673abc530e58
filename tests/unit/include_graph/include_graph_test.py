#!/usr/bin/env python3
"""The include-graph check of .ci/ on small trees made for each case, all in this one process:
each case writes a tiny tree, runs the check's main() on it, and looks at the exit code and the
report."""
import contextlib
import importlib.machinery
import importlib.util
import io
import os
import sys
import tempfile

script = sys.argv[1]
loader = importlib.machinery.SourceFileLoader("include_graph", script)
spec = importlib.util.spec_from_loader("include_graph", loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)

work = tempfile.TemporaryDirectory(prefix="vl_incgraph.")
failures = 0
tree = None
options = []


def put(path, *lines):
    """Writes PATH of the current case's tree, one include per line given."""
    full = os.path.join(tree, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write("".join(line + "\n" for line in lines))


def new_tree(name):
    global tree
    tree = os.path.join(work.name, name)
    os.makedirs(tree)
    # A clean base every case starts from.
    put("platform/files.h", "#pragma once")
    put("door/output.h", "#pragma once", '#include "platform/files.h"')
    put("door/output.cpp", '#include "door/output.h"', "#include <string>")
    put("game/visit.cpp", '#include "door/output.h"', '#include "platform/files.h"')
    put("records/CMakeLists.txt", "set(storage_names real6)")
    put("records/real6.h", "#pragma once", '#include "records/le_int.h"')
    put("records/le_int.h", "#pragma once")
    put("tests/unit/t.cpp", '#include "game/visit.h"', '#include "records/real6.h"')


def expect(name, code, *texts):
    """Runs the check (with `options`) on the case's tree: the exit code must be CODE and the
    report hold each text."""
    global failures
    out = io.StringIO()
    saved = sys.argv
    sys.argv = [script, tree] + options
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            try:
                rc = check.main()
            except SystemExit as e:  # argparse ends this way
                rc = e.code
    finally:
        sys.argv = saved
    report = out.getvalue()
    if rc != code:
        print(f"FAIL [{name}]: exit {rc}, wanted {code}\n{report}", file=sys.stderr)
        failures += 1
        return
    for text in texts:
        if text not in report:
            print(f"FAIL [{name}]: report lacks '{text}'\n{report}", file=sys.stderr)
            failures += 1


new_tree("clean")
expect("clean", 0, "no upward edge, no circle")

new_tree("upward")
put("platform/files.cpp", '#include "platform/files.h"', '#include "door/output.h"')
expect("upward", 1, "platform -> door: platform/files.cpp:2 includes door/output.h", "door <-> platform")

new_tree("commented")
put("platform/files.cpp", '#include "platform/files.h"', "/* old:", '#include "door/output.h"', "*/",
    '// #include "door/output.h"')
expect("commented", 0, "no upward edge")

new_tree("module_circle")
put("door/input.h", "#pragma once")
put("door/input.cpp", '#include "door/input.h"', '#include "door/output.h"')
put("door/output.cpp", '#include "door/output.h"', '#include "door/input.h"')
expect("module_circle", 1, "door: input <-> output")

new_tree("beside")
put("door/status.h", "#pragma once", '#include "../game/visit.h"')
put("game/visit.h", "#pragma once")
expect("beside", 1, "door -> game: door/status.h:2 includes game/visit.h")

new_tree("records_screens")
put("screens/drawing.h", "#pragma once", '#include "platform/files.h"')
put("screens/screens.h", "#pragma once")
put("records/bulletins.cpp", '#include "screens/drawing.h"')
expect("records_uses_drawing", 0)
put("records/bulletins.cpp", '#include "screens/drawing.h"', '#include "screens/screens.h"')
expect("records_uses_screen_text", 1, "records -> screens: records/bulletins.cpp:2 includes screens/screens.h")
put("records/bulletins.cpp", '#include "screens/drawing.h"')
put("screens/drawing.h", "#pragma once", '#include "door/output.h"')
expect("drawing_not_pure", 1, "screens/drawing.h:2 includes door/output.h")

new_tree("records_termutil")
put("termutil/format.h", "#pragma once", '#include "platform/files.h"')
put("termutil/prompts.h", "#pragma once")
put("records/player_file.cpp", '#include "termutil/format.h"')
expect("records_uses_format", 0)
put("records/player_file.cpp", '#include "termutil/format.h"', '#include "termutil/prompts.h"')
expect("records_uses_prompts", 1, "records -> termutil: records/player_file.cpp:2 includes termutil/prompts.h")
put("records/player_file.cpp", '#include "termutil/format.h"')
put("termutil/format.cpp", '#include "termutil/format.h"', '#include "door/output.h"')
expect("format_not_pure", 1, "termutil/format.cpp:2 includes door/output.h")

new_tree("upgrade")
put("tools/upgrade/upgrade.cpp", '#include "records/real6.h"', '#include "records/le_int.h"',
    '#include "platform/files.h"')
expect("upgrade_storage", 0)
put("records/player_file.h", "#pragma once")
put("tools/upgrade/upgrade.cpp", '#include "records/real6.h"', '#include "records/player_file.h"')
expect("upgrade_player_file", 1,
       "tools/upgrade -> records: tools/upgrade/upgrade.cpp:2 includes records/player_file.h (not a storage type)")

new_tree("convert")
put("platform/dirs.h", "#pragma once")
put("tools/convert/convert.cpp", '#include "platform/dirs.h"')
expect("convert_file_access", 0)
put("platform/platform.h", "#pragma once")
put("tools/convert/convert.cpp", '#include "platform/dirs.h"', '#include "platform/platform.h"')
expect("convert_alone", 1, "tools/convert -> platform: tools/convert/convert.cpp:2 includes platform/platform.h (only")
put("tools/convert/convert.cpp", '#include "door/output.h"')
expect("convert_no_door", 1, "tools/convert -> door")

# --only: what starts elsewhere is reported but fails nothing; what starts in those folders fails.
new_tree("only")
put("game/visit.h", "#pragma once", '#include "game/spin.h"')
put("game/spin.h", "#pragma once", '#include "game/visit.h"')
options = ["--only", "platform,door"]
expect("only_elsewhere", 0, "game: spin <-> visit", "none of these starts in door, platform")
put("platform/files.cpp", '#include "platform/files.h"', '#include "door/output.h"')
expect("only_inside", 1, "platform -> door: platform/files.cpp:2 includes door/output.h")
options = ["--only", "platform,nowhere"]
expect("only_unknown", 2, "no such folder: nowhere")
options = []

work.cleanup()
if failures:
    print(f"{failures} check(s) failed", file=sys.stderr)
    sys.exit(1)
print("include-graph cases passed")
