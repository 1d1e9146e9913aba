"""Runs the built farwatcher binary in a temporary directory and compares what it leaves.

Each case gets a fresh directory with the fixture files it asks for, pipes the given bytes to
standard input, and exposes standard output, the exit status and the files afterwards. Outputs
are compared byte for byte, written assertEqual(actual, expected); when two byte strings differ
the failure shows a unified diff of their lines, each line with its bytes escaped as in a
Python byte literal, so that line ends, bells and high bytes show as they are.

A suite ends with status 0 when every case passed, 1 when one failed, and SKIPPED (77, which
CTest takes as "skipped") when not one of its cases could run: a tool it needs is missing
(requires_tool), or every case skipped itself. Cases that skip in a suite where others ran are
listed at the end of its output.
"""

import difflib
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

# The exit status of a suite none of whose cases could run (SKIP_RETURN_CODE in CTest).
SKIPPED = 77

BINARY = None  # set by main() from the command line
# A program that the binary is run through, from FARWATCHER_RUNNER split at spaces: "wine" for
# farwatcher.exe. Empty when the binary runs on this host itself.
RUNNER = os.environ.get("FARWATCHER_RUNNER", "").split()


def posix_only(reason):
    """Skips a case whose behaviour belongs to POSIX hosts when the binary runs through a runner
    (another host's binary); `reason` says what differs there."""
    return unittest.skipIf(RUNNER, reason)


def requires_tool(tool, hint=""):
    """Marks a suite (a test class) that cannot run without the program `tool` on PATH: without
    it every case of the class is skipped, and a suite of such cases alone ends as SKIPPED."""
    if shutil.which(tool) is not None:
        return lambda cls: cls
    return unittest.skip("%s is not installed%s" % (tool, ": " + hint if hint else ""))


def shown(line):
    """A line of bytes as text that shows each byte: printable ASCII as it is, every other byte
    escaped as in a Python byte literal (\\r, \\n, \\x07)."""
    return repr(line)[2:-1]


# A diff longer than this is cut: the first differences are the ones to read.
MAX_DIFF_LINES = 200


def bytes_difference(actual, expected):
    """What differs between two byte strings: where the first difference is, and a unified
    diff of their lines (expected first)."""
    at = next((i for i, (a, e) in enumerate(zip(actual, expected)) if a != e),
              min(len(actual), len(expected)))
    line = expected[:at].count(b"\n") + 1
    diff = list(difflib.unified_diff([shown(l) for l in expected.splitlines(keepends=True)],
                                     [shown(l) for l in actual.splitlines(keepends=True)],
                                     "expected", "actual", lineterm=""))
    if len(diff) > MAX_DIFF_LINES:
        diff = diff[:MAX_DIFF_LINES] + ["... %d more lines of diff" % (len(diff) - MAX_DIFF_LINES)]
    return ("%d bytes, expected %d; first difference at byte %d (line %d)\n%s" %
            (len(actual), len(expected), at, line, "\n".join(diff)))


# The banner on a redirected console: no clear-screen bytes, an empty first row, the four
# titles centred in 75 columns, four empty rows.
BANNER = (b"\n" + b" " * 30 + b"MERIDANTHOS 3.x\n" + b" " * 32 + b"FARWATCHER\n" +
          b" " * 36 + b"by\n" + b" " * 32 + b"Quorvandel\n" + b"\n" * 4)

STATIC_FILES = ("hullspec.dat", "planet.nm", "xyplan.dat", "race.nm")

# The turn prompt on a redirected console.
TURN_PROMPT = b"Current Turn # ? "
# The line after a usage error on standard error.
HINT = b"Try 'farwatcher --help' for more information.\n"
# What --track and --inbound say in a directory that holds no sight file.
NO_SIGHT_FILE = (b"farwatcher: no sight file (sight001.db to sight500.db) in the current "
                 b"directory: each run of the listing writes one\n")

# The expected outputs, a folder a case: demo holds the demo game's run (turn 25, player 7).
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")


def golden(name, case="demo"):
    """The bytes of the golden file tests/golden/<case>/<name>."""
    with open(os.path.join(GOLDEN, case, name), "rb") as f:
        return f.read()


def table_block(table, first):
    """The lines of a table (--track, --inbound) from the line that starts with `first` to the
    empty line after it, that empty line included."""
    start = table.index(b"\n" + first) + 1
    return table[start:table.index(b"\n\n", start) + 2]


def unhandled(message, location):
    """The unhandled-error report: the message and the code location of the step that failed."""
    return b"\n" + message + b" in line 0 of module FARWATCH at address " + location + b"\n"


def file_error(kind, name):
    """The short file-error report: its kind of failure and the name as the program gave it."""
    return b"\n\n\a\n*** PROGRAM ERROR ***\n" + kind + name + b"\n"


def sanitized_binary():
    """A binary built with the sanitizers: their checks open descriptors of their own, so a run
    starved of descriptors fails inside them instead of in the program."""
    with open(BINARY, "rb") as f:
        image = f.read()
    return b"__asan_init" in image or b"__ubsan_handle" in image


