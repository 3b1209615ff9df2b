/*
 * Mounts a tmpfs of the requested size on a fresh temporary folder, or records in m_why why it
 * could not. The destructor detaches the mount again, and fill() packs the disk to its last byte
 * so that later writes fail with ENOSPC. The constructor sets either m_mounted or m_why, and
 * mounting, unmounting and filling happen only on Linux.
 */
#include "support/SmallDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

SmallDisk::SmallDisk(int kilobytes) : m_dir(QDir::tempPath() + QStringLiteral("/tallywick-disk-XXXXXX"))
{
    if (!m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
#if defined(__linux__)
    // For 64 kilobytes the options read size=64k,mode=0777; the mode lets processes other than the
    // mounting one write on the disk too.
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
    const QByteArray where = QFile::encodeName(m_dir.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, options.c_str()) != 0) {
        m_why = QStringLiteral("cannot mount a small tmpfs here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
#else
    (void)kilobytes;
    m_why = QStringLiteral("small file systems are made with Linux's mount, which this system lacks");
#endif
}

SmallDisk::~SmallDisk()
{
#if defined(__linux__)
    // MNT_DETACH unmounts lazily, so a file still open there does not make the unmount fail before
    // QTemporaryDir removes the folder.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
}

bool SmallDisk::fill() const
{
#if !defined(__linux__)
    return false;
#else
    const QByteArray filler = QFile::encodeName(m_dir.path() + QStringLiteral("/filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return false;
    // Whole pages first, then single bytes into what is left.
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) == ssize_t(block.size())) {
    }
    // Once a whole page no longer fits, single bytes take the last partial page; the loop ends on
    // the first failed write, and that write's errno tells whether the disk ran full.
    while (::write(fd, "f", 1) == 1) {
    }
    // Any other errno from the last write makes fill() report false.
    const bool full = (errno == ENOSPC);
    ::close(fd);
    return full;
#endif
}
