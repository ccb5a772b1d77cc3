#!/usr/bin/env python3
"""A second host: Python ctypes over libKestrom.so, record layouts taken
from the public header's size and offset assertions.

Usage: ctypes_host.py <libKestrom.so> <kestrom.h>. Exit 0 when every check
held."""
import ctypes
import re
import sys

from kestrom_header import header_layout, wide

failures = 0


def check(condition, what):
    global failures
    if not condition:
        print(f"ctypes_host: check failed: {what}", file=sys.stderr)
        failures += 1


class VideoFormat(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("Refused", ctypes.c_uint8), ("Width", ctypes.c_int32), ("Height", ctypes.c_int32),
                ("BitRate", ctypes.c_int32), ("FrameRate", ctypes.c_double), ("AspectRatio", ctypes.c_int32),
                ("PlayTime", ctypes.c_int32), ("Reserved", ctypes.c_uint8 * 12)]


W, U8 = ctypes.c_uint16, ctypes.c_uint8


class DeviceInformation(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("Name", W * 260), ("Revision", W * 260), ("RegionCode", ctypes.c_int32),
                ("RegionChangesLeft", ctypes.c_int32), ("LoaderType", W * 260), ("ConnectionInterface", W * 260),
                ("PhysicalInterface", W * 260), ("VolumeLevels", ctypes.c_int32), ("BufferSizeKB", ctypes.c_int32),
                ("SerialNumber", W * 260), ("ReadRetryCount", ctypes.c_int32), ("VendorResetsLeft", ctypes.c_int32),
                ("FirmwareDate", ctypes.c_int64), ("TransferMode", ctypes.c_int32), ("Reserved", U8 * 1072)]


class CapabilityMask(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("Low", ctypes.c_uint32), ("High", ctypes.c_uint32)]


class SpeedEntry(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("Factor", ctypes.c_float), ("KBPerSec", ctypes.c_int32), ("Reserved", U8 * 8)]


class MediumInformation(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("MediumName", W * 25), ("DiscStatus", ctypes.c_int32), ("MediumSize", ctypes.c_double),
                ("UsedSize", ctypes.c_double), ("FreeSize", ctypes.c_double), ("FirstSession", ctypes.c_int32),
                ("LastSession", ctypes.c_int32), ("FirstTrack", ctypes.c_int32), ("LastTrack", ctypes.c_int32),
                ("LastSessionStatus", ctypes.c_int32), ("MediumType", ctypes.c_int16),
                ("ExtendedMediumType", ctypes.c_int16), ("CatalogNumber", W * 14), ("MediaId", W * 20),
                ("MaxWriteSpeed", ctypes.c_float)]


class SessionInformation(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("Size", ctypes.c_uint32), ("IsLast", U8), ("StartLBA", ctypes.c_int32),
                ("FirstTrack", ctypes.c_uint32), ("LastTrack", ctypes.c_uint32), ("Reserved", U8 * 28)]


class TrackInformation(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("TrackNumber", ctypes.c_uint16), ("SessionNumber", ctypes.c_uint16), ("StartLBA", ctypes.c_int32),
                ("Size", ctypes.c_int32), ("Format", U8), ("FileSystems", U8)]


RECORDS = [VideoFormat, DeviceInformation, CapabilityMask, SpeedEntry, MediumInformation, SessionInformation,
           TrackInformation]


def read_wide(buffer, chars):
    raw = ctypes.string_at(buffer, chars * 2).decode("utf-16-le")
    return raw.split("\0", 1)[0]


def main():
    library_path, header = sys.argv[1], sys.argv[2]

    for record in RECORDS:
        name = record.__name__
        size, offsets = header_layout(header, name)
        check(ctypes.sizeof(record) == size, f"{name} size {ctypes.sizeof(record)} != {size}")
        for field, offset in offsets.items():
            check(getattr(record, field).offset == offset, f"{name}.{field} at {offset}")
    slot = int(re.search(r"#define KESTROM_DEVICE_NAME_CHARS (\d+)", open(header).read()).group(1))

    lib = ctypes.CDLL(library_path)
    i32, p_i32, vp = ctypes.c_int32, ctypes.POINTER(ctypes.c_int32), ctypes.c_void_p
    lib.Initialize.argtypes = [i32, i32]
    lib.GetText.argtypes = [i32, vp, p_i32]
    lib.GetDevices.argtypes = [vp, p_i32, i32]
    video_scan_done = ctypes.CFUNCTYPE(None, vp, vp, i32, VideoFormat, vp)
    info_text = ctypes.CFUNCTYPE(None, ctypes.c_void_p, i32, vp)
    lib.SetVideoScanDoneEventCallback.argtypes = [video_scan_done, vp]
    lib.SetInfoTextEventCallback.argtypes = [info_text, i32, vp]
    lib.GetInfoTextEventCallback.argtypes = [ctypes.POINTER(vp)]
    lib.GetInfoTextEventCallback.restype = vp

    check(lib.Initialize(0, 0) == 0, "Initialize")
    on_scan = video_scan_done(lambda *args: None)
    on_info = info_text(lambda *args: None)
    check(lib.SetVideoScanDoneEventCallback(on_scan, None) == 0, "SetVideoScanDoneEventCallback")
    check(lib.SetInfoTextEventCallback(on_info, 3, ctypes.c_void_p(1234)) == 0, "SetInfoTextEventCallback")
    user = vp()
    check(lib.GetInfoTextEventCallback(ctypes.byref(user)) == ctypes.cast(on_info, vp).value, "callback read back")
    check(user.value == 1234, "user data read back")

    length = i32(0)
    check(lib.GetText(27, None, ctypes.byref(length)) == 26 and length.value == 26, "GetText size")
    buffer = ctypes.create_string_buffer(64 * 2)
    length = i32(27)
    check(lib.GetText(27, buffer, ctypes.byref(length)) == 0, "GetText copy")
    check(read_wide(buffer, 64) == "Not allowed while burning.", "text 27")
    print("text 27:", read_wide(buffer, 64))

    count = i32(0)
    check(lib.GetDevices(None, ctypes.byref(count), 0) == 0 and count.value >= 1, "device count")
    names = ctypes.create_string_buffer(count.value * slot * 2)
    check(lib.GetDevices(names, ctypes.byref(count), 0) == 0, "device names")
    for i in range(count.value):
        print("device:", read_wide(ctypes.addressof(names) + i * slot * 2, slot))

    medium = MediumInformation()
    lib.DAGetMediumInformation.argtypes = [vp, ctypes.POINTER(MediumInformation)]
    check(lib.DAGetMediumInformation(wide("E:"), ctypes.byref(medium)) == 0, "DAGetMediumInformation")
    print("E: medium", read_wide(ctypes.addressof(medium), 25), medium.MediumType)

    check(lib.DeInitialize() == 0, "DeInitialize")
    check(lib.DeInitialize() == 1, "second DeInitialize")
    print("ctypes_host:", "FAILED" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
