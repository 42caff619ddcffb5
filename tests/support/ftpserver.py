#!/usr/bin/python3
"""FTP server for the tests: one user with a password over a folder.

Writes its port to --portfile once it listens. --locked folders (relative
to the root) cannot be entered. --die-after N ends the process after N bytes
went over a data connection, --stop-after N freezes it there (a hung server).
--throttle limits each data connection to that many bytes a second.
--refuse COMMAND answers every use of that command (RNFR, DELE, ...) with 550;
--refuse "COMMAND PREFIX" only its uses on names that begin with PREFIX.
--size-reply N answers every SIZE with "213 N", whatever the file's size.
--no-replace refuses to rename onto a file that exists, as some servers do.
--endless-listing answers every folder listing with names that never end.
--codepage CP speaks names in that code page (commands, replies, listings)
and announces no UTF8 in FEAT, as servers of Windows-1251 names do.
--human-sizes gives sizes in LIST lines as "1.0K", "2.5M".
--autorename stores an upload onto a name that exists as NAME.1, NAME.2, ...
--refuse-connections greets every connection with 421 and closes it.
--commands FILE appends every command it receives to FILE, one a line, the
password left out; a line whose bytes are not UTF-8 is written as "cp1251:"
and the line read in Windows-1251.
--quota N lets the served folder hold N bytes in all: an upload beyond that
keeps what fits, is read to its end and answered with --quota-reply
("552 Disk quota exceeded." unless given; lines of a multi-line reply apart
by "\n").
--cut-after N cuts the line (the data and the control connection) once, when
a data connection moved N bytes; the server goes on.
--drop-reply "COMMAND [PREFIX]" carries out the first such command but never
answers it: the control connection closes instead, as a line cut just then.
--reply "COMMAND [PREFIX]=TEXT" answers every such command with TEXT and does
nothing else ("OPTS UTF8=451 Not possible", "PASV=502 Not here").
--raw-names keeps names as the disk's bytes, as many servers do: a name in
a command is taken byte for byte, listings give the bytes on the disk.
--no-utf8 announces no UTF8 in FEAT (names are not converted for that).
--feat-prefixed writes each FEAT line as "211-FEATURE".
--folder-first NAME puts a folder's line of that name first in every LIST.
"""
import argparse
import os
import signal
import time

from pyftpdlib import handlers as handlers_module
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

p = argparse.ArgumentParser()
p.add_argument("--root", required=True)
p.add_argument("--user", required=True)
p.add_argument("--password", required=True)
p.add_argument("--portfile", required=True)
p.add_argument("--locked", action="append", default=[])
p.add_argument("--die-after", type=int, default=-1)
p.add_argument("--stop-after", type=int, default=-1)
p.add_argument("--throttle", type=int, default=0)
p.add_argument("--refuse", action="append", default=[])
p.add_argument("--size-reply", type=int, default=-1)
p.add_argument("--no-replace", action="store_true")
p.add_argument("--endless-listing", action="store_true")
p.add_argument("--codepage", default="")
p.add_argument("--human-sizes", action="store_true")
p.add_argument("--autorename", action="store_true")
p.add_argument("--refuse-connections", action="store_true")
p.add_argument("--commands", default="")
p.add_argument("--quota", type=int, default=-1)
p.add_argument("--quota-reply", default="552 Disk quota exceeded.")
p.add_argument("--cut-after", type=int, default=-1)
p.add_argument("--drop-reply", default="")
p.add_argument("--reply", action="append", default=[])
p.add_argument("--raw-names", action="store_true")
p.add_argument("--no-utf8", action="store_true")
p.add_argument("--feat-prefixed", action="store_true")
p.add_argument("--folder-first", default="")
a = p.parse_args()

# what happened once in this server's life
once = {"cut": False, "dropped": False}


def matches(spec, cmd, arg):
    # "COMMAND" or "COMMAND PREFIX"
    name, _, prefix = spec.partition(" ")
    return cmd.upper() == name.upper() and (arg or "").startswith(prefix)


