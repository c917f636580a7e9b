"""Starts a program of the program folder under the harness and prints the
accessibility tree of its windows, with a screenshot: how a scenario's
author learns the names to use.
Usage: BRV_BIN_DIR=build/bin python3 dump_tree.py [--wait S] PROGRAM [ARGS...]"""
import sys
import time

from harness import Session


def main():
    args = sys.argv[1:]
    settle = 3.0
    if args[:1] == ["--wait"]:
        settle = float(args[1])
        args = args[2:]
    session = Session("dump-tree")
    try:
        program = session.start(args[0], *args[1:])
        program.app()
        time.sleep(settle)  # a tool, not a test: let the windows settle
        for w in program.windows():
            print(session.a11y.describe(w))
        session.screenshot("tree")
        print(program.stderr())
    finally:
        session.close()


if __name__ == "__main__":
    main()
