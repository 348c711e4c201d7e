#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal as a person would: waits for each prompt to appear before
typing its answer, then prints everything the terminal showed and exits with the command's status.

usage: at_terminal.py PROMPT ANSWER [PROMPT ANSWER ...] -- COMMAND [ARGS ...]
"""
import os
import pty
import select
import signal
import sys

args = sys.argv[1:]
split = args.index("--")
pairs, command = args[:split], args[split + 1:]
pid, fd = pty.fork()
if pid == 0:
    os.execvp(command[0], command)

shown = b""


def read_some(timeout):
    global shown
    ready, _, _ = select.select([fd], [], [], timeout)
    if not ready:
        return False
    try:
        data = os.read(fd, 4096)
    except OSError:  # the command ended and closed the terminal
        return False
    shown += data
    return bool(data)


for prompt, answer in zip(pairs[0::2], pairs[1::2]):
    while prompt.encode() not in shown:
        if not read_some(30):
            sys.stdout.write(shown.decode(errors="replace"))
            sys.exit(f"no prompt {prompt!r}")
    os.write(fd, answer.encode() + b"\n")
while read_some(30):
    pass
# A command still waiting for input once everything is answered would wait for ever: after 30
# seconds more it is stopped, and the run fails, rather than hanging the suite.
def stop(*_):
    os.kill(pid, signal.SIGKILL)


signal.signal(signal.SIGALRM, stop)
signal.alarm(30)
_, status = os.waitpid(pid, 0)
signal.alarm(0)
sys.stdout.write(shown.decode(errors="replace"))
sys.exit(os.waitstatus_to_exitcode(status))