def folder_bytes(path):
    total = 0
    for top, _, files in os.walk(path):
        for f in files:
            try:
                total += os.lstat(os.path.join(top, f)).st_size
            except OSError:
                pass
    return total

authorizer = DummyAuthorizer()
authorizer.add_user(a.user, a.password, a.root, perm="elradfmwMT")
for folder in a.locked:
    authorizer.override_perm(a.user, os.path.join(a.root, folder), perm="", recursive=True)

base = DTPHandler
if a.throttle > 0:
    base = ThrottledDTPHandler
    base.read_limit = a.throttle
    base.write_limit = a.throttle


class Dtp(base):
    room = None  # bytes the quota leaves this upload
    over = False  # the upload did not fit

    def _check(self):
        moved = self.tot_bytes_sent + self.tot_bytes_received
        if a.die_after >= 0 and moved >= a.die_after:
            os._exit(3)
        if a.stop_after >= 0 and moved >= a.stop_after:
            os.kill(os.getpid(), signal.SIGSTOP)
        if a.cut_after >= 0 and moved >= a.cut_after and not once["cut"] and not self._closed:
            once["cut"] = True
            self._resp = ()
            self.cmd_channel.close()

    def send(self, data):
        result = super().send(data)
        self._check()
        return result

    def handle_read(self):
        if a.quota >= 0 and self.receive and self.file_obj is not None:
            self._read_within_quota()
        else:
            super().handle_read()
        self._check()

    def _read_within_quota(self):
        try:
            chunk = self.recv(self.ac_in_buffer_size)
        except handlers_module.RetryError:
            return
        except OSError:
            self.handle_error()
            return
        self.tot_bytes_received += len(chunk)
        if not chunk:
            return
        if self.room is None:
            self.file_obj.flush()
            self.room = a.quota - folder_bytes(a.root)
        keep = chunk[:max(self.room, 0)]
        self.room -= len(keep)
        self.file_obj.write(keep)
        if len(keep) < len(chunk):
            self.over = True

    def handle_close(self):
        if self.over and not self._closed:
            self.transfer_finished = False
            self._resp = (a.quota_reply.replace("\n", "\r\n"), handlers_module.logger.warning)
            self.close()
            return
        super().handle_close()

    # the event loop calls this name, bound to the base class's reader
    handle_read_event = handle_read


class EndlessNames:
    # a producer the data channel asks for more forever
    line = b"x" * 1000 + b"\r\n"

    def more(self):
        return self.line * 64


def human(size):
    for unit in ("", "K", "M", "G"):
        if size < 1024 or unit == "G":
            return str(size) if not unit else "%.1f%s" % (size, unit)
        size /= 1024.0


MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def list_line(folder, name):
    st = os.lstat(os.path.join(folder, name))
    kind = "d" if os.path.isdir(os.path.join(folder, name)) else "-"
    size = human(st.st_size) if a.human_sizes else str(st.st_size)
    t = time.gmtime(st.st_mtime)
    return "%srw-r--r--   1 owner    group %12s %s %2d %02d:%02d %s" % (
        kind, size, MONTHS[t.tm_mon - 1], t.tm_mday, t.tm_hour, t.tm_min, name)


