#!/usr/bin/env python3
"""A Python host that burns a folder as an ISO data disc to the image device
through libKestrom.so: create the project, add the folder, prepare, burn,
and wait for the job's events. Record layouts are checked against the
public header's size and offset assertions first.

Usage: ctypes_burn_host.py <libKestrom.so> <kestrom.h> <folder> <image file>
Prints one line per event; exit 0 when every check held, 3 when the engine
has no ISO project."""
import ctypes
import sys
import threading

from kestrom_header import header_layout, wide

failures = 0
W = ctypes.c_uint16
U8 = ctypes.c_uint8
WIDE = ctypes.c_void_p  # pointer to a zero-terminated UTF-16 text


def check(condition, what):
    global failures
    if not condition:
        print(f"ctypes_burn_host: check failed: {what}", file=sys.stderr)
        failures += 1


class ProjectOptions(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("VolumeLabel", W * 128), ("WriteMethod", ctypes.c_int32), ("JolietFileSystem", U8),
                ("Bootable", U8), ("BootImage", W * 260), ("Finalize", U8), ("TestBurn", U8), ("PerformOPC", U8),
                ("VerifyAfterBurn", U8), ("CacheSize", ctypes.c_int32), ("UnderrunProtection", U8),
                ("EjectAfterBurn", U8), ("AutoErase", U8), ("RockRidgeFileSystem", U8), ("NCopies", ctypes.c_int32),
                ("PadDataTracks", U8), ("Reserved", U8 * 1087)]


class ISOInfoEx(ctypes.Structure):
    """The fields up to the Joliet name switch; the rest passes through."""
    _pack_ = 1
    _fields_ = [("Identifiers", W * 651), ("AddSuffix", U8), ("Level", ctypes.c_int32),
                ("AllowManyDirectories", U8), ("AllowLowercaseNames", U8), ("AllowLongISO9660Names", U8),
                ("AllowLongJolietNames", U8)]


class AddDirRecord(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("SourceDirPath", WIDE), ("DestinationPath", WIDE), ("FileSpecification", WIDE),
                ("FileAttributes", ctypes.c_uint32), ("Recursive", U8), ("SavePath", ctypes.c_int32)]


def check_layout(header, record_type):
    name = record_type.__name__
    size, offsets = header_layout(header, name)
    # The tail the header reserves is not needed to pass the known fields.
    check(ctypes.sizeof(record_type) <= size, f"{name} size {ctypes.sizeof(record_type)} > {size}")
    for field, offset in offsets.items():
        if hasattr(record_type, field):
            check(getattr(record_type, field).offset == offset, f"{name}.{field} at {offset}")
    return size


def padded(record_type, size):
    """The record with the header's reserved tail, so it passes by value whole."""
    missing = size - ctypes.sizeof(record_type)
    if missing <= 0:
        return record_type
    return type(record_type.__name__, (ctypes.Structure,),
                {"_pack_": 1, "_fields_": list(record_type._fields_) + [("Tail", U8 * missing)]})


def read_wide(address):
    """The zero-terminated UTF-16 text at the address."""
    units = []
    while (unit := W.from_address(address + 2 * len(units)).value) != 0:
        units.append(unit)
    return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le")


def main():
    library_path, header, folder, image = sys.argv[1:5]
    Options = padded(ProjectOptions, check_layout(header, ProjectOptions))
    Folder = padded(AddDirRecord, check_layout(header, AddDirRecord))
    Info = padded(ISOInfoEx, check_layout(header, ISOInfoEx))

    lib = ctypes.CDLL(library_path)
    i32, vp = ctypes.c_int32, ctypes.c_void_p
    burn_done = ctypes.CFUNCTYPE(None, vp, vp)
    job_done = ctypes.CFUNCTYPE(None, vp)
    lib.Initialize.argtypes = [i32, i32]
    lib.SetBurnDoneEventCallback.argtypes = [burn_done, vp]
    lib.SetJobDoneEventCallback.argtypes = [job_done, vp]
    lib.CreateProject.argtypes = [i32, i32]
    lib.GetOptions.argtypes = [ctypes.POINTER(Options)]
    lib.SetOptions.argtypes = [Options]
    lib.GetISOInfoEx.argtypes = [ctypes.POINTER(Info)]
    lib.SetISOInfoEx.argtypes = [Info]
    lib.AddDir.argtypes = [Folder]
    lib.SetImageFilePath.argtypes = [vp]
    lib.DAPrepare.argtypes = [vp]
    lib.DABurn.argtypes = [vp]

    finished = threading.Event()
    events = []

    def on_burn_done(text, _):
        events.append("BurnDone " + (read_wide(text) if text else "ok"))

    def on_job_done(_):
        events.append("JobDone")
        finished.set()

    on_burn = burn_done(on_burn_done)
    on_job = job_done(on_job_done)

    check(lib.Initialize(0, 1) == 0, "Initialize")
    check(lib.SetBurnDoneEventCallback(on_burn, None) == 0, "SetBurnDoneEventCallback")
    check(lib.SetJobDoneEventCallback(on_job, None) == 0, "SetJobDoneEventCallback")
    created = lib.CreateProject(2, -1)
    print("create project:", created)
    if created != 0:
        lib.DeInitialize()
        return 3

    options = Options()
    check(lib.GetOptions(ctypes.byref(options)) == 0, "GetOptions")
    options.RockRidgeFileSystem = 1
    options.JolietFileSystem = 1
    check(lib.SetOptions(options) == 0, "SetOptions")
    # The tree is nine levels deep with the root and holds names longer
    # than Joliet's 64 characters.
    info = Info()
    check(lib.GetISOInfoEx(ctypes.byref(info)) == 0, "GetISOInfoEx")
    info.AllowManyDirectories = 1
    info.AllowLongJolietNames = 1
    check(lib.SetISOInfoEx(info) == 0, "SetISOInfoEx")

    source, root, mask = wide(folder), wide("\\"), wide("*")
    record = Folder()
    record.SourceDirPath = ctypes.addressof(source)
    record.DestinationPath = ctypes.addressof(root)
    record.FileSpecification = ctypes.addressof(mask)
    record.FileAttributes = 0x7F
    record.Recursive = 1
    check(lib.AddDir(record) == 0, "AddDir")

    path, device = wide(image), wide("#")
    check(lib.SetImageFilePath(path) == 0, "SetImageFilePath")
    prepared = lib.DAPrepare(device)
    check(prepared == 0, f"DAPrepare gave {prepared}")
    burn = lib.DABurn(device) if prepared == 0 else prepared
    check(burn == 0, f"DABurn gave {burn}")
    # Only a started job ends with JobDone.
    if burn == 0:
        check(finished.wait(300), "JobDone within five minutes")
    for event in events:
        print("event:", event)
    check(events == ["BurnDone ok", "JobDone"], f"events {events}")
    check(lib.DeInitialize() == 0, "DeInitialize")
    print("ctypes_burn_host:", "FAILED" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
