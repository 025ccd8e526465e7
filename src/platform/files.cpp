// Placeholder bodies until the real implementation lands.
#include <cstdlib>
#include "platform/kit.h"
#include "platform/kit_internal.h"

int kit_file_open(const char* path) { return -1; }
int kit_file_size(const char* path) { return -1; }
void kit_file_seek(int handle, int offset) {}
int kit_file_read_byte(int handle) { return -1; }
void kit_file_close(int handle) {}
int kit_file_read_line(char* buffer, int limit, int handle) { return -1; }
int kit_parse_int(const char* text) { return -1; }
int kit_write_file(const char* path, const void* data, int size) { return -1; }
int kit_write_files(const KitFileWrite* files, int count) { return -1; }
int kit_bmp_size(int w, int h) { return -1; }
int kit_encode_bmp(int x1, int y1, int x2, int y2, uint8_t* out) { return -1; }
int kit_save_bmp(int x1, int y1, int x2, int y2, const char* path) { return -1; }
void kit_local_time(KitDateTime* out) {}