def unprivileged_prefix(case):
    """The command prefix that runs the binary as the user nobody; skips the case when there is
    none."""
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        case.skipTest("no user nobody")
    for prefix in (["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                    "--clear-groups"], ["runuser", "-u", "nobody", "--"]):
        if shutil.which(prefix[0]) is None:
            continue
        probe = subprocess.run([*prefix, BINARY, "--version"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if probe.returncode == 0:
            return prefix
    case.skipTest("the binary cannot be run as an unprivileged user here")


def console_item(column, text):
    """The console's fit rule and lazy wrap for a printable item: (bytes written, new column)."""
    out = b""
    if column > 0 and (len(text) >= 256 or 80 - column < len(text)):
        out, column = b"\n", 0
    for byte in text:
        if column == 80:
            out, column = out + b"\n", 0
        out, column = out + bytes([byte]), column + 1
    return out, column


def long_file_error(name, number):
    """The long file-error report with the error code; the name is one console item, so a long
    one starts on a line of its own and wraps at column 80."""
    head = b"PROBLEMS ACCESSING FILE: "
    shown, _ = console_item(len(head), name)
    return (b"\n\n\a\n*** PROGRAM ERROR ***\n\n\n\a\n" + head + shown +
            b"\nERROR CODE:  %d    (See Basic Manual, p. 392)\n" % number)


class Result:
    def __init__(self, directory, completed):
        self.directory = directory
        self.stdout = completed.stdout
        self.stderr = completed.stderr
        self.status = completed.returncode

    def file(self, name):
        with open(os.path.join(self.directory, name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.lexists(os.path.join(self.directory, name))


class FarwatcherCase(unittest.TestCase):
    """A test case with a scratch directory per test."""

    maxDiff = None

    def setUp(self):
        self.directories = []
        self.new_directory()
        self.addTypeEqualityFunc(bytes, self.assert_bytes_equal)

    def assert_bytes_equal(self, actual, expected, msg=None):
        if actual != expected:
            difference = bytes_difference(actual, expected)
            self.fail(difference if msg is None else "%s\n%s" % (msg, difference))

    def new_directory(self):
        """Starts over in a fresh scratch directory (for each case of a table)."""
        self.directory = tempfile.mkdtemp(prefix="farwatcher-e2e-")
        self.directories.append(self.directory)

    def tearDown(self):
        outcome = getattr(self, "_outcome", None)
        failed = not getattr(outcome, "success", True)
        if failed:
            sys.stderr.write("files kept in %s\n" % " ".join(self.directories))
            return
        for directory in self.directories:
            for root, dirs, files in os.walk(directory):
                for name in dirs + files:
                    path = os.path.join(root, name)
                    if not os.path.islink(path):
                        os.chmod(path, 0o755)
            shutil.rmtree(directory, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.directory, name)

    def snapshot(self):
        """Every file under the scratch directory, by its path there, with its bytes."""
        files = {}
        for root, _, names in os.walk(self.directory):
            for name in names:
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    files[os.path.relpath(path, self.directory)] = f.read()
        return files

    def write(self, name, data=b""):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def demo_game(self):
        """The bundled demo game, made by the generator that FARWATCHER_DEMO_GAME names."""
        subprocess.run([os.environ["FARWATCHER_DEMO_GAME"], self.directory], check=True,
                       timeout=60)

    def demo_turns(self):
        """The demo game with its five turns listed, turns 21 to 24 each in its own directory."""
        self.demo_game()
        for turn in (21, 22, 23, 24):
            result = self.run_program(None, ["--player", "7", "--turn", str(turn),
                                             "turn%d" % turn])
            self.assertEqual(result.status, 0, result.stdout[-300:])
        result = self.run_program(b"7\n25\n")
        self.assertEqual(result.status, 0, result.stdout[-300:])

    def run_reading_only(self, option, *args):
        """A run with `option` and `args` (--track, --inbound): its result, after checking that
        it changed no file."""
        before = self.snapshot()
        result = self.run_with_stderr(None, [option, *args])
        self.assertEqual(self.snapshot(), before, "%s writes and deletes nothing" % option)
        return result

    def static_files(self, skip=()):
        """Empty static files: enough for a run that lists nothing."""
        for name in STATIC_FILES:
            if name not in skip:
                self.write(name)

    def game(self, player=b"7", turn_files=True):
        """Empty static files, a stored player number and empty turn files."""
        self.static_files()
        if player is not None:
            self.write("player.dat", player + b"\r\n")
            if turn_files:
                self.write("target%s.dat" % player.decode(), b"")
                self.write("shipxy%s.dat" % player.decode(), b"")

    def run_program(self, stdin=b"", args=(), env=None):
        result = self.run_with_stderr(stdin, args, env)
        self.assertEqual(result.stderr, b"", "nothing may go to standard error")
        return result

    def run_with_stderr(self, stdin=b"", args=(), env=None):
        """Runs the program without checking its standard error. `stdin` is the bytes piped to
        it, or None for no input at all (/dev/null)."""
        source = {"stdin": subprocess.DEVNULL} if stdin is None else {"input": stdin}
        completed = subprocess.run([*RUNNER, BINARY, *args], cwd=self.directory,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   timeout=60, env=env, **source)
        return Result(self.directory, completed)


def exit_status(result):
    """The suite's exit status from its unittest result; names the cases that skipped."""
    if not result.wasSuccessful():
        return 1
    if result.testsRun == 0:
        print("no case ran: the suite has lost its cases")
        return 1
    # A subtest that skipped is part of a case that ran: only whole cases count.
    whole_cases = [case for case, _ in result.skipped if not hasattr(case, "test_case")]
    if result.skipped:
        print("\nskipped %d of %d cases, %d subtests:"
              % (len(whole_cases), result.testsRun, len(result.skipped) - len(whole_cases)))
        for case, reason in result.skipped:
            print("  %s: %s" % (case.id(), reason))
    if len(whole_cases) == result.testsRun:
        return SKIPPED
    return 0


def main():
    global BINARY
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-FARWATCHER [unittest options]" % sys.argv[0])
    BINARY = os.path.abspath(sys.argv.pop(1))
    program = unittest.main(verbosity=2, exit=False)
    sys.exit(exit_status(program.result))
