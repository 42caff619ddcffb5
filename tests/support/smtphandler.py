"""Handler of the test SMTP server (aiosmtpd -c smtphandler.SaveHandler DIR MODE).

Each accepted message N is saved byte for byte as DIR/msgN.eml, its decoded
parts as DIR/msgN.partK, and a summary as DIR/msgN.json: the EHLO name, the
envelope, the decoded headers and, per part, its type, charset, transfer
encoding, decoded file name and the file holding its decoded bytes. The
summary is written last, after the message, so its presence means the whole
message is there.

MODE: accept; refuse-rcpt (every recipient gets 550); refuse-data (the
message gets 554 at its end).
"""
import email
import email.policy
import json
import os


class SaveHandler:
    def __init__(self, directory, mode="accept"):
        self.directory = directory
        self.mode = mode
        self.count = 0

    @classmethod
    def from_cli(cls, parser, *args):
        return cls(*args)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.mode == "refuse-rcpt":
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.mode == "refuse-data":
            return "554 5.6.0 Message refused"
        self.count += 1
        base = os.path.join(self.directory, "msg%d" % self.count)
        raw = envelope.original_content
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        parts = []
        for k, part in enumerate(p for p in msg.walk() if not p.is_multipart()):
            name = "%s.part%d" % (base, k)
            with open(name, "wb") as f:
                f.write(part.get_payload(decode=True) or b"")
            parts.append({
                "content_type": part.get_content_type(),
                "charset": part.get_content_charset() or "",
                "encoding": part.get("Content-Transfer-Encoding", ""),
                "filename": part.get_filename() or "",
                "file": name,
            })
        summary = {
            "helo": session.host_name or "",
            "mail_from": envelope.mail_from or "",
            "rcpt_tos": envelope.rcpt_tos,
            "content_type": msg.get_content_type(),
            "headers": {k: str(v) for k, v in msg.items()},
            "parts": parts,
        }
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(summary, f, ensure_ascii=False)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 Message accepted"
