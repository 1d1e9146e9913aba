"""Whole runs under faults of the host: full disks, names the file system refuses, missing
permissions, too few file handles and a standard output that goes nowhere. Each run must end with
the program's own report (where there is still a console to show it) and exit status 1, never
with a listing that looks complete.
"""

import concurrent.futures
import contextlib
import os
import pwd
import resource
import select
import shutil
import signal
import struct
import subprocess
import time

import game_files
import harness
import tmux_session
from harness import BANNER, TURN_PROMPT, file_error, golden, long_file_error, unhandled

# After the turn entry: the line end of the entry and the empty line before the turn files.
AFTER_TURN = TURN_PROMPT + b"\n\n"
PLAYER_DIALOGUE = b"\nEnter your player number (123456789AB) ? \n\n\n"


def leftovers(directory):
    """Files that a run made beside its outputs and did not take away: the fixtures here have
    no hidden names."""
    return sorted(name for name in os.listdir(directory)
                  if name.startswith(".") or name.endswith(".tmp"))


def unnamed_files(pid, directory):
    """How many files without a name the process holds open in the directory: /proc shows each
    as the directory's path, '#' and the file's inode number, and ' (deleted)'."""
    directory = os.path.realpath(directory)
    count = 0
    for entry in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, entry))
        except OSError:
            continue
        if target.endswith(" (deleted)") and os.path.dirname(target) == directory:
            count += 1
    return count


