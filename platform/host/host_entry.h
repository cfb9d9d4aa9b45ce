// Where a DOS path lies on the host, for the file services of platform/dos
// (the programs use DOS paths only): either a name in a directory that is
// open by descriptor, reached with the *at calls, or a full host path.
//
// Paths into a directory that a program holds (HeldDirectory, dos/drives.h)
// come out as its descriptor and a bare name, so the directory's own path is
// not resolved again for every file, and a directory renamed, removed or
// replaced by a link under that path cannot send a file anywhere else.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace qvx::host {

// A host directory open by descriptor; closed with the last entry that uses
// it, so a service part-way through never works through a closed (or
// reused) descriptor.
struct HostEntry;

class OpenDirectory {
 public:
  // Opens `name` relative to `at` (AT_FDCWD or a directory's descriptor);
  // `hostPath` names it for the host when /proc cannot. nullptr (errno set)
  // when it is no directory or cannot be opened.
  static std::shared_ptr<const OpenDirectory> open(int at, const std::string& name, const std::string& hostPath);
  // The directory an entry names: the open one itself for "." in it.
  static std::shared_ptr<const OpenDirectory> open(const HostEntry& directory);
  ~OpenDirectory();
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;

  int fd() const { return fd_; }
  const std::string& hostPath() const { return hostPath_; }  // as it was when opened
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }
  // Whether it lies on a FAT file system (vfat, msdos), where the
  // attribute byte is real. Asked of the host once.
  bool onFat() const;

 private:
  OpenDirectory(int fd, std::string hostPath, const struct stat& st);
  int fd_;
  std::string hostPath_;
  dev_t device_;
  ino_t inode_;
  mutable int fat_ = -1;  // not asked yet
};

struct HostEntry {
  std::shared_ptr<const OpenDirectory> in;  // nullptr: `name` is a full host path
  std::string name;

  HostEntry() = default;
  HostEntry(std::shared_ptr<const OpenDirectory> dir, std::string entryName)
      : in(std::move(dir)), name(std::move(entryName)) {}

  // For the *at calls: the directory's descriptor (AT_FDCWD for a full
  // path) and `name`.
  int dirFd() const;
  // The last part of the name.
  std::string baseName() const;
  // A path that reaches the entry, for the host calls that have no *at
  // form (extended attributes, statfs): through /proc/self/fd for an open
  // directory, so it is the same directory.
  std::string pathForCalls() const;
  // The host path of the entry as its directory was named when opened.
  std::string pathAsOpened() const;
  // Another name in the same directory.
  HostEntry sibling(const std::string& otherName) const;
  // The directory the entry lies in, as an entry itself.
  HostEntry directory() const;
  bool sameDirectoryAs(const HostEntry& other) const;

  // The entry's own status (a link as it stands), asked of the host once:
  // nullptr (errno set) when nothing is there.
  const struct stat* status();
  void statusIs(const struct stat& st);
  void statusIsMissing();

 private:
  int looked_ = 0;  // 0 not yet, 1 there, -1 nothing there
  int error_ = 0;
  struct stat st_ {};
};

// Whether the file with status `st` lies on a FAT file system.
bool onFatFileSystem(const HostEntry& at, const struct stat& st);

// Calls `visit` with every name in the directory that `directory` names,
// read through an open of its own (so no other reader's place in it
// counts). False (errno set) when it cannot be read.
bool forEachName(const HostEntry& directory, const std::function<void(const char*)>& visit);

}  // namespace qvx::host
