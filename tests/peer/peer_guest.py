#!/usr/bin/env python3
"""Boots the drive probe in a small QEMU guest against QEMU's own CD/DVD-ROM.

  peer_guest.py initramfs --probe PROBE --out FILE.cpio
      packs busybox-static, the kernel's SCSI/ATA/virtio modules and the probe
      into an initramfs for the installed Debian kernel
  peer_guest.py boot --initramfs FILE.cpio --kind cd|dvd --bus scsi|ide --work DIR
      writes a disc image of that size, boots the guest with the image in the
      drive and exits 0 when the probe's result line says PASS

Exit 77 (skip) when QEMU, busybox-static, cpio, modinfo or a readable kernel
is missing; with the environment variable CI set that is a failure instead.
"""

import argparse
import glob
import lzma
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
SECTOR = 2048
# Blocks 0..READER_SECTORS-1 and the last block carry the pattern of
# PeerPattern.h; the rest of the image is left sparse (zeros).
READER_SECTORS = 1000
# QEMU presents an image larger than 80 minutes of CD (737,280,000 bytes) as
# a DVD-ROM and anything smaller as a CD-ROM.
BLOCKS = {"cd": 3333, "dvd": 409_617}
MODULES = ["scsi_mod", "cdrom", "sr_mod", "sg", "virtio_pci", "virtio_scsi",
           "libata", "ata_piix", "ahci"]
RESULT = re.compile(r"KORVANE-PEER (PASS|FAIL)\b.*")

INIT = """#!/bin/busybox sh
/bin/busybox mkdir -p /proc /sys /dev /tmp
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sysfs /sys
/bin/busybox mount -t devtmpfs devtmpfs /dev
for m in $(/bin/busybox cat /modules.order); do
  /bin/busybox insmod /lib/modules/$m || echo "korvane-peer: insmod $m failed"
done
i=0
while [ ! -e /dev/sr0 ] && [ $i -lt 200 ]; do /bin/busybox sleep 0.1; i=$((i+1)); done
/probe $(/bin/busybox cat /proc/cmdline)
/bin/busybox sync
/bin/busybox reboot -f
"""


def missing(what):
    """Skips the test, or fails it under CI."""
    if os.environ.get("CI"):
        print(f"peer: {what} is missing (CI requires it; scripts/setup.sh installs it)")
        return 1
    print(f"peer: {what} is missing, test skipped")
    return SKIP


def kernel():
    """The newest installed kernel with its modules: (version, vmlinuz path)."""
    found = []
    for path in glob.glob("/boot/vmlinuz-*"):
        version = path[len("/boot/vmlinuz-"):]
        if os.path.isdir(f"/lib/modules/{version}") and os.access(path, os.R_OK):
            found.append((os.path.getmtime(path), version, path))
    if not found:
        return None
    _, version, path = max(found)
    return version, path


def is_static(path):
    """True when the ELF file asks for no program interpreter."""
    with open(path, "rb") as f:
        head = f.read(64)
        if head[:4] != b"\x7fELF" or head[4] != 2:
            return False
        phoff, = struct.unpack_from("<Q", head, 32)
        phentsize, phnum = struct.unpack_from("<HH", head, 54)
        f.seek(phoff)
        table = f.read(phentsize * phnum)
    return all(struct.unpack_from("<I", table, i * phentsize)[0] != 3 for i in range(phnum))


def shared_libraries(path):
    """What the dynamic loader maps for a program: (path in guest, host path)."""
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    libs = []
    for line in out.splitlines():
        m = re.search(r"(?:=>\s*)?(/\S+)\s+\(0x", line)
        if m:
            libs.append(m.group(1))
    return libs


def modinfo(version, field, name):
    out = subprocess.run(["modinfo", "-k", version, "-F", field, name],
                         capture_output=True, text=True, check=True).stdout.strip()
    return out


def module_order(version):
    """The module files to load, each after the modules it depends on."""
    order, seen = [], set()

    def visit(name):
        if name in seen:
            return
        seen.add(name)
        depends = modinfo(version, "depends", name)
        for dep in filter(None, depends.split(",")):
            visit(dep)
        filename = modinfo(version, "filename", name)
        if filename.startswith("/"):  # not built into the kernel
            order.append(filename)

    for name in MODULES:
        visit(name)
    return order


def copy_module(source, directory):
    """Copies one module, decompressed; returns its name in the guest."""
    base = os.path.basename(source)
    if base.endswith(".xz"):
        data, base = lzma.open(source).read(), base[:-3]
    elif base.endswith(".zst"):
        data = subprocess.run(["zstd", "-dc", source], capture_output=True, check=True).stdout
        base = base[:-4]
    else:
        with open(source, "rb") as f:
            data = f.read()
    with open(os.path.join(directory, base), "wb") as f:
        f.write(data)
    return base