def without_proc_prefix(case):
    """The command prefix that runs the binary with no /proc mounted (a mount namespace of its
    own), where new files cannot be given a name after their creation and so are named from
    it; skips the case where no such namespace may be made."""
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        case.skipTest("a mount namespace without /proc needs root and unshare")
    prefix = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
              'umount -l /proc && exec "$@"', "sh"]
    probe = subprocess.run([*prefix, "true"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        case.skipTest("no mount namespace without /proc here: %s"
                      % probe.stderr.decode().strip())
    return prefix


class FaultCase(harness.FarwatcherCase):
    def run_faulty(self, stdin=b"42\n", args=(), stdout=subprocess.PIPE, preexec_fn=None,
                   prefix=()):
        completed = subprocess.run([*prefix, *harness.RUNNER, harness.BINARY, *args],
                                   input=stdin, cwd=self.directory, stdout=stdout,
                                   stderr=subprocess.PIPE, timeout=60, preexec_fn=preexec_fn)
        self.assertEqual(completed.stderr, b"", "nothing may go to standard error")
        return harness.Result(self.directory, completed)

    def run_with_reader_gone_after_the_prompt(self):
        """Runs the program with its standard output into a pipe whose reader closes its end
        once the turn prompt has come, before the turn is typed; returns the exit status."""
        process = subprocess.Popen([*harness.RUNNER, harness.BINARY], cwd=self.directory,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        shown = b""
        while not shown.endswith(TURN_PROMPT):
            chunk = os.read(process.stdout.fileno(), 4096)
            self.assertTrue(chunk, "the program ended before its prompt")
            shown += chunk
        process.stdout.close()
        process.stdin.write(b"42\n")
        process.stdin.close()
        status = process.wait(timeout=60)
        self.assertEqual(process.stderr.read(), b"")
        process.stderr.close()
        return status

    def unprivileged_prefix(self):
        """The command prefix that runs the binary as a user without rights here; [] when this
        process is such a user already. Skips the case when none can be had."""
        return [] if os.geteuid() != 0 else harness.unprivileged_prefix(self)

    def readable_by_all(self):
        os.chmod(self.directory, 0o755)
        for name in os.listdir(self.directory):
            os.chmod(self.path(name), 0o644)

    def demo_game(self):
        subprocess.run([os.environ["FARWATCHER_DEMO_GAME"], self.directory], check=True)
        self.write("player.dat", b"7\r\n")

    def wide_game(self):
        """500 foreign ships whose every field is as wide as it gets: 20-byte names, race and
        hull names of double quotes (doubled inside quotes in the database rows), 5- and 6-digit
        numbers. Both outputs then pass the 64 KiB that the file layer buffers, so a full disk
        shows at a write during the listing, not only at the close."""
        self.write("hullspec.dat", game_files.hullspec([b'"' * 30]))
        self.write("planet.nm")
        self.write("xyplan.dat")
        self.write("race.nm", b" " * 550 + b'"' * 132)
        self.write("player.dat", b"7\r\n")
        records = [(i, 1, -32768, 30000, 30000, 1, -32768, b'"' * 20) for i in range(1, 501)]
        self.write("target7.dat", game_files.targets(records))
        self.write("shipxy7.dat",
                   game_files.positions({i: (30000 + i, 30000, 1 + i % 6, 32767)
                                         for i in range(1, 501)}))


@harness.posix_only("/dev/full is a POSIX device")
class DiskFull(FaultCase):
    def test_output_on_a_full_disk(self):
        # A device is written in place, so its bytes wait for the close: however large the
        # listing, the failure shows there. The text report is closed first: a full report
        # leaves the database file as it was, a full database file comes after the report took
        # its file's place.
        at_close = b"0001:0008"
        cases = [("sight042.db", "demo"), ("sight042.txt", "demo"),
                 ("sight042.db", "wide"), ("sight042.txt", "wide")]
        for full, game in cases:
            with self.subTest(full=full, game=game):
                self.new_directory()
                {"demo": self.demo_game, "wide": self.wide_game}[game]()
                os.symlink("/dev/full", self.path(full))
                other = "sight042.txt" if full == "sight042.db" else "sight042.db"
                self.write(other, b"earlier run")
                result = self.run_faulty()
                report = unhandled(b"Disk full", at_close)
                self.assertEqual(result.status, 1)
                self.assertTrue(result.stdout.endswith(report), result.stdout[-300:])
                self.assertEqual(result.stdout.count(b"Disk full"), 1)
                if game == "demo":
                    listing = golden("screen.out").replace(PLAYER_DIALOGUE, b"", 1)
                    self.assertEqual(result.stdout, listing + report)
                else:
                    self.assertEqual(result.stdout.count(b"\n  #"), 500)
                if other == "sight042.db":
                    self.assertEqual(result.file(other), b"earlier run")
                elif game == "demo":
                    self.assertEqual(result.file(other), golden("sight025.txt"))
                else:
                    self.assertGreater(len(result.file(other)), 64 * 1024)
                self.assertTrue(os.path.islink(self.path(full)))
                self.assertEqual(leftovers(self.directory), [])


class RefusedNames(FaultCase):
    def setUp(self):
        super().setUp()
        self.game()

    @harness.posix_only("a regular file on the way of a name is a POSIX matter")
    def test_turn_directory_that_is_a_regular_file(self):
        self.write("turnfile", b"not a directory")
        result = self.run_faulty(args=["turnfile"])
        self.assertEqual(result.stdout, BANNER + AFTER_TURN + file_error(
            b"UNABLE TO LOCATE PATH FOR FILE: ", b"turnfile\\target7.dat"))
        self.assertEqual(result.status, 1)
        self.assertFalse(result.exists("sight042.db"))

    def test_output_name_that_is_a_directory(self):
        for directory in ["sight042.db", "sight042.txt"]:
            with self.subTest(directory=directory):
                self.new_directory()
                self.game()
                os.mkdir(self.path(directory))
                if directory == "sight042.txt":
                    self.write("sight042.db", b"earlier rows")
                result = self.run_faulty()
                self.assertEqual(result.stdout, BANNER + AFTER_TURN +
                                 long_file_error(directory.encode(), 75))
                self.assertEqual(result.status, 1)
                if directory == "sight042.txt":
                    # The database file was begun, but the run failed: the earlier one stays.
                    self.assertEqual(result.file("sight042.db"), b"earlier rows")
                self.assertEqual(leftovers(self.directory), [])

    @harness.posix_only("the longest name part differs between hosts")
    def test_name_longer_than_the_host_accepts(self):
        # A name part of 300 bytes is more than any common file system takes (255).
        cases = [("turn directory", ["d" * 300], b"7", b"d" * 300 + b"\\target7.dat"),
                 ("player number", [], b"p" * 300, b"target" + b"p" * 300 + b".dat")]
        for what, args, player, name in cases:
            with self.subTest(what=what):
                self.new_directory()
                self.game(player=player, turn_files=False)
                result = self.run_faulty(args=args)
                self.assertEqual(result.stdout, BANNER + AFTER_TURN + long_file_error(name, 64))
                self.assertEqual(result.status, 1)


@harness.posix_only("FIFOs are a POSIX matter")
class FifoInPlaceOfAFile(FaultCase):
    def test_fifo_without_a_writer_reads_as_an_empty_file(self):
        # The open of such a FIFO would wait for a writer that never comes; the run must go on.
        empty_listing = BANNER + AFTER_TURN + b"\n"
        cases = [("hullspec.dat", 0, empty_listing), ("target7.dat", 0, empty_listing),
                 ("player.dat", 1, BANNER + unhandled(b"Input past end of file", b"0002:0002"))]
        for name, status, screen in cases:
            with self.subTest(name=name):
                self.new_directory()
                self.game()
                os.remove(self.path(name))
                os.mkfifo(self.path(name))
                result = self.run_faulty()
                self.assertEqual(result.stdout, screen)
                self.assertEqual(result.status, status)


@harness.posix_only("permissions and user ids are POSIX matters")
class PermissionDenied(FaultCase):
    def test_output_directory_without_write_permission(self):
        prefix = self.unprivileged_prefix()
        self.game()
        self.readable_by_all()
        if not prefix:
            os.chmod(self.directory, 0o555)
        result = self.run_faulty(prefix=prefix)
        self.assertEqual(result.stdout, BANNER + AFTER_TURN + long_file_error(b"sight042.db", 70))
        self.assertEqual(result.status, 1)
        self.assertFalse(result.exists("sight042.db"))

    def test_writable_outputs_in_a_directory_without_write_permission(self):
        # No new file can be made beside them, so they are written in place: the run lists the
        # turn as ever.
        prefix = self.unprivileged_prefix()
        self.demo_game()
        self.write("sight042.db", b"earlier rows")
        self.write("sight042.txt", b"earlier report")
        self.readable_by_all()
        for name in ("sight042.db", "sight042.txt"):
            os.chmod(self.path(name), 0o666)
        inodes = [os.stat(self.path(name)).st_ino for name in ("sight042.db", "sight042.txt")]
        os.chmod(self.directory, 0o555)
        result = self.run_faulty(prefix=prefix)
        os.chmod(self.directory, 0o755)
        self.assertEqual(result.status, 0)
        self.assertEqual(result.file("sight042.txt"), golden("sight025.txt"))
        self.assertEqual(result.file("sight042.db"), golden_rows(42))
        self.assertEqual([os.stat(self.path(name)).st_ino
                          for name in ("sight042.db", "sight042.txt")], inodes)

    def test_output_file_of_another_user(self):
        prefix = self.unprivileged_prefix()
        if not prefix:
            self.skipTest("needs a second user: run as root")
        self.game()
        self.write("sight042.txt", b"old report")
        self.readable_by_all()
        os.chmod(self.directory, 0o777)
        result = self.run_faulty(prefix=prefix)
        self.assertEqual(result.stdout, BANNER + AFTER_TURN + long_file_error(b"sight042.txt", 70))
        self.assertEqual(result.status, 1)
        # The database file that the failed run had begun never appears.
        self.assertFalse(result.exists("sight042.db"))
        self.assertEqual(result.file("sight042.txt"), b"old report")
        self.assertEqual(leftovers(self.directory), [])


@harness.posix_only("descriptor limits are a POSIX matter")
class TooFewFileHandles(FaultCase):
    def test_open_that_finds_no_handle_left(self):
        if harness.sanitized_binary():
            self.skipTest("the sanitizers need descriptors of their own")
        # A run holds standard input, output and error (0, 1, 2) and one descriptor per open
        # channel. When the ship position file is checked, the target file is open on channel 1;
        # when the text report is created, the target file and the database file are.
        cases = [(3 + 1, b"shipxy7.dat"), (3 + 2, b"sight042.txt")]
        for limit, name in cases:
            with self.subTest(limit=limit):
                self.new_directory()
                self.game()

                def starve(limit=limit):
                    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))

                result = self.run_faulty(preexec_fn=starve)
                self.assertEqual(result.stdout, BANNER + AFTER_TURN + long_file_error(name, 67))
                self.assertEqual(result.status, 1)
                # A database file begun before the failure is not put in place.
                self.assertFalse(result.exists("sight042.db"))
                self.assertEqual(leftovers(self.directory), [])
        # One more handle and the run goes through.
        result = self.run_faulty(preexec_fn=lambda: resource.setrlimit(
            resource.RLIMIT_NOFILE, (6, 6)))
        self.assertEqual(result.status, 0)


class StandardOutputGoesNowhere(FaultCase):
    """A console that cannot be written: the report has nowhere to go, but the exit status says
    that the run failed, and the program does not wait for anything."""

    @harness.posix_only("/dev/full is a POSIX device")
    def test_standard_output_on_a_full_device(self):
        self.game()
        with open("/dev/full", "wb") as full:
            result = self.run_faulty(stdout=full)
        self.assertEqual(result.status, 1)
        self.assertFalse(result.exists("sight042.db"))

    def test_standard_output_into_a_closed_pipe(self):
        self.game()
        reader, writer = os.pipe()
        os.close(reader)
        try:
            result = self.run_faulty(stdout=writer)
        finally:
            os.close(writer)
        self.assertEqual(result.status, 1)
        self.assertFalse(result.exists("sight042.db"))

    def test_reader_that_goes_away_after_the_prompt(self):
        # The prompt reaches the reader, which then closes its end: the listing that follows
        # finds the pipe closed, at the last flush (demo) or in the middle (wide).
        for game in ["demo", "wide"]:
            with self.subTest(game=game):
                self.new_directory()
                {"demo": self.demo_game, "wide": self.wide_game}[game]()
                self.assertEqual(self.run_with_reader_gone_after_the_prompt(), 1)



@harness.posix_only("FIFOs are a POSIX matter")
class FifoAsAnOutput(FaultCase):
    def test_fifo_without_a_reader_is_refused_at_once(self):
        # The open would wait for a reader that never comes; the run reports the file instead,
        # and the database file that it had begun leaves the earlier one.
        self.game()
        self.write("sight042.db", b"OLD")
        os.mkfifo(self.path("sight042.txt"))
        result = self.run_faulty()
        self.assertEqual(result.stdout, BANNER + AFTER_TURN + long_file_error(b"sight042.txt", 67))
        self.assertEqual(result.status, 1)
        self.assertEqual(result.file("sight042.db"), b"OLD")
        self.assertEqual(leftovers(self.directory), [])

    def test_fifo_with_a_reader_gets_the_report(self):
        self.demo_game()
        os.mkfifo(self.path("sight042.txt"))
        reader = os.open(self.path("sight042.txt"), os.O_RDONLY | os.O_NONBLOCK)
        try:
            result = self.run_faulty()
            # The whole report fits the FIFO's buffer, so it is there once the run has ended.
            received = b""
            while True:
                try:
                    chunk = os.read(reader, 65536)
                except BlockingIOError:
                    break
                if not chunk:
                    break
                received += chunk
        finally:
            os.close(reader)
        self.assertEqual(result.status, 0)
        self.assertEqual(received, golden("sight025.txt"))

    def test_signal_while_the_report_waits_for_its_reader(self):
        # The wide game's report is more than the FIFO holds: its close waits for a reader that
        # has stopped reading. A signal still ends the run there, and the database file, whose
        # close comes after, is the earlier one.
        self.wide_game()
        self.write("sight042.db", b"OLD")
        os.mkfifo(self.path("sight042.txt"))
        reader = os.open(self.path("sight042.txt"), os.O_RDONLY | os.O_NONBLOCK)
        try:
            process = subprocess.Popen([*harness.RUNNER, harness.BINARY], cwd=self.directory,
                                       stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            try:
                process.stdin.write(b"42\n")
                process.stdin.close()
                ready, _, _ = select.select([reader], [], [], 30)
                self.assertTrue(ready, "the report never reached its FIFO")
                time.sleep(0.2)
                self.assertIsNone(process.poll(), "the whole report went through the FIFO")
                process.send_signal(signal.SIGTERM)
                self.assertEqual(process.wait(timeout=30), -signal.SIGTERM)
            finally:
                process.kill()
                process.wait(timeout=60)
        finally:
            os.close(reader)
        self.assertEqual(self.read_bytes("sight042.db"), b"OLD")
        self.assertEqual(leftovers(self.directory), [])

    def read_bytes(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


@harness.posix_only("file size limits are a POSIX matter")
class FailedRerun(FaultCase):
    """A turn listed once, then listed again by a run that fails after it has created its
    outputs: each output file is afterwards the earlier run's, byte for byte, never a cut or an
    empty one."""

    def first_run(self, game):
        {"demo": self.demo_game, "wide": self.wide_game}[game]()
        first = self.run_faulty()
        self.assertEqual(first.status, 0)
        self.game_and_outputs = os.listdir(self.directory)
        return {name: first.file(name) for name in ("sight042.db", "sight042.txt")}

    def test_size_limit(self):
        # 2048 bytes (ulimit -f 2): the demo report (2439 bytes) passes it when its bytes go
        # out at the close, its database file (1307) does not, but no output is closed once
        # another has failed; both files of the wide game pass it at a write.
        limit = 2048
        cases = [("demo", b"0001:0008"), ("wide", b"0005:0001")]
        for game, location in cases:
            with self.subTest(game=game):
                self.new_directory()
                earlier = self.first_run(game)
                self.write("sight042.db", earlier["sight042.db"][:-10])  # any earlier bytes
                earlier["sight042.db"] = self.read_file("sight042.db")
                result = self.run_faulty(preexec_fn=lambda: resource.setrlimit(
                    resource.RLIMIT_FSIZE, (limit, limit)))
                self.assertEqual(result.status, 1)
                self.assertTrue(result.stdout.endswith(unhandled(b"Disk full", location)),
                                result.stdout[-300:])
                self.assertEqual(result.stdout.count(b"Disk full"), 1)
                for name in ("sight042.db", "sight042.txt"):
                    self.assertEqual(result.file(name), earlier[name], name)
                self.assertEqual(leftovers(self.directory), [])

    def test_other_failures_after_the_outputs_were_created(self):
        def report_is_a_fifo():
            os.remove(self.path("sight042.txt"))
            os.mkfifo(self.path("sight042.txt"))
            return self.run_faulty().status

        for label, rerun in [("standard output closed during the listing",
                              self.run_with_reader_gone_after_the_prompt),
                             ("the report is a FIFO that no program reads", report_is_a_fifo)]:
            with self.subTest(label):
                self.new_directory()
                earlier = self.first_run("wide")
                self.assertEqual(rerun(), 1)
                self.assertEqual(self.read_file("sight042.db"), earlier["sight042.db"])
                if label.startswith("standard output"):
                    self.assertEqual(self.read_file("sight042.txt"), earlier["sight042.txt"])
                self.assertEqual(leftovers(self.directory), [])

    def test_run_killed_while_writing(self):
        # A run that is stopped in the middle of its listing leaves the earlier outputs as they
        # were, and nothing beside them. Its new files have no names until the close, so no
        # signal leaves one, not even SIGKILL. Where new files must be named from their
        # creation (no /proc), a signal that can be caught removes them on the way out; SIGKILL
        # leaves them behind, and they must neither take the place of the earlier outputs nor
        # be taken for files of the game by a later run.
        earlier = self.first_run("wide")
        signals = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGUSR1,
                   signal.SIGRTMIN, signal.SIGRTMAX, signal.SIGKILL)
        ways = [("unnamed", lambda: [],
                 lambda process, before: unnamed_files(process.pid, self.directory) == 2),
                ("named", lambda: without_proc_prefix(self),
                 lambda process, before: len(leftovers(self.directory)) == len(before) + 2)]
        for (way, prefix, begun), signal_number in ((w, n) for w in ways for n in signals):
            with self.subTest(way=way, signal=int(signal_number)):
                left_behind = 2 if way == "named" and signal_number == signal.SIGKILL else 0
                before = leftovers(self.directory)
                process = subprocess.Popen([*prefix(), *harness.RUNNER, harness.BINARY],
                                           cwd=self.directory, stdin=subprocess.PIPE,
                                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                try:
                    process.stdin.write(b"42\n")
                    process.stdin.close()
                    # Nobody reads the screen: the listing stops in its middle, with both files
                    # begun.
                    deadline = time.monotonic() + 30
                    while not begun(process, before):
                        self.assertLess(time.monotonic(), deadline, "the outputs were never begun")
                        self.assertIsNone(process.poll(), "the run ended with its screen unread")
                        time.sleep(0.01)
                    process.send_signal(signal_number)
                    self.assertEqual(process.wait(timeout=60), -signal_number)
                finally:
                    process.kill()
                    process.wait(timeout=60)
                    process.stdout.close()
                left = leftovers(self.directory)
                self.assertEqual(len(left), len(before) + left_behind)
                self.assertEqual(sorted(name for name in os.listdir(self.directory)
                                        if name not in left),
                                 sorted(self.game_and_outputs), way)
                for name in ("sight042.db", "sight042.txt"):
                    self.assertEqual(self.read_file(name), earlier[name])
                # None of them answers to a name of the program or to the patterns of the
                # outputs.
                for name in left:
                    self.assertFalse(name.lower().startswith(("sight", "target", "shipxy",
                                                              "player")))
        left = leftovers(self.directory)
        again = self.run_faulty()
        self.assertEqual(again.status, 0)
        for name in ("sight042.db", "sight042.txt"):
            self.assertEqual(again.file(name), earlier[name])
        self.assertEqual(leftovers(self.directory), left)

    def read_file(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


@harness.posix_only("hard links, permissions and tmpfs are POSIX matters")
class InPlaceOutputs(FaultCase):
    """Outputs that no new file can take the place of are written into the file itself: their
    bytes wait until the close, so a run that fails, even after it has created every output,
    leaves them byte for byte as they were, and a run that succeeds gives every name of the
    file the new bytes."""

    OUTPUTS = ("sight042.db", "sight042.txt")
    EARLIER = {"sight042.db": b"earlier rows\r\n", "sight042.txt": b"earlier report\r\n"}
    CASES = ("hard links", "read-only directory", "no free inode", "sticky directory")

    def mount_small_tmpfs(self):
        """Mounts a small tmpfs on the scratch directory; skips where none may be mounted."""
        if os.geteuid() != 0 or shutil.which("mount") is None:
            self.skipTest("mounting a tmpfs needs root")
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m,nr_inodes=64", "tmpfs",
                                  self.directory], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if mounted.returncode != 0:
            self.skipTest("no tmpfs may be mounted here: %s" % mounted.stderr.decode().strip())

    def unmount(self, directory):
        if os.path.ismount(directory):
            subprocess.run(["umount", directory], check=True)

    def fill_inodes(self):
        for count in range(1000):
            try:
                with open(self.path("fill%03d" % count), "wb"):
                    pass
            except OSError:
                return
        self.fail("the tmpfs took 1000 files")

    def arrange(self, case):
        """The demo game and the earlier outputs, laid out for the case. Returns the command
        prefix of the run and the error number that the creation of sight042.svg meets."""
        self.new_directory()
        if case == "no free inode":
            self.mount_small_tmpfs()
        prefix, svg_number = [], 75
        if case in ("read-only directory", "sticky directory"):
            prefix = self.unprivileged_prefix()
            if case == "sticky directory" and not prefix:
                self.skipTest("needs a second user, who owns the files: run as root")
        self.demo_game()
        for name, data in self.EARLIER.items():
            self.write(name, data)
        if case == "hard links":
            for name in self.OUTPUTS:
                os.link(self.path(name), self.path("keep-" + name))
        if case in ("read-only directory", "sticky directory"):
            self.readable_by_all()
            for name in self.OUTPUTS:
                os.chmod(self.path(name), 0o666)
        if case == "read-only directory":
            os.chmod(self.directory, 0o555)
            svg_number = 70
        elif case == "no free inode":
            self.fill_inodes()
            svg_number = 67
        else:
            # Where new files can be made, the star map's name is a directory.
            os.mkdir(self.path("sight042.svg"))
            if case == "sticky directory":
                os.chmod(self.directory, 0o1777)
        return prefix, svg_number

    @contextlib.contextmanager
    def arranged(self, case):
        """arrange(case) for the body of the block; a tmpfs mounted for it goes at its end,
        however the block ends."""
        try:
            yield self.arrange(case)
        finally:
            self.unmount(self.directory)

    def names(self):
        return [name for name in os.listdir(self.directory) if name.startswith(("sight",
                                                                                 "keep-"))]

    def test_a_failed_run_leaves_them_as_they_were(self):
        limit = 2048  # the report (2439 bytes) passes it; found before the file changes
        failures = ("read-only report", "star map that cannot be made", "size limit")
        for case in self.CASES:
            for failure in failures:
                with self.subTest(case=case, failure=failure), self.arranged(case) as (
                        prefix, svg_number):
                    inodes = {name: os.stat(self.path(name)).st_ino for name in self.OUTPUTS}
                    names = sorted(self.names())
                    args, preexec_fn = (), None
                    if failure == "read-only report":
                        os.chmod(self.path("sight042.txt"), 0o444)
                        expected = BANNER + AFTER_TURN + long_file_error(b"sight042.txt", 75)
                    elif failure == "star map that cannot be made":
                        args = ("--map",)
                        expected = BANNER + AFTER_TURN + long_file_error(b"sight042.svg",
                                                                         svg_number)
                    else:
                        def preexec_fn():
                            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                    result = self.run_faulty(prefix=prefix, args=args, preexec_fn=preexec_fn)
                    self.assertEqual(result.status, 1)
                    if failure == "size limit":
                        self.assertTrue(result.stdout.endswith(unhandled(b"Disk full",
                                                                         b"0001:0008")),
                                        result.stdout[-300:])
                    else:
                        self.assertEqual(result.stdout, expected)
                    for name in self.OUTPUTS:
                        self.assertEqual(result.file(name), self.EARLIER[name], name)
                        self.assertEqual(os.stat(self.path(name)).st_ino, inodes[name])
                        if case == "hard links":
                            self.assertEqual(result.file("keep-" + name), self.EARLIER[name])
                    self.assertEqual(sorted(self.names()), names)
                    self.assertEqual(leftovers(self.directory), [])

    def test_a_run_that_succeeds_writes_every_name(self):
        for case in self.CASES:
            with self.subTest(case=case), self.arranged(case) as (prefix, _):
                inodes = {name: os.stat(self.path(name)).st_ino for name in self.OUTPUTS}
                result = self.run_faulty(prefix=prefix)
                self.assertEqual(result.status, 0)
                expected = {"sight042.db": golden_rows(42), "sight042.txt": golden("sight025.txt")}
                for name in self.OUTPUTS:
                    self.assertEqual(result.file(name), expected[name], name)
                    self.assertEqual(os.stat(self.path(name)).st_ino, inodes[name])
                    if case == "hard links":
                        self.assertEqual(result.file("keep-" + name), expected[name])
                self.assertEqual(leftovers(self.directory), [])


@harness.posix_only("permission bits, umask and access control lists are POSIX matters")
class NewFilePermissions(FaultCase):
    """The new file that takes an output's place is made with no more than 0600 (and no more
    than the target allows its owner), so that no one reads it who may not read the target, and
    then gets every permission bit and the access control list of the target."""

    def created_modes(self, umask, prefix=()):
        """Runs the program under strace; the mode of each new file's open, by output name. A
        file made without a name is known by the name that it is linked to at the close."""
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed (apt-get install strace)")
        trace = self.path("trace.out")
        completed = subprocess.run(
            [*prefix, "strace", "-f", "-qq", "-e", "trace=openat,linkat", "-o", trace,
             harness.BINARY], input=b"42\n", cwd=self.directory, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, preexec_fn=lambda: os.umask(umask), timeout=60)
        if completed.returncode != 0 and b"ptrace" in completed.stderr:
            self.skipTest("strace cannot trace here: %s" % completed.stderr.decode().strip())
        self.assertEqual(completed.returncode, 0, completed.stderr)

        def mode_of(line):
            return int(line.rsplit(",", 1)[1].split(")")[0].strip(), 8)

        def target_of(name):
            return name[1:].rsplit(".", 2)[0]

        modes, unnamed = {}, {}
        with open(trace) as f:
            for line in f:
                pid = line.split()[0]
                if "O_TMPFILE" in line:
                    unnamed[(pid, line.rsplit("=", 1)[1].strip())] = mode_of(line)
                elif line.split()[1].startswith("linkat(") and "/proc/self/fd/" in line:
                    quoted = line.split('"')
                    descriptor = quoted[1].rsplit("/", 1)[1]
                    modes[target_of(quoted[3])] = unnamed.pop((pid, descriptor))
                elif "O_CREAT" in line and ".tmp\"" in line:
                    modes[target_of(line.split('"')[1])] = mode_of(line)
        os.remove(trace)
        return modes

    def test_mode_at_creation_and_afterwards(self):
        # None: no earlier file, so the new one gets what any file created here gets.
        targets = (None, 0o600, 0o640, 0o2640, 0o1600, 0o620)
        # New files without a name, and named ones where /proc is missing.
        ways = [("unnamed", lambda: []), ("named", lambda: without_proc_prefix(self))]
        for (way, prefix), umask, target in ((w, u, t) for w in ways for u in (0o022, 0o077)
                                             for t in targets):
            with self.subTest(way=way, umask=oct(umask), target=target and oct(target)):
                self.new_directory()
                self.demo_game()
                if target is not None:
                    self.write("sight042.db", b"earlier rows\r\n")
                    os.chmod(self.path("sight042.db"), target)
                modes = self.created_modes(umask, prefix())
                allowed = 0o600 if target is None else target & 0o600
                self.assertEqual(modes.get("sight042.db"), allowed)
                self.assertEqual(modes.get("sight042.txt"), 0o600)
                final = os.stat(self.path("sight042.db")).st_mode & 0o7777
                if target is None:
                    self.assertEqual(final, 0o666 & ~umask)
                elif os.geteuid() == 0 or target & 0o2000 == 0:
                    self.assertEqual(final, target)
                else:
                    # Set-group-id only where the process may give it.
                    self.assertEqual(final & ~0o2000, target & ~0o2000)
                self.assertEqual(self.read_bytes("sight042.db"), golden_rows(42))
                self.assertEqual(leftovers(self.directory), [])

    def read_bytes(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def acl(self, name):
        """The access control list of the file as getfacl gives it, its name line left out."""
        listed = subprocess.run(["getfacl", "-p", self.path(name)], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, check=True).stdout
        return [line for line in listed.splitlines() if not line.startswith(b"# file:")]

    def setfacl(self, *args):
        if shutil.which("setfacl") is None or shutil.which("getfacl") is None:
            self.skipTest("setfacl and getfacl are not installed (apt-get install acl)")
        done = subprocess.run(["setfacl", *args], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        if done.returncode != 0:
            self.skipTest("the file system here keeps no access control lists: %s"
                          % done.stderr.decode().strip())

    def test_owner_and_group_kept(self):
        # A new file starts with the process's user and group, or the directory's group where
        # the directory is set-group-id: the target's owner and group must come back either way.
        if os.geteuid() != 0:
            self.skipTest("giving a file another owner needs root")
        try:
            nobody = pwd.getpwnam("nobody")
        except KeyError:
            self.skipTest("no user nobody")
        other = (nobody.pw_uid, nobody.pw_gid)
        cases = (  # (way, directory's group or None when not set-group-id, target's owner)
            ("unnamed", other[1], (0, 0)), ("unnamed", None, other),
            ("unnamed", other[1], other), ("named", other[1], (0, 0)), ("named", None, other))
        for way, directory_group, owner in cases:
            with self.subTest(way=way, directory_group=directory_group, owner=owner):
                if way == "named" and harness.sanitized_binary():
                    self.skipTest("the sanitizers' leak check needs /proc")
                prefix = without_proc_prefix(self) if way == "named" else []
                self.new_directory()
                self.demo_game()
                if directory_group is not None:
                    os.chown(self.directory, 0, directory_group)
                    os.chmod(self.directory, 0o2755)
                self.write("sight042.db", b"earlier rows\r\n")
                os.chown(self.path("sight042.db"), *owner)
                os.chmod(self.path("sight042.db"), 0o640)
                result = self.run_faulty(prefix=prefix)
                self.assertEqual(result.status, 0)
                self.assertEqual(result.file("sight042.db"), golden_rows(42))
                status = os.stat(self.path("sight042.db"))
                self.assertEqual((status.st_uid, status.st_gid), owner)
                self.assertEqual(status.st_mode & 0o7777, 0o640)
                self.assertEqual(leftovers(self.directory), [])

    def test_access_control_list_kept(self):
        try:
            user = pwd.getpwnam("nobody").pw_uid
        except KeyError:
            self.skipTest("no user nobody")
        self.demo_game()
        self.write("sight042.db", b"earlier rows\r\n")
        os.chmod(self.path("sight042.db"), 0o600)
        self.setfacl("-m", "u:%d:rw,g::-,m::rw" % user, self.path("sight042.db"))
        before = self.acl("sight042.db")
        mode = os.stat(self.path("sight042.db")).st_mode
        result = self.run_faulty()
        self.assertEqual(result.status, 0)
        self.assertEqual(result.file("sight042.db"), golden_rows(42))
        self.assertEqual(self.acl("sight042.db"), before)
        self.assertEqual(os.stat(self.path("sight042.db")).st_mode, mode)
        self.assertEqual(leftovers(self.directory), [])

    def test_default_access_control_list_of_the_directory(self):
        # No earlier file: the new one gets the list that any file created here gets.
        self.demo_game()
        self.setfacl("-d", "-m", "u:%d:rw" % os.getuid(), self.directory)
        with open(self.path("created-here"), "wb"):
            pass
        result = self.run_faulty()
        self.assertEqual(result.status, 0)
        expected = [line for line in self.acl("created-here") if not line.startswith(b"#")]
        for name in ("sight042.db", "sight042.txt"):
            self.assertEqual([line for line in self.acl(name) if not line.startswith(b"#")],
                             expected, name)
        self.assertEqual(leftovers(self.directory), [])


def golden_rows(turn):
    """The demo game's database file for another turn than the golden one (25)."""
    return b"".join(b"%d" % turn + row[2:] + b"\r\n"
                    for row in golden("sight025.db").split(b"\r\n")[:-1])


@harness.posix_only("memory limits, /dev/zero and FIFOs are POSIX matters")
class PlayerFileWithoutALineEnd(FaultCase):
    """A text holds at most 32767 characters: player.dat is read no further than that, however
    much it holds, and the report comes at once, in little memory."""

    REPORT = BANNER + unhandled(b"Illegal function call", b"0002:0002")

    def setUp(self):
        super().setUp()
        self.game(turn_files=False)
        os.remove(self.path("player.dat"))

    def assert_reported(self, result):
        self.assertEqual(result.stdout, self.REPORT)
        self.assertEqual(result.status, 1)

    def test_huge_file_under_a_memory_limit(self):
        with open(self.path("player.dat"), "wb") as f:
            for _ in range(100):
                f.write(b"7" * (1 << 20))
        # 64 MiB of address space: the program needs a few; the file is 100 MiB. The
        # sanitizers reserve terabytes of address space for themselves, so there the limit goes.
        limit = None if harness.sanitized_binary() else 64 << 20
        self.assert_reported(self.run_faulty(preexec_fn=None if limit is None else lambda: (
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))))

    def test_endless_device(self):
        os.symlink("/dev/zero", self.path("player.dat"))
        self.assert_reported(self.run_faulty())

    def test_endless_fifo(self):
        # `yes 7` writes "7" and LF for ever: a lone LF does not end a line.
        os.mkfifo(self.path("player.dat"))
        holder = os.open(self.path("player.dat"), os.O_RDONLY | os.O_NONBLOCK)
        writer = subprocess.Popen(["yes", "7"], stdout=os.open(self.path("player.dat"),
                                                                 os.O_WRONLY))
        try:
            select.select([holder], [], [], 30)
            self.assert_reported(self.run_faulty())
        finally:
            writer.kill()
            writer.wait(timeout=60)
            os.close(holder)


@harness.posix_only("several runs in one directory at once: a POSIX test machine's matter")
class ConcurrentRuns(FaultCase):
    ROUNDS = 10
    RUNS_PER_GAME = 6

    def run_in(self, args, stdin=b"25\n"):
        completed = subprocess.run([*harness.RUNNER, harness.BINARY, *args], input=stdin,
                                   cwd=self.directory, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=120)
        return completed.returncode, completed.stdout, completed.stderr

    def outputs(self):
        return tuple(harness.Result(self.directory, subprocess.CompletedProcess([], 0)).file(name)
                     for name in ("sight025.db", "sight025.txt"))

    def test_two_games_listed_at_once_into_one_directory(self):
        # The demo game here and one with more ships in b/ (its turn files): both list turn 25
        # into sight025.db and sight025.txt of this directory, of different sizes.
        self.demo_game()
        generator = os.environ["FARWATCHER_DEMO_GAME"]
        subprocess.run([generator, self.path("b"), "--ships", "40", "--seed", "9"], check=True)
        expected = {}
        for args in ([], ["b"]):
            status, _, _ = self.run_in(args)
            self.assertEqual(status, 0)
            expected[tuple(args)] = self.outputs()
        self.assertNotEqual(expected[()], expected[("b",)])
        allowed = set(expected.values())
        with concurrent.futures.ThreadPoolExecutor(2 * self.RUNS_PER_GAME) as pool:
            for round_number in range(self.ROUNDS):
                jobs = [pool.submit(self.run_in, args)
                        for _ in range(self.RUNS_PER_GAME) for args in ([], ["b"])]
                for job in jobs:
                    status, _, stderr = job.result()
                    self.assertEqual((status, stderr), (0, b""))
                db, txt = self.outputs()
                self.assertIn(db, {pair[0] for pair in allowed}, "round %d" % round_number)
                self.assertIn(txt, {pair[1] for pair in allowed}, "round %d" % round_number)
                self.assertEqual(leftovers(self.directory), [])

    def test_first_runs_at_once(self):
        # Each asks for the player number, writes player.dat and reads it back while the
        # others write it too.
        self.demo_game()
        for round_number in range(5):
            os.remove(self.path("player.dat"))
            with concurrent.futures.ThreadPoolExecutor(10) as pool:
                results = list(pool.map(lambda _: self.run_in([], b"7\n25\n"), range(10)))
            for status, stdout, stderr in results:
                self.assertEqual((status, stderr), (0, b""), stdout[-200:])
                # A run that starts once another has stored the number reads it and asks for
                # no number: it takes the 7 for the turn.
                if stdout != golden("screen.out"):
                    self.assertTrue(stdout.startswith(BANNER + TURN_PROMPT + b"\n\n"),
                                    stdout[-300:])
            with open(self.path("player.dat"), "rb") as f:
                self.assertEqual(f.read(), b"7\r\n")
            self.assertEqual(leftovers(self.directory), [])


@harness.requires_tool("tmux", "the terminal tests need it (apt-get install tmux)")
@harness.posix_only("the terminal is a POSIX one")
class SignalsAtAPrompt(FaultCase):
    """A signal that ends the run while it reads keys must leave the terminal as it found it,
    and the process must still end by that signal."""

    def program_pid(self, session):
        """The program: the process below the pane's shell that runs the binary."""
        parents = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    # The fields after the command name in parentheses: state, parent, ...
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                continue
        below = {int(session.tmux("display-message", "-p", "-t", session.target,
                                  "#{pane_pid}").strip())}
        binary = os.path.realpath(harness.BINARY)
        while True:
            children = {pid for pid, parent in parents.items() if parent in below} - below
            if not children:
                self.fail("the program's process was not found")
            for pid in children:
                try:
                    if os.path.realpath("/proc/%d/exe" % pid) == binary:
                        return pid
                except OSError:
                    pass
            below |= children

    def test_signals_that_end_the_run(self):
        hit_any_key = "Hit any key to return to system"
        cases = [(signal.SIGUSR1, "Current Turn # ? "), (signal.SIGALRM, "Current Turn # ? "),
                 (signal.SIGTERM, "Current Turn # ? "), (signal.SIGUSR1, hit_any_key),
                 (signal.SIGVTALRM, hit_any_key)]
        for number, prompt in cases:
            with self.subTest(signal=number.name, prompt=prompt):
                self.new_directory()
                self.demo_game()
                if prompt == hit_any_key:
                    self.write("player.dat", b"")  # the report of an empty player.dat waits
                session = tmux_session.TmuxSession([harness.BINARY], self.directory)
                self.addCleanup(session.close)
                session.wait_for_key_read(prompt)
                os.kill(self.program_pid(session), number)
                self.assertEqual(session.wait_for_exit(), 128 + number)
                before, after = session.terminal_settings()
                self.assertEqual(after, before, "the terminal settings must be as before the run")
                session.close()

if __name__ == "__main__":
    harness.main()
