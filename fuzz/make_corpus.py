#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the sample menus and
from replies laid out as the printer sends them. Run from the repository root; the files are
committed, so this runs only when a seed is to change."""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def menu_text(name):
    with open(os.path.join(ROOT, "resources", "Scheme", name), "rb") as f:
        return f.read().decode("utf-8")


def sections(text, wanted):
    """The sections named in wanted, in file order."""
    out, keep = [], False
    for line in text.splitlines(keepends=True):
        if line.startswith("["):
            keep = line.strip()[1:-1] in wanted
        if keep:
            out.append(line)
    return "".join(out)


def frame(body):
    return b"\x1B\x1D\x1E" + body + b"\x1B\x1D\x1F"


tx300 = menu_text("TX-300_Settings.Dat")
small = sections(tx300, {"GlobalSettings", "BaseItemME", "BaseSection"}) + sections(
    tx300, {"BaseItem%02d" % i for i in range(1, 16)})

# INI reader: the sample menu in each encoding the reader knows, and the options file.
write("ini", "menu-utf8", small)
write("ini", "menu-utf8-bom", b"\xEF\xBB\xBF" + small.encode("utf-8"))
write("ini", "menu-utf16le", b"\xFF\xFE" + small.encode("utf-16-le"))
write("ini", "menu-utf16be", b"\xFE\xFF" + small.encode("utf-16-be"))
write("ini", "menu-gb18030", small.encode("gb18030"))
with open(os.path.join(ROOT, "resources", "printer-settings.ini"), "rb") as f:
    write("ini", "options", f.read())
write("ini", "quotes-hex-comments",
      "[A]\r\nx = \"quoted\"\r\ny='single'\r\n;c=1\r\nn=$FFFFFFFF\r\nm=0x7fffffff\r\nd=-2147483648\r\n"
      "[a]\r\nX=second\r\nt=2024-05-01 10:00:00\r\n")

# Menu loader with item rules: the sample menus and small menus of each rule kind.
write("menu", "tx300-base-page", small)
write("menu", "tx300-whole", tx300)
write("menu", "tx310-whole", menu_text("TX-310_Settings.Dat"))
write("menu", "enum-and-serial",
      "[BaseSection]\nItemCount=3\n"
      "[BaseItem01]\nGetInstruction=01\nParameterCount=1\nRuleType=ENUM\n"
      "Rule.EN=0=Off,1=On,\"2\"=\"Both, \"\"quoted\"\"\"\\r$FF=Last\n"
      "[BaseItem02]\nGetInstruction=02\nParameterCount=2\nRuleType=SERIAL\n"
      "Rule.EN=Min=-10\\rMax=10\\rStep=-5\\rDisplayAdd=100\\rmmMultiply=0.125\\rTitle= dots\n"
      "[BaseItem03]\nGetInstruction=03\nParameterCount=3\nRuleType=ENUM\nRule.EN=1=A,2=B,3=C\n"
      "[MaintenanceSection]\nItemCount=1\n[MaintenanceItem01]\nIcon=Ink_Clean\nExplain.EN=x\n"
      "[SubGroup01]\nItemCount=1\n[SubGroup01Item01]\nRuleType=SERIAL\nRule.EN=Min=0,Max=3,Step=1,DisplayAdd=0\n")
write("menu", "serial-errors",
      "[BaseSection]\nItemCount=2\n[BaseItem01]\nRuleType=SERIAL\nRule.EN=Min=0\\rMax=9\n"
      "[BaseItem02]\nRuleType=SERIAL\nRule.EN=Min=0\\rMax=9\\rStep=0\\rDisplayAdd=0\n")

# Global settings loader.
write("globals", "tx300", sections(tx300, {"GlobalSettings", "BaseItemME"}))
write("globals", "extremes",
      "[GlobalSettings]\nTimeOutPage=$7FFFFFFF\nWriteReadDelay=-1\nSleepBeforeRead=$FFFFFFFF\n"
      "ReturnPrefix=1B 1D zz 1E 05 0\nLastDeepcleantime=9999/12/31 23:59:59\n")

# Hex parsers and command assembly: the sample menu's instruction texts.
write("hex", "tx300-texts",
      b"1B 1D 1E 05 03\n05\n1B 1D 1F\n1B 1D 1E 00 05\n1B 1D 1E 05 01 1B 1D 1F\n1B 1D 1E 05 02 1B 1D 1F\n"
      b"\x00\x00\x00\x2D\x02\x0F")
write("hex", "doubled-blanks-and-junk",
      b"1B  1D 1E\n0G\n1B\t1D 1F\n 1b 1d 1e 00 05 \n1B1D1E\n1B 1D 1E 05 02 1B 1D 1F 7\n\xFF\xFF\xFF\xC0\x01\xFF\x01")

# Page replies and single-item replies: the base page's ids and widths, then a reply.
def value_reply(entries):
    body = b"\x05\x03" + bytes([len(entries)])
    for item_id, value in entries:
        body += bytes([item_id, len(value)]) + value
    return frame(body)


page = [(0x05, b"\x2D\x00"), (0x06, b"\x00"), (0x07, b"\x01\x02\x03"), (0x08, b"\x05\x80")]
header = bytes([4, 0x05, 2, 0x06, 1, 0x07, 3, 0x08, 2])
write("reply", "base-page", header + value_reply(page))
write("reply", "single-item", bytes([1, 0x05, 2]) + b"\x00\x00" + frame(b"\x05\x03\x01\x05\x02\x2D\x00"))
write("reply", "junk-before-and-bad-length", bytes([2, 0x05, 1, 0x06, 2]) + b"\xAA\x1B\x1D" +
      frame(b"\x05\x03\x02\x05\x07\x01\x06\x01\x02"))

# Menu download: model reply, file reply, image (the first byte picks which).
challenge = bytes.fromhex("0123456789ABCDEF")
crc = struct.pack("<I", zlib.crc32(challenge))
write("download", "model-reply", b"\x00" + b"\x1B\x1D\x1E\x04\x0F" + crc + b"\x00\x00\x06TX-300" + b"\x1B\x1D\x1F")
write("download", "model-name-40", b"\x00" + crc + b"\x00\x00\x28" + b"N" * 40)
menu_bytes = small.encode("utf-8")[:2000]
image = b"JZ\x01\x00" + struct.pack("<II", len(menu_bytes), zlib.crc32(menu_bytes)) + b"\x00" * 4 + zlib.compress(menu_bytes, 9)
write("download", "file-reply-inline",
      b"\x01" + b"\x1B\x1D\x1E\x06\x03" + struct.pack("<I", len(image)) + b"\x00\x00" + b"xx" + image + b"\x1F")
write("download", "file-reply-header-only", b"\x01" + b"\x1B\x1D\x1E\x06\x03" + struct.pack("<I", 40000) + b"\x1B\x1D\x1F")
write("download", "file-reply-empty", b"\x01" + b"\x1B\x1D\x1E\x06\x03" + b"\x00" * 4 + b"\x1B\x1D\x1F")
write("download", "image", b"\x02" + image)
write("download", "image-declares-too-much", b"\x02" + image[:4] + struct.pack("<I", 1 << 30) + image[8:])

# Driver data channel block: the program's side (odd first byte) and the driver's (even).
def block_header(write_length, reply_length):
    head = struct.pack("<III", 65536, write_length, reply_length)
    return head + b"\x00" * (128 - len(head))


item_reply = frame(b"\x05\x03\x01\x05\x02\x2D\x00")
write("driver_block", "program-reply", b"\x21" + block_header(0, len(item_reply)) + item_reply)
write("driver_block", "program-claims-too-much", b"\x41" + block_header(0, 0xFFFFFFFF) + item_reply)
command = frame(b"\x05\x03\x01\x05")
write("driver_block", "driver-command", bytes([2 * len(command)]) + block_header(len(command), 64) + command + item_reply)
# A page reply that came after its read gave up, then the answer to this item read.
late_page = frame(b"\x05\x03\x02\x01\x01\x00\x05\x02\x2D\x00")
write("driver_block", "driver-late-reply-first",
      bytes([2 * len(command)]) + block_header(len(command), 64) + command + late_page + item_reply)
write("driver_block", "driver-huge-lengths", b"\x00" + block_header(0xFFFFFFF0, 0x7FFFFFFF) + item_reply)

# Emulator stream: frames between printed data and ESC/P commands with data counts.
stream = (b"text\x0C" + frame(b"\x05\x03\x01\x05") + b"\x1B@" + b"\x1B*\x21\x02\x00" + b"\x1B\x1D\x1E" * 2 +
          b"\x1D(F\x04\x00\x01\x00\x10\x00" + b"\x1B.\x01\x00\x00\x00\x01\x10\x00" + b"\x02abc\xFDz" +
          frame(b"\x06\x03") + b"\x1B\x1D\x1E" + b"cut off")
write("emulator_stream", "mixed", b"\x20" + stream)
write("emulator_stream", "frame-then-head", b"\x05" + frame(b"\x05\x02") + b"\x1B\x1D\x1E\x05\x1B\x1D\x1E\x01\x1B\x1D\x1F")
write("emulator_stream", "bit-image-holding-a-head", b"\x03" + b"\x1B*\x00\x06\x00" + b"\x1B\x1D\x1E\x1B\x1D\x1F" + b"after")

# USB/IP: first byte the message (0 device list, 1 import reply, 2 import request, 3 URB header),
# second the cut point in steps of 8; then the message, big-endian.
def usbip_record(busid=b"1-1", interfaces=1):
    return (b"/sys/devices/usbip/1-1".ljust(256, b"\x00") + busid.ljust(32, b"\x00") +
            struct.pack(">IIIHHH", 1, 2, 3, 0x1A2B, 0x3C4D, 0x0100) + bytes([0, 0, 0, 1, 1, interfaces]))


printer_interface = b"\x07\x01\x02\x00"
write("usbip", "devlist-one-printer",
      b"\x00\x30" + struct.pack(">HHII", 0x0111, 0x0005, 0, 1) + usbip_record() + printer_interface)
write("usbip", "devlist-two-printers",
      b"\x00\xFF" + struct.pack(">HHII", 0x0111, 0x0005, 0, 2) + usbip_record() + printer_interface +
      usbip_record(b"1-2") + printer_interface)
write("usbip", "devlist-too-many", b"\x00\x01" + struct.pack(">HHII", 0x0111, 0x0005, 0, 100000))
write("usbip", "import-reply-ok", b"\x01\x10" + struct.pack(">HHI", 0x0111, 0x0003, 0) + usbip_record(interfaces=0))
write("usbip", "import-reply-busy", b"\x01\x00" + struct.pack(">HHI", 0x0111, 0x0003, 2))
write("usbip", "import-request", b"\x02\x02" + struct.pack(">HHI", 0x0111, 0x8003, 0) + b"1-1".ljust(32, b"\x00"))
write("usbip", "import-request-no-nul", b"\x02\x06" + struct.pack(">HHI", 0x0111, 0x8003, 0) + b"1" * 32)


def urb(command, seqnum, direction, ep, word5, length, setup=b"\x00" * 8):
    return struct.pack(">IIIIIIIIII", command, seqnum, 0x00010002, direction, ep, word5, length, 0, 0, 0) + setup


get_device_id = struct.pack("<BBHHH", 0xA1, 0x00, 0, 0, 1023)
write("usbip", "urb-control-in", b"\x03\x03" + urb(1, 1, 1, 0, 0x0200, 1023, get_device_id))
write("usbip", "urb-bulk-out", b"\x03\x06" + urb(1, 2, 0, 1, 0, 9) + frame(b"\x05\x03\x01\x05"))
write("usbip", "urb-ret-submit", b"\x03\x00" + urb(3, 2, 0, 0, 0, 9))
write("usbip", "urb-unlink", b"\x03\x00" + urb(2, 3, 0, 0, 2, 0))
write("usbip", "urb-oversized", b"\x03\x00" + urb(1, 4, 1, 2, 0, 0x7FFFFFFF))

# Profiles of the command line: as it writes them, and with fields of the wrong kind.
profile_item = ('{"page": 100, "index": 3, "name": "Paper_Type", "id": "0x24", "value": 2, '
                '"title": "Continuous"}')
write("profile", "backup",
      '{"printer": "TX300", "taken": "2026-12-01T10:00:00.000Z", "identity": {"model": "TX-300", '
      '"serial": "A1B2", "mechanism": "A300", "menuVersion": 2}, "items": [' + profile_item + ', ' +
      profile_item.replace('"value": 2', '"value": -3') + ']}')
write("profile", "wrong-kinds",
      '{"printer": 7, "identity": {"model": null, "menuVersion": "two"}, "items": [{"page": 1.5, "value": 1}, '
      '{"page": 100, "value": 2.5}]}')
write("profile", "value-past-32-bits", '{"identity": {}, "items": [{"page": 100, "value": 1e20}]}')
write("profile", "not-json", '{"identity": {}, "items": [')