def build_initramfs(args):
    for tool in ("cpio", "modinfo", "qemu-system-x86_64"):
        if not shutil.which(tool):
            return missing(tool)
    busybox = "/bin/busybox"
    if not os.path.exists(busybox) or not is_static(busybox):
        return missing("busybox-static (a statically linked /bin/busybox)")
    found = kernel()
    if not found:
        return missing("a readable kernel image with modules (linux-image-amd64)")
    version, _ = found

    with tempfile.TemporaryDirectory(prefix="korvane-peer-") as root:
        for d in ("bin", "lib/modules", "proc", "sys", "dev", "tmp"):
            os.makedirs(os.path.join(root, d), exist_ok=True)
        shutil.copy2(busybox, os.path.join(root, "bin/busybox"))
        os.symlink("busybox", os.path.join(root, "bin/sh"))
        shutil.copy2(args.probe, os.path.join(root, "probe"))
        if not is_static(args.probe):
            for lib in shared_libraries(args.probe):
                target = os.path.join(root, lib.lstrip("/"))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy2(lib, target)
        names = [copy_module(m, os.path.join(root, "lib/modules")) for m in module_order(version)]
        with open(os.path.join(root, "modules.order"), "w") as f:
            f.write("\n".join(names) + "\n")
        init = os.path.join(root, "init")
        with open(init, "w") as f:
            f.write(INIT)
        os.chmod(init, 0o755)

        files = subprocess.run(["find", "."], cwd=root, capture_output=True, check=True).stdout
        partial = args.out + ".part"
        with open(partial, "wb") as out:
            subprocess.run(["cpio", "--quiet", "-o", "-H", "newc"], cwd=root, input=files, stdout=out,
                           check=True)
        os.replace(partial, args.out)
    print(f"peer: initramfs for kernel {version} with {len(names)} modules: {args.out}")
    return 0


def pattern(lba):
    words = SECTOR // 4
    return struct.pack(f">{words}I", *range(lba * words, lba * words + words))


def write_image(path, blocks):
    with open(path, "wb") as f:
        for lba in range(READER_SECTORS):
            f.write(pattern(lba))
        f.seek((blocks - 1) * SECTOR)
        f.write(pattern(blocks - 1))


def boot(args):
    if not shutil.which("qemu-system-x86_64"):
        return missing("qemu-system-x86_64 (qemu-system-x86)")
    found = kernel()
    if not found:
        return missing("a readable kernel image with modules (linux-image-amd64)")
    _, vmlinuz = found
    if not os.path.exists(args.initramfs):
        print(f"peer: no initramfs at {args.initramfs} (the peer.initramfs test makes it)")
        return 1

    blocks = BLOCKS[args.kind]
    os.makedirs(args.work, exist_ok=True)
    image = os.path.join(args.work, f"disc-{args.kind}.iso")
    write_image(image, blocks)
    if args.bus == "scsi":
        drive = ["-device", "virtio-scsi-pci",
                 "-drive", f"file={image},if=none,id=cd,media=cdrom,format=raw",
                 "-device", "scsi-cd,drive=cd"]
        drives = 1
    else:
        drive = ["-drive", f"file={image},media=cdrom,if=ide,format=raw"]
        # The machine adds its default CD-ROM drive, empty, on the second
        # IDE channel; ours on the first is listed before it.
        drives = 2
    command = ["qemu-system-x86_64", "-m", "1024", "-nographic", "-no-reboot", "-nic", "none",
               "-kernel", vmlinuz, "-initrd", args.initramfs,
               "-append", f"console=ttyS0 panic=-1 loglevel=3 peer.blocks={blocks} peer.kind={args.kind} peer.drives={drives}",
               *drive]

    start = time.monotonic()
    console = []
    result = None
    guest = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
    try:
        deadline = start + args.timeout
        os.set_blocking(guest.stdout.fileno(), False)
        pending = b""
        while time.monotonic() < deadline:
            chunk = guest.stdout.read()
            if chunk:
                pending += chunk
                *lines, pending = pending.split(b"\n")
                for raw in lines:
                    line = raw.decode("utf-8", "replace").rstrip("\r")
                    console.append(line)
                    m = RESULT.search(line)
                    if m:
                        result = m.group(0)
            elif guest.poll() is not None:
                break
            else:
                time.sleep(0.1)
        if pending:
            console.append(pending.decode("utf-8", "replace"))
    finally:
        if guest.poll() is None:
            guest.kill()
        guest.wait()
        os.remove(image)

    seconds = time.monotonic() - start
    passed = result is not None and result.split()[1] == "PASS"
    if not passed:
        print(f"peer: guest console of {args.kind} on {args.bus} (last lines):")
        print("\n".join(console[-80:]))
    if result is None:
        print(f"peer: {args.kind} on {args.bus}: no result line after {seconds:.0f} s")
        return 1
    print(f"peer: {args.kind} on {args.bus}: {result} ({seconds:.0f} s)")
    return 0 if passed else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    pack = sub.add_parser("initramfs")
    pack.add_argument("--probe", required=True)
    pack.add_argument("--out", required=True)
    run = sub.add_parser("boot")
    run.add_argument("--initramfs", required=True)
    run.add_argument("--kind", choices=sorted(BLOCKS), required=True)
    run.add_argument("--bus", choices=["scsi", "ide"], required=True)
    run.add_argument("--work", required=True)
    run.add_argument("--timeout", type=float, default=240)
    args = parser.parse_args()
    return build_initramfs(args) if args.command == "initramfs" else boot(args)


if __name__ == "__main__":
    sys.exit(main())
