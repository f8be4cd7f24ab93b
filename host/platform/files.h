// The file operations whose system calls differ between systems, as the one
// writer of output files (output_file.h) needs them. Failures answer -1 (or
// false) and leave the reason in errno, as the POSIX calls do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vh::platform {

enum class FileKind {
  Missing,
  Regular,
  Folder,
  Stream,  // a character or block device, a FIFO or a socket: written to, never replaced
};

struct FileFacts {
  FileKind kind = FileKind::Missing;
  unsigned mode = 0;  // permission bits
  std::uint64_t owner = 0;
  std::uint64_t group = 0;
  // The user may write it. Its permission bits count even for the superuser,
  // so that a read-only file stays read-only to every user, as in an editor.
  bool writable = true;
};

// What is at path, following symbolic links. False (errno set) when that
// cannot be told; a missing file or folder is no failure.
bool InspectFile(const std::string& path, FileFacts& facts);

// Creates a file of a fresh, unpredictable short name in folder, open for
// writing only through the descriptor answered, readable by its owner only,
// not inherited by child processes. Its path goes to name.
int CreateTemporaryFile(const std::string& folder, std::string& name);

// Makes a folder of a fresh, unpredictable name (prefix and six random
// letters) in parent, open to its owner only; never one that was there
// before. Its path goes to name; 0, or -1.
int CreateTemporaryFolder(const std::string& parent, const std::string& prefix, std::string& name);

// Opens an existing device, FIFO or socket for writing, as it is.
int OpenStream(const std::string& path);

// A second descriptor of an open one (standard output, say), or -1.
int DuplicateDescriptor(int fd);

// Bytes written (possibly fewer than asked), or -1.
long WriteToFile(int fd, const void* data, std::size_t bytes);
int SeekFile(int fd, std::uint64_t offset);
// Reads bytes at offset without moving the descriptor's position, as
// pread does; bytes read (fewer at the end), or -1.
long ReadFromFileAt(int fd, void* data, std::size_t bytes, std::uint64_t offset);
// The size of the open file in bytes, or -1.
std::int64_t SizeOfFile(int fd);
// Waits until the file's data is on the disk.
int SyncFile(int fd);
int CloseFile(int fd);

// The replaced file's permissions, and its owner and group where the user
// may give them; a new file's permissions as the umask makes them.
int KeepOwnerAndMode(int fd, const FileFacts& replaced);
int GiveNewFileMode(int fd);

// Whether path still names the file open as fd (nobody swapped it).
bool IsSameFile(int fd, const std::string& path);

// Why a rename would lose what an existing regular file is or has, told
// before any work: "" when a new file put in its place keeps it all. A
// mount point (a file bind-mounted into a container), several names (hard
// links), another user's file in a sticky folder, an owner or a group the
// user may not give a new file: a redirect keeps these, so the writer
// writes such a file in place. Extended attributes are told apart by
// MatchExtendedAttributes.
std::string WhyWriteInPlace(const std::string& path);

// Gives the new file open as fd exactly the extended attributes of the file
// at path (ACLs, labels, user.* names), none more; false (errno set) where
// one cannot be given or taken away. A system without them has none, and a
// file gone meanwhile leaves nothing to match.
bool MatchExtendedAttributes(const std::string& path, int fd);

// Opens an existing regular file for reading and writing as it is, not
// inherited by child processes.
int OpenForUpdate(const std::string& path);
int TruncateFile(int fd, std::uint64_t size);
// Copies every byte of the file open as `from` to the start of `to`, without
// moving either descriptor; 0, or -1.
int CopyFileBytes(int from, int to);

// Replaces `to` by `from` in one step. On Windows the replaced file's ACLs,
// attributes and alternate streams carry over to the new one.
int RenameOver(const std::string& from, const std::string& to);
// Renames `from` to `to`, which must be free: errno EEXIST when it exists,
// even if it was made meanwhile. POSIX links the new name and then removes
// the old; Windows moves the file, which refuses an existing name.
int RenameToNew(const std::string& from, const std::string& to);
int RemoveFile(const std::string& path);
// Puts the folder's names on the disk (after a rename in it), where the
// system can.
int SyncFolder(const std::string& folder);

}  // namespace vh::platform
