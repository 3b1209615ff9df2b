#pragma once
// A real, small file system for tests of full disks: a tmpfs of a few
// kilobytes mounted on a temporary folder, filled up on request. Mounting
// needs root (or a user namespace); where it is not allowed, isValid() is
// false and why() says so, and the test skips.

#include <QString>
#include <QTemporaryDir>

class SmallDisk {
public:
    explicit SmallDisk(int kilobytes = 64);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    // Writes a filler file until the file system has no room left.
    bool fill() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};
