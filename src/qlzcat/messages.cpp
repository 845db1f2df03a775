/*
 * Turns store results, I/O results and file kinds into the short phrases that messages are built
 * from. The functions keep no state and print nothing: a caller puts its own lead before the
 * phrase, as in "cannot be read: " with IoText. A result without wording of its own comes out as
 * its number, while an empty text from KindText means there is nothing to object to.
 */
#include "qlzcat/messages.h"

namespace qlz {

// "1 entry", "2 entries".
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

std::string StoreText(StoreResult r) {
  switch (r) {
    case StoreReadError:
      return "a read error";
    case StoreWriteError:
      return "a write error";
    case StoreDamaged:
      return "the file is damaged (qlzcat check tells where)";
    case StoreNoMemory:
      return "not enough memory";
    case StoreDiskFull:
      return "the disk is full";
    case StoreCatalogFull:
      return "the catalog is full (2500 records)";
    case StoreCancelled:
      return "cancelled";
    case StoreInUse:
      // kInUseText is a string_view, so it is made a string before it is joined to the literal.
      return "it " + std::string(kInUseText);
    case StoreNotAFile:
      return "not a regular file";
    case StoreJournalBlocked:
      return "its journal can be neither read nor set aside";
    default:
      return "store result " + std::to_string(r);
  }
}

std::string IoText(IoResult r) {
  switch (r) {
    case io::FileNotFound:
      return "no such file";
    case io::PathNotFound:
      return "no such directory";
    case io::AccessDenied:
      return "access denied";
    case io::DiskFull:
      return "the disk is full";
    case io::WriteProtected:
      return "the disk is write-protected";
    case io::DriveNotReady:
      return "the drive is not ready";
    case io::WriteFault:
      return "write fault";
    case io::ReadFault:
      return "read fault";
    case io::HardwareFailure:
      return "hardware failure";
    default:
      return "I/O error " + std::to_string(r);
  }
}

// FileKind::Unknown gives an empty text too, so RefuseNonRegular lets such a path pass and leaves
// it to the reading that follows. The kinds are listed without a default, which lets a compiler
// warn when a new one is not handled.
std::string KindText(FileKind kind) {
  switch (kind) {
    case FileKind::Directory:
      return "is a directory";
    case FileKind::Fifo:
      return "is a named pipe (FIFO)";
    case FileKind::Socket:
      return "is a socket";
    case FileKind::Device:
      return "is a device";
    case FileKind::Missing:
    case FileKind::Regular:
    case FileKind::Unknown:
      break;
  }
  return {};
}

std::string WriteProtectedText(IoResult r, bool directory) {
  // A read-only file system is named first, whichever probe met it; directory only chooses between
  // the two texts about permission.
  const char* cause = r == io::WriteProtected ? "read-only file system"
                      : directory             ? "no permission to write its directory"
                                              : "no permission to write it";
  return std::string("the catalog is write-protected (") + cause + ")";
}

}  // namespace qlz
