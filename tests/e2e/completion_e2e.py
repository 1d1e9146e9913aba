"""The bash completion of completions/farwatcher: sourced in bash, its function is called on a
table of partial command lines, each split into words as bash splits them (COMP_WORDS, with '='
a word of its own), in a directory with a game, sight files and other directories; the
completions it offers (COMPREPLY) are compared with what each line should offer.
"""

import os
import subprocess

import game_files as gf
import harness

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "completions",
                      "farwatcher")

# The words of a partial line (the last is the one being completed) and the completions.
CASES = [
    (["farwatcher", ""], ["RESET", "game", "reset", "turns"]),
    (["farwatcher", "--tr"], ["--track"]),
    (["farwatcher", "--"], ["--", "--directory", "--help", "--inbound", "--map", "--player",
                            "--reset", "--track", "--turn", "--version"]),
    (["farwatcher", "-"], ["-C", "-V", "-h", "-p", "-t", "--", "--directory", "--help",
                           "--inbound", "--map", "--player", "--reset", "--track", "--turn",
                           "--version"]),
    # Directories for -C and the turn-file directory; RESET beside those that start like it.
    (["farwatcher", "-C", ""], ["game", "reset", "turns"]),
    (["farwatcher", "-c", "g"], ["game"]),
    (["farwatcher", "--directory", "=", "t"], ["turns"]),
    (["farwatcher", "--directory", "=", ""], ["game", "reset", "turns"]),
    (["farwatcher", "--turn", "25", "t"], ["turns"]),
    (["farwatcher", "re"], ["RESET", "reset"]),
    (["farwatcher", "-C", "game", "s"], ["sub"]),
    # After --, no option and no RESET: the words are the directory.
    (["farwatcher", "--", "-"], []),
    (["farwatcher", "--", "re"], ["reset"]),
    # The player numbers; nothing for a turn.
    (["farwatcher", "-p", ""], ["1", "10", "11", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B"]),
    (["farwatcher", "--player", "=", "b"], ["B"]),
    (["farwatcher", "-t", ""], []),
    # Ship ids from the sight files of the directory the run would work in (-C), each once.
    (["farwatcher", "--track", ""], ["12"]),
    (["farwatcher", "-C", "game", "--track", ""], ["401", "44", "7"]),
    (["farwatcher", "--directory", "=", "game", "--track", "4"], ["401", "44"]),
    (["farwatcher", "-C", "game", "--track", "=", "4"], ["401", "44"]),
    (["farwatcher", "-C", "game", "--track", "44", ""], ["401", "44", "7"]),
    (["farwatcher", "-C", "game", "--track", "44,4"], ["44,401", "44,44"]),
    (["farwatcher", "-C", "game", "--track", "44", "--m"], ["--map"]),
    (["farwatcher", "-C", "game", "-C", "sub", "--track", ""], []),
    (["farwatcher", "-C", os.sep, "-C", "nowhere", "--track", ""], []),
    # The planets that --inbound lists: the destinations of the latest sight file only.
    (["farwatcher", "-C", "turns/fleet", "--inbound", ""], ["12", "206"]),
    (["farwatcher", "-C", "turns/fleet", "--inbound", "12,2"], ["12,206"]),
    (["farwatcher", "-C", "turns/fleet", "--inbound", "12", ""], ["12", "206"]),
    (["farwatcher", "-C", "turns/fleet", "-t", "24", "--inbound", ""], ["300"]),
    (["farwatcher", "-C", "turns/fleet", "--turn", "=", "24", "--inbound", "3"], ["300"]),
    (["farwatcher", "--inbound", ""], []),
    (["farwatcher", "--in"], ["--inbound"]),
]


@harness.requires_tool("bash")
class Completion(harness.FarwatcherCase):
    def setUp(self):
        super().setUp()
        for directory in ("game/sub", "reset", "turns/fleet"):
            os.makedirs(self.path(directory))
        self.write("hullspec.dat")
        # A row whose quoted name holds a line end: the part after it is no row of its own.
        self.write("game/sight025.db", b"25,44,A,1,1,0,???,5,H,0,0,N\r\n"
                                       b'25,401,A,1,1,0,???,5,H,0,0,"x\r\n3,4"\r\n')
        self.write("game/SIGHT024.DB", b"24,7,A,1,1,0,???,5,H,0,0,N\r\n"
                                       b"24,44,A,1,1,0,???,5,H,0,0,N\r\n24,0,x\r\n24,501,x\r\n")
        self.write("sight001.db", b"1,12,A,1,1,0,???,5,H,0,0,N\r\n")
        self.write("sight1.db", b"1,99,A,1,1,0,???,5,H,0,0,N\r\n")  # not a sight file's name
        # --inbound's planets: those of the latest file, 25; 300 is only in turn 24's.
        self.write("turns/fleet/planet.nm", gf.planet_names(["P%d" % n for n in range(1, 501)]))
        self.write("turns/fleet/xyplan.dat", gf.planet_coordinates(
            {12: (1000, 1000), 206: (1200, 1000), 300: (1500, 1500)}))
        self.write("turns/fleet/sight024.db", b"24,5,A,1000,1100,9,180,5,H,0,300,N\r\n")
        self.write("turns/fleet/sight025.db", b"25,5,A,1000,1100,9,180,5,H,0,12,N\r\n"
                                        b"25,6,A,1200,1100,9,180,5,H,0,206,N\r\n")

    def completions(self, words):
        script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); '
                  'COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=(); '
                  '_farwatcher farwatcher "${COMP_WORDS[COMP_CWORD]}" '
                  '"${COMP_WORDS[COMP_CWORD - 1]}"; printf "%s\\n" "${COMPREPLY[@]}"')
        # The program under test is the farwatcher that the script finds on PATH.
        env = dict(os.environ, PATH=os.path.dirname(harness.BINARY) + os.pathsep +
                   os.environ.get("PATH", ""))
        completed = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash",
                                    SCRIPT, *words],
                                   cwd=self.directory, env=env, capture_output=True, text=True,
                                   timeout=30)
        self.assertEqual(completed.stderr, "")
        self.assertEqual(completed.returncode, 0)
        return sorted(line for line in completed.stdout.split("\n") if line)

    def test_partial_lines(self):
        for words, expected in CASES:
            with self.subTest(words=words):
                self.assertEqual(self.completions(words), sorted(expected))

    def test_registered_for_the_program(self):
        completed = subprocess.run(["bash", "--norc", "--noprofile", "-c",
                                    'source "$1"; complete -p farwatcher', "bash", SCRIPT],
                                   capture_output=True, text=True, timeout=30)
        self.assertEqual(completed.stdout, "complete -F _farwatcher farwatcher\n")


if __name__ == "__main__":
    harness.main()
