// A stand-in for the kernel under the Linux storage backend: device opens
// are simulated, SG_IO requests are handed to a target the way the kernel
// would hand them to a drive, and everything else goes to the real calls
// (tests point the sysfs and mount-table paths into a temporary folder).
#pragma once

#include "platform/ScsiTarget.h"
#include "platform/linux/LinuxSystemCalls.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

class StorageFakeKernel {
public:
    struct OpenCall {
        std::string path;
        int flags;
    };

    Platform::IScsiTarget* target = nullptr;        // answers SG_IO
    std::set<std::string> missing;                  // paths whose open fails with ENOENT
    std::set<std::string> readOnly;                 // paths that refuse O_RDWR with EACCES
    std::set<std::string> claimed;                  // paths another program holds with O_EXCL
    int ejectError = 0;                             // errno of CDROMEJECT, 0 = ejects
    std::set<std::string> busyMounts;               // mount points whose plain umount gives EBUSY
    std::map<std::string, std::string> mountClaims; // mount point -> device it keeps claimed

    std::vector<OpenCall> opens;
    std::vector<int> closes;
    std::vector<std::pair<std::string, int>> umounts;
    std::vector<sg_io_hdr_t> sgRequests; // as the backend filled them in
    std::vector<std::vector<uint8_t>> cdbs;
    int ejects = 0;

    // Overrides the outcome of the next SG_IO before the target is asked.
    bool rejectNextSgIo = false;

    Platform::LinuxSystemCalls Calls()
    {
        Platform::LinuxSystemCalls calls = Platform::LinuxSystemCalls::Native();
        calls.open = [this](const char* path, int flags) { return Open(path, flags); };
        calls.close = [this](int fd) {
            closes.push_back(fd);
            m_fds.erase(fd);
            return 0;
        };
        calls.ioctl = [this](int fd, unsigned long request, void* argument) { return Ioctl(fd, request, argument); };
        calls.umount2 = [this](const char* target, int flags) {
            umounts.emplace_back(target, flags);
            if (flags == 0 && busyMounts.count(target)) {
                errno = EBUSY;
                return -1;
            }
            if (const auto claim = mountClaims.find(target); claim != mountClaims.end())
                claimed.erase(claim->second);
            return 0;
        };
        return calls;
    }

    size_t OpenDescriptors() const { return m_fds.size(); }
    bool IsOpen(int fd) const { return m_fds.count(fd) != 0; }

private:
    int Open(const char* path, int flags)
    {
        opens.push_back({path, flags});
        if (missing.count(path)) {
            errno = ENOENT;
            return -1;
        }
        if ((flags & O_ACCMODE) == O_RDWR && readOnly.count(path)) {
            errno = EACCES;
            return -1;
        }
        if ((flags & O_EXCL) && claimed.count(path)) {
            errno = EBUSY;
            return -1;
        }
        const int fd = m_next++;
        m_fds[fd] = path;
        return fd;
    }

    int Ioctl(int fd, unsigned long request, void* argument)
    {
        if (!m_fds.count(fd)) {
            errno = EBADF;
            return -1;
        }
        if (request == CDROMEJECT) {
            ++ejects;
            if (ejectError) {
                errno = ejectError;
                return -1;
            }
            return 0;
        }
        if (request != SG_IO) {
            errno = ENOTTY;
            return -1;
        }
        auto& header = *static_cast<sg_io_hdr_t*>(argument);
        sgRequests.push_back(header);
        cdbs.emplace_back(header.cmdp, header.cmdp + header.cmd_len);
        if (rejectNextSgIo) {
            rejectNextSgIo = false;
            errno = EIO;
            return -1;
        }
        if (header.interface_id != 'S' || !target) {
            errno = EINVAL;
            return -1;
        }
        Platform::PassThroughRequest forwarded;
        forwarded.cdb = header.cmdp;
        forwarded.cdbLength = header.cmd_len;
        forwarded.direction = header.dxfer_direction == SG_DXFER_FROM_DEV ? Platform::DataDirection::In
                              : header.dxfer_direction == SG_DXFER_TO_DEV ? Platform::DataDirection::Out
                                                                          : Platform::DataDirection::None;
        forwarded.data = static_cast<uint8_t*>(header.dxferp);
        forwarded.dataLength = header.dxfer_len;
        forwarded.timeoutSeconds = header.timeout / 1000;
        const Platform::PassThroughResult answer = target->Execute(forwarded);
        // What a current kernel reports for a command the drive completed.
        header.status = answer.scsiStatus;
        header.masked_status = static_cast<unsigned char>((answer.scsiStatus >> 1) & 0x7f);
        header.host_status = answer.hostStatus;
        header.driver_status = answer.senseLength ? 0x08 : 0;
        header.sb_len_wr = std::min<unsigned char>(answer.senseLength, header.mx_sb_len);
        std::memcpy(header.sbp, answer.sense, header.sb_len_wr);
        header.resid = static_cast<int>(header.dxfer_len - std::min(answer.transferred, header.dxfer_len));
        return 0;
    }

    int m_next = 100;
    std::map<int, std::string> m_fds;
};
