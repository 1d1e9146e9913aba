"""Runs the built farwatcher binary in a temporary directory and compares what it leaves.

Each case gets a fresh directory with the fixture files it asks for, pipes the given bytes to
standard input, and exposes standard output, the exit status and the files afterwards. Outputs
are compared byte for byte; a failing comparison shows both sides as Python byte literals.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BINARY = None  # set by main() from the command line
# A program that the binary is run through, from FARWATCHER_RUNNER split at spaces: "wine" for
# farwatcher.exe. Empty when the binary runs on this host itself.
RUNNER = os.environ.get("FARWATCHER_RUNNER", "").split()


def posix_only(reason):
    """Skips a case whose behaviour belongs to POSIX hosts when the binary runs through a runner
    (another host's binary); `reason` says what differs there."""
    return unittest.skipIf(RUNNER, reason)

# The banner on a redirected console: no clear-screen bytes, an empty first row, the four
# titles centred in 75 columns, four empty rows.
BANNER = (b"\n" + b" " * 30 + b"MERIDANTHOS 3.x\n" + b" " * 32 + b"FARWATCHER\n" +
          b" " * 36 + b"by\n" + b" " * 32 + b"Quorvandel\n" + b"\n" * 4)

STATIC_FILES = ("hullspec.dat", "planet.nm", "xyplan.dat", "race.nm")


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

    def write(self, name, data=b""):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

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


def main():
    global BINARY
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-FARWATCHER [unittest options]" % sys.argv[0])
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