class Handler(FTPHandler):
    dropping = False  # the reply to the command under way goes unsent

    if a.raw_names:
        unicode_errors = "surrogateescape"

    def handle(self):
        if a.refuse_connections:
            self.push("421 Too many connections from your address.\r\n")
            self.close_when_done()
            return
        super().handle()

    def decode(self, data):
        if a.codepage:
            return data.decode(a.codepage, self.unicode_errors)
        return super().decode(data)

    def push(self, s):
        if a.codepage:
            return handlers_module.asynchat.async_chat.push(self, s.encode(a.codepage, "replace"))
        if a.raw_names:
            return handlers_module.asynchat.async_chat.push(self, s.encode("utf8", "surrogateescape"))
        return super().push(s)

    def respond(self, resp, logfun=handlers_module.logger.debug):
        if self.dropping and not resp.startswith("1"):
            self.dropping = False
            self.close()
            return
        return super().respond(resp, logfun)

    def ftp_FEAT(self, line):
        features = ["EPSV", "MDTM", "REST STREAM", "SIZE"]
        if not a.codepage and not a.no_utf8:
            features.append("UTF8")
        if a.feat_prefixed:
            self.push("211-Features supported:\r\n" + "".join("211-%s\r\n" % f for f in features))
        else:
            self.push("211-Features supported:\r\n" + "".join(" %s\r\n" % f for f in features))
        self.respond("211 End FEAT.")

    def ftp_OPTS(self, line):
        if line.upper() in ("UTF8 ON", "UTF8"):
            self.respond("200 UTF8 set to on.")
            return
        return super().ftp_OPTS(line)

    def own_listing(self, path, names_only, cmd):
        try:
            names = sorted(os.listdir(path)) if os.path.isdir(path) else [os.path.basename(path)]
            folder = path if os.path.isdir(path) else os.path.dirname(path)
            lines = names if names_only else [list_line(folder, n) for n in names]
        except OSError as err:
            self.respond("550 %s." % err.strerror)
            return None
        if a.folder_first and not names_only:
            lines.insert(0, "drwxr-xr-x   2 owner    group         4096 Jan  1 00:00 " + a.folder_first)
        data = "".join(l + "\r\n" for l in lines)
        if a.raw_names:
            data = data.encode("utf8", "surrogateescape")
        else:
            data = data.encode(a.codepage or "utf8", "replace")
        self.push_dtp_data(data, cmd=cmd)
        return path

    def ftp_STOR(self, file, mode="w"):
        if a.autorename and mode == "w" and os.path.exists(file):
            n = 1
            while os.path.exists("%s.%d" % (file, n)):
                n += 1
            file = "%s.%d" % (file, n)
        return super().ftp_STOR(file, mode)

    def pre_process_command(self, line, cmd, arg):
        if a.commands:
            raw = line.encode("utf8", "surrogateescape")
            try:
                raw.decode("utf8")
            except UnicodeDecodeError:
                line = "cp1251:" + raw.decode("cp1251", "replace")
            with open(a.commands, "a", encoding="utf8") as log:
                log.write("PASS\n" if cmd.upper() == "PASS" else line + "\n")
        for refused in a.refuse:
            if matches(refused, cmd, arg):
                self.respond("550 Not allowed.")
                return
        for reply in a.reply:
            spec, _, text = reply.partition("=")
            if matches(spec, cmd, arg):
                self.respond(text.replace("\n", "\r\n"))
                return
        if a.drop_reply and not once["dropped"] and matches(a.drop_reply, cmd, arg):
            once["dropped"] = True
            self.dropping = True
        super().pre_process_command(line, cmd, arg)

    def ftp_SIZE(self, path):
        if a.size_reply < 0:
            return super().ftp_SIZE(path)
        self.respond("213 %d" % a.size_reply)

    def ftp_RNTO(self, path):
        if a.no_replace and self._rnfr and os.path.exists(path):
            self._rnfr = None
            self.respond("550 File exists.")
            return
        return super().ftp_RNTO(path)

    def ftp_NLST(self, path):
        if not a.endless_listing:
            if a.codepage or a.raw_names:
                return self.own_listing(path, True, "NLST")
            return super().ftp_NLST(path)
        self.push_dtp_data(EndlessNames(), isproducer=True, cmd="NLST")
        return path

    def ftp_LIST(self, path):
        if not a.endless_listing:
            if a.codepage or a.human_sizes or a.raw_names or a.folder_first:
                return self.own_listing(path, False, "LIST")
            return super().ftp_LIST(path)
        self.push_dtp_data(EndlessNames(), isproducer=True, cmd="LIST")
        return path


handler = Handler
handler.authorizer = authorizer
handler.auth_failed_timeout = 0
handler.dtp_handler = Dtp
if a.die_after >= 0 or a.stop_after >= 0 or a.cut_after >= 0:
    handler.use_sendfile = False

server = FTPServer(("127.0.0.1", 0), handler)
port = server.socket.getsockname()[1]
tmp = a.portfile + ".tmp"
with open(tmp, "w") as f:
    f.write(str(port))
os.rename(tmp, a.portfile)
server.serve_forever()
