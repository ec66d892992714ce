#!/usr/bin/python3
# Writes data/mm2test.prm: the MM2 (1991) values keyed by QFX types with the
# Lennard-Jones and charge terms that the MM2-Test force field sums.
import os
import sys

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_qfxconst  # noqa: E402

if __name__ == "__main__":
    make_qfxconst.build("mm2test")
