#!/usr/bin/python3
"""File systems that misbehave on purpose, for the tests (FUSE, as root).

  test_fs.py failing SOURCE OFFSET [SECONDS] MOUNT
      MOUNT shows one file, SOURCE's bytes under SOURCE's name. A read that
      reaches OFFSET fails with EIO; with SECONDS, it waits that long first
      (a slow disk, to catch a run part-way). MOUNT itself takes new files
      (kept in memory), so that outputs can be written beside it without
      unnamed temporary files.
  test_fs.py stubborn SOURCE MOUNT
      As failing, with no read failing, but a file's mode cannot be changed
      (EPERM) and syncing the folder fails (EIO).
  test_fs.py nocase ROOT MOUNT
      MOUNT shows ROOT with names that ignore case, as FAT does: X.DWG and
      x.dwg are one file, with one inode. No unnamed temporary files either.
"""
import errno
import os
import stat
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class Failing(Operations):
    def __init__(self, source, offset, seconds):
        with open(source, "rb") as f:
            self.files = {"/" + os.path.basename(source): bytearray(f.read())}
        self.failing = "/" + os.path.basename(source)
        self.offset = offset
        self.seconds = seconds
        self.modes = {}
        self.mounted = time.time()
        self.times = {}  # a file's last change, as a disk keeps it (else the mount's time)

    def changed(self, path):
        self.times[path] = time.time()

    def getattr(self, path, fh=None):
        now = time.time()
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o777, st_nlink=2, st_ctime=now, st_mtime=now, st_atime=now)
        if path not in self.files:
            raise FuseOSError(errno.ENOENT)
        when = self.times.get(path, self.mounted)
        return dict(st_mode=stat.S_IFREG | self.modes.get(path, 0o644), st_nlink=1, st_size=len(self.files[path]),
                    st_ctime=when, st_mtime=when, st_atime=now)

    def readdir(self, path, fh):
        return [".", ".."] + [name[1:] for name in self.files]

    def open(self, path, flags):
        if path not in self.files:
            raise FuseOSError(errno.ENOENT)
        return 0

    def create(self, path, mode, fi=None):
        self.files[path] = bytearray()
        self.modes[path] = mode & 0o7777
        self.changed(path)
        return 0

    def read(self, path, size, offset, fh):
        if path == self.failing and offset + size > self.offset:
            if self.seconds:
                time.sleep(self.seconds)
            raise FuseOSError(errno.EIO)
        return bytes(self.files[path][offset:offset + size])

    def write(self, path, data, offset, fh):
        buf = self.files[path]
        buf[offset:offset + len(data)] = data
        self.changed(path)
        return len(data)

    def truncate(self, path, length, fh=None):
        del self.files[path][length:]
        self.changed(path)

    def chmod(self, path, mode):
        self.modes[path] = mode & 0o7777

    def chown(self, path, uid, gid):
        pass

    def rename(self, old, new):
        self.files[new] = self.files.pop(old)
        self.modes[new] = self.modes.pop(old, 0o644)
        self.times[new] = self.times.pop(old, self.mounted)

    def unlink(self, path):
        self.files.pop(path)
        self.modes.pop(path, None)
        self.times.pop(path, None)

    def fsync(self, path, datasync, fh):
        return 0

    def utimens(self, path, times=None):
        return 0


class Stubborn(Failing):
    def __init__(self, source):
        super().__init__(source, 1 << 62, 0)

    def chmod(self, path, mode):
        raise FuseOSError(errno.EPERM)

    def fsyncdir(self, path, datasync, fh):
        raise FuseOSError(errno.EIO)


class NoCase(Operations):
    def __init__(self, root):
        self.root = root

    def real(self, path):
        """The one name under ROOT that `path` matches, ignoring case; the
        last part as given when nothing matches (a new file)."""
        real = self.root
        parts = [p for p in path.split("/") if p]
        for i, part in enumerate(parts):
            try:
                match = next((n for n in os.listdir(real) if n.lower() == part.lower()), None)
            except OSError:
                match = None
            real = os.path.join(real, match if match is not None else part)
        return real

    def call(self, function, *args):
        try:
            return function(*args)
        except OSError as e:
            raise FuseOSError(e.errno)

    def getattr(self, path, fh=None):
        st = self.call(os.lstat, self.real(path))
        return {key: getattr(st, key) for key in
                ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_ino", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + self.call(os.listdir, self.real(path))

    def open(self, path, flags):
        return self.call(os.open, self.real(path), flags)

    def create(self, path, mode, fi=None):
        return self.call(os.open, self.real(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return self.call(os.pread, fh, size, offset)

    def write(self, path, data, offset, fh):
        return self.call(os.pwrite, fh, data, offset)

    def truncate(self, path, length, fh=None):
        self.call(os.truncate, self.real(path), length)

    def release(self, path, fh):
        os.close(fh)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        return self.call(os.fsync, fh)

    def chmod(self, path, mode):
        self.call(os.chmod, self.real(path), mode)

    def chown(self, path, uid, gid):
        self.call(os.chown, self.real(path), uid, gid)

    def rename(self, old, new):
        self.call(os.rename, self.real(old), self.real(new))

    def unlink(self, path):
        self.call(os.unlink, self.real(path))

    def mkdir(self, path, mode):
        self.call(os.mkdir, self.real(path), mode)

    def rmdir(self, path):
        self.call(os.rmdir, self.real(path))

    def utimens(self, path, times=None):
        self.call(os.utime, self.real(path), times)

    def statfs(self, path):
        st = os.statvfs(self.root)
        return {key: getattr(st, key) for key in ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail",
                                                  "f_files", "f_ffree", "f_favail", "f_namemax")}


if __name__ == "__main__":
    kind, mount = sys.argv[1], sys.argv[-1]
    if kind == "failing":
        seconds = float(sys.argv[4]) if len(sys.argv) > 5 else 0
        operations = Failing(sys.argv[2], int(sys.argv[3]), seconds)
    elif kind == "stubborn":
        operations = Stubborn(sys.argv[2])
    else:
        operations = NoCase(sys.argv[2])
    # hard_remove: a file removed while open goes at once, not renamed .fuse_hidden* until closed.
    FUSE(operations, mount, foreground=True, nothreads=False, use_ino=True, direct_io=True, default_permissions=True,
         hard_remove=True,
         allow_other=True)
