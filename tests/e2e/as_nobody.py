"""Runs end-to-end suites once more as the unprivileged user nobody, when this process is root.

Root may write where no one else may, so a suite run only as root can pass with rules that
would fail for a user: a directory without write permission, a file of another user, the new
file beside an output that cannot be made. The suites, the golden files, the binary and the demo
game generator are copied to a scratch directory that nobody can read, so the build may lie where
only root can reach it (a home directory of mode 700).

    as_nobody.py PATH-TO-FARWATCHER SUITE...     (SUITE: faults for tests/e2e/faults_e2e.py)

Exit status 77 (a skip for CTest) when this process is not root or there is no way to become
nobody; otherwise that of the first suite that fails, or 0.
"""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))


def switch_prefix(user):
    """The command prefix that runs a command as `user`, or None."""
    candidates = [["setpriv", "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid,
                   "--clear-groups"],
                  ["runuser", "-u", user.pw_name, "--"]]
    for prefix in candidates:
        if shutil.which(prefix[0]) is None:
            continue
        if subprocess.run([*prefix, "true"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return prefix
    return None


def copy_readable(source, target):
    if os.path.isdir(source):
        shutil.copytree(source, target)
    else:
        shutil.copy2(source, target)
    for root, dirs, files in os.walk(target):
        os.chmod(root, 0o755)
        for name in files:
            os.chmod(os.path.join(root, name), 0o755)
    os.chmod(target, 0o755)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: %s PATH-TO-FARWATCHER SUITE..." % sys.argv[0])
    binary, suites = os.path.abspath(sys.argv[1]), sys.argv[2:]
    if os.geteuid() != 0:
        print("not root: the suites run as this user already")
        return SKIP
    try:
        user = pwd.getpwnam("nobody")
    except KeyError:
        print("no user nobody")
        return SKIP
    prefix = switch_prefix(user)
    if prefix is None:
        print("neither setpriv nor runuser can switch to nobody here")
        return SKIP

    scratch = tempfile.mkdtemp(prefix="farwatcher-as-nobody-")
    try:
        os.chmod(scratch, 0o755)
        copy_readable(HERE, os.path.join(scratch, "e2e"))
        copy_readable(os.path.join(HERE, "..", "golden"), os.path.join(scratch, "golden"))
        copy_readable(binary, os.path.join(scratch, os.path.basename(binary)))
        environment = dict(os.environ)
        generator = environment.get("FARWATCHER_DEMO_GAME")
        if generator:
            environment["FARWATCHER_DEMO_GAME"] = os.path.join(scratch,
                                                               os.path.basename(generator))
            copy_readable(generator, environment["FARWATCHER_DEMO_GAME"])
        # Python's caches stay out of the copies, which nobody may not write.
        environment["PYTHONDONTWRITEBYTECODE"] = "1"
        for suite in suites:
            print("== %s as nobody" % suite, flush=True)
            status = subprocess.run(
                [*prefix, sys.executable, os.path.join(scratch, "e2e", suite + "_e2e.py"),
                 os.path.join(scratch, os.path.basename(binary))],
                cwd=scratch, env=environment).returncode
            if status != 0:
                return status
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
