// file_calls.h — the system calls through which the kit reads and changes
// files, and the seams that tests use to make them fail, to kill the process
// in the middle of a save, or to count what was read. Kit core and tests only;
// the engine sees kit.h alone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------- changing calls

// Each gives what its system call gives (-1 with errno set on failure) after
// the seams below had their say. Interrupted calls are retried.
int file_create(const char* path, int flags, mode_t mode);  // open(2) with O_CREAT in flags
// Writes every byte; false with errno set when the disk refused some.
bool file_write_all(int fd, const char* path, const void* data, size_t size);
int file_sync(int fd);
int file_sync_folder(const char* folder);  // makes renames and removals in it durable
int file_rename(const char* from, const char* to);
int file_remove(const char* path);

// The mode a file written to replace target takes: the target's own, or
// that of any new file under the process's umask.
mode_t file_mode_for(const char* target);
// The folder part of a path: "." for a bare name.
std::string folder_of(const std::string& path);

// ---------------------------------------------------------------- reading

// pread(2) that counts the bytes it got; 0 at the end, -1 on an error.
ssize_t file_read_at(int fd, void* buffer, size_t size, int64_t offset);

// ---------------------------------------------------------------- seams for tests

// Creating, writing, renaming and removing paths that start with prefix (a
// relative path is taken from the working directory) fail with error from now
// on, as a read-only folder (EROFS, EACCES) or a full disk (ENOSPC) would make
// them. An empty prefix or error 0 switches it off.
void file_fail_changes_under(const char* prefix, int error);
// The nth changing call from now (create, write, sync, rename, remove) raises
// SIGKILL instead of running; a write killed so first writes half its bytes,
// leaving a torn file. 0 switches it off.
void file_kill_at_change(long n);
// Changing calls made since the last reset.
long file_change_count();
// Bytes read from disk through the kit since the last reset.
uint64_t file_bytes_read();
// Every seam off and every count back to 0.
void file_seams_reset();

// Kit file handles open at this moment.
int file_handles_open();
