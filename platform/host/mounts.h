// The drive table: which drive letters map to which host directories.
//
// QVXMOUNT lists them ("A=/media/floppy;C=/"); without it, or when it names
// no drive, the table is "C=/" alone, so every host absolute path is a path
// on C:. Each directory is taken as its real path, without a final "/".
//
// The DOS services (dos/drives.h) resolve paths on these drives, and the
// BIOS (the equipment list, the diskette services) counts and checks the
// diskette drives among them.
#pragma once

#include <string>

namespace qvx::host {

constexpr int kDriveCount = 26;  // drive 0 is A:

// Reads QVXMOUNT. Done on first use; dos::initDrives reads it again, with the
// working directory, after a test changes them.
void initMounts();

bool driveMounted(int drive);
// Host directory of a mounted drive ("/" or a path without a final "/"); ""
// for a drive that is not mounted.
const std::string& driveRoot(int drive);
// Highest mounted drive number, or -1.
int highestMountedDrive();

// `path` as the table keeps its directories (its real path when it has one,
// no final "/"), so that it can be compared with them.
std::string canonicalRoot(std::string path);

}  // namespace qvx::host
