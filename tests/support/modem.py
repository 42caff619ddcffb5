#!/usr/bin/python3
"""A modem on a pseudo-terminal for the dial-up tests.

Writes the terminal's device name to --devfile, logs every command line it
receives to --log ("ATZ", "ATDT555", ...), echoes what it reads as a modem
does, answers AT commands with OK and each dial (ATD...) with the next word
of --answers (the last word serves every later dial):
  connect     CONNECT 33600
  busy        BUSY
  nocarrier   NO CARRIER
  nodialtone  NO DIALTONE
  silence     nothing
With --mute it answers nothing at all, as a modem that is switched off.
"""

import argparse
import os
import select
import signal
import sys
import time
import tty

REPLIES = {
    "connect": b"CONNECT 33600",
    "busy": b"BUSY",
    "nocarrier": b"NO CARRIER",
    "nodialtone": b"NO DIALTONE",
    "silence": None,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devfile", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--answers", default="connect")
    parser.add_argument("--mute", action="store_true")
    args = parser.parse_args()
    answers = args.answers.split(",")
    for word in answers:
        if word not in REPLIES:
            sys.exit("unknown answer: " + word)

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    master, slave = os.openpty()
    tty.setraw(slave)
    # The slave stays open here, so that the line lives between dials.
    tmp = args.devfile + ".tmp"
    with open(tmp, "w") as f:
        f.write(os.ttyname(slave))
    os.rename(tmp, args.devfile)

    dials = 0
    pending = b""
    while True:
        ready, _, _ = select.select([master], [], [], 1.0)
        if not ready:
            continue
        try:
            data = os.read(master, 1024)
        except OSError:
            time.sleep(0.05)
            continue
        if not data:
            continue
        if not args.mute:
            os.write(master, data)
        pending += data
        while b"\r" in pending:
            line, pending = pending.split(b"\r", 1)
            line = line.strip()
            if not line:
                continue
            with open(args.log, "a") as log:
                log.write(line.decode("latin-1") + "\n")
            if args.mute or not line.upper().startswith(b"AT"):
                continue
            if line.upper().startswith(b"ATD"):
                reply = REPLIES[answers[min(dials, len(answers) - 1)]]
                dials += 1
                time.sleep(0.1)
            else:
                reply = b"OK"
            if reply is not None:
                os.write(master, b"\r\n" + reply + b"\r\n")


if __name__ == "__main__":
    main()
