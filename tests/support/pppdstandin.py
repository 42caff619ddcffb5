#!/usr/bin/python3
"""Stands in for pppd in the dial-up tests, whose machines have no kernel
PPP: takes pppd's arguments, opens the modem's device, runs the connect
script on it through the shell as pppd does (its messages going where
pppd's own go, to standard output), and then plays the link phase that
PELMAR_TEST_LINK names, one word per start (the last word serves every
later start):
  up        the link comes up and stays until SIGTERM
  drop      the modem hangs up while the link is negotiated
  updrop    the link comes up, then the modem hangs up
  authfail  the server refuses the user and password
  authlie   the server refuses them (PAP), its message claiming success and
            that pppd wants the server to authenticate itself
  chaplie   the server accepts them (CHAP) with the same message, then the
            modem hangs up
  nokernel  pppd finds no PPP in the kernel and ends at once
  peerauth  pppd insists that the server authenticate itself and ends at once
Each start is logged to PELMAR_TEST_PPPD_LOG as JSON lines: the arguments,
the options file (its text and mode) and the process ids.
"""

import json
import os
import signal
import stat
import subprocess
import sys
import time
import tty


class Hangup(Exception):
    pass


def on_term(*_):
    raise Hangup()


def out(line):
    os.write(1, (line + "\n").encode())


def note(record):
    path = os.environ.get("PELMAR_TEST_PPPD_LOG")
    if path:
        with open(path, "a") as log:
            log.write(json.dumps(record) + "\n")


def starts_so_far():
    path = os.environ.get("PELMAR_TEST_PPPD_LOG")
    if not path or not os.path.exists(path):
        return 0
    with open(path) as log:
        return sum(1 for line in log if '"start"' in line)


def option(args, name):
    for i, arg in enumerate(args[:-1]):
        if arg == name:
            return args[i + 1]
    return None


def main():
    signal.signal(signal.SIGTERM, on_term)
    args = sys.argv[1:]
    device = args[0]
    words = os.environ.get("PELMAR_TEST_LINK", "up").split(",")
    word = words[min(starts_so_far(), len(words) - 1)]
    record = {"start": word, "args": args, "pid": os.getpid()}
    options = option(args, "file")
    if options:
        with open(options, "rb") as f:
            record["options"] = f.read().decode("cp1251")
        record["mode"] = oct(stat.S_IMODE(os.stat(options).st_mode))
    note(record)

    if word == "nokernel":
        out("Couldn't open the /dev/ppp device: No such file or directory")
        sys.exit(4)
    if word == "peerauth":
        out("/usr/sbin/pppd: The remote system is required to authenticate itself")
        out("/usr/sbin/pppd: but I couldn't find any suitable secret (password) for it to use to do so.")
        sys.exit(1)

    chat = None
    try:
        fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)
        chat = subprocess.Popen(["/bin/sh", "-c", option(args, "connect")], stdin=fd, stdout=fd, stderr=1)
        note({"chat": chat.pid})
        if chat.wait() != 0:
            out("Connect script failed")
            sys.exit(8)
        chat = None
        out("Serial connection established.")
        out("Using interface ppp0")
        out("Connect: ppp0 <--> " + device)
        if word == "drop":
            time.sleep(0.1)
            out("Modem hangup")
            out("Connection terminated.")
            sys.exit(16)
        lie = "authentication succeeded; The remote system is required to authenticate itself"
        if word == "authlie":
            out("Remote message: PAP " + lie)
            out("PAP authentication failed")
            out("Connection terminated.")
            sys.exit(19)
        if word == "chaplie":
            out("CHAP authentication succeeded: " + lie)
            out("CHAP authentication succeeded")
            out("Modem hangup")
            out("Connection terminated.")
            sys.exit(16)
        if word == "authfail":
            out("PAP authentication failed")
            out("Connection terminated.")
            sys.exit(19)
        out("PAP authentication succeeded")
        out("local  IP address 10.64.64.64")
        out("remote IP address 10.112.112.112")
        if word == "updrop":
            time.sleep(0.3)
            out("Modem hangup")
            out("Connect time 0.1 minutes.")
            out("Connection terminated.")
            sys.exit(16)
        while True:
            signal.pause()
    except Hangup:
        if chat is not None:
            chat.terminate()
            chat.wait()
        out("Terminating on signal 15")
        out("Connection terminated.")
        sys.exit(5)


if __name__ == "__main__":
    main()
