// read_record.cpp — read.dat's parser, on the bytes as they are and on the
// bytes with a correct checksum appended (so mutations reach past the
// checksum into the entries). What parses must serialize back to the same
// bytes and answer look-ups and additions within its rules.
#include <zlib.h>

#include <cstdlib>
#include <vector>

#include "text/read_record.h"

namespace {

void check(const uint8_t* data, size_t size) {
    ReadRecord record;
    if (!parse_read_record(data, size, record)) {
        if (!record.scripts.empty()) std::abort();  // a refusal leaves nothing behind
        return;
    }
    const std::vector<uint8_t> again = serialize_read_record(record);
    if (again.size() != serialized_read_record_size(record)) std::abort();
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    for (const ReadScript& s : record.scripts) {
        read_record_has(record, s.path.c_str(), s.cells, s.cells);
        read_record_add(record, s.path.c_str(), s.cells, s.cells / 2);
    }
    ReadRecord reread;
    if (!parse_read_record(serialize_read_record(record).data(), serialized_read_record_size(record), reread))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > read_record_cap + 4) return 0;
    check(data, size);
    std::vector<uint8_t> sealed(data, data + size);
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), data, uInt(size)));
    for (int i = 0; i < 4; ++i) sealed.push_back(uint8_t(crc >> (8 * i)));
    check(sealed.data(), sealed.size());
    return 0;
}
