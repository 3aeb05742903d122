// The layout of a label document file (".pkd"): four parts, each an optional background
// picture and a count of objects, each object a type id and its record. The file has no
// magic, version or lengths of its own, so the reader walks it record by record. Pure logic
// (no Windows headers): the document checks a file with it before building objects, and it
// is fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Sizes of the stored records.
constexpr size_t kPkdPropsFixedBytes = 654;           // the property record less its string
constexpr size_t kPkdBodyFixedBytes = 654 + 6 * 4;    // + left, top, right, bottom, generated, type
constexpr int kPkdPartCount = 4;

// True for the type ids that carry a record (3, 4, 5, 6, 7, 8, 10); any other id is one
// object without a record.
bool PkdTypeHasRecord(int32_t typeId);

struct PkdObjectSpan {
    int32_t typeId = 0;
    size_t begin = 0;  // the record (body and additions); empty for ids without one
    size_t end = 0;
};

struct PkdPartLayout {
    int32_t hasBackground = 0;
    size_t backgroundBegin = 0, backgroundEnd = 0;  // the picture body when hasBackground != 0
    int32_t count = 0;                              // as stored (< 1: no objects)
    std::vector<PkdObjectSpan> objects;
};

struct PkdLayout {
    PkdPartLayout parts[kPkdPartCount];
    size_t end = 0;  // bytes taken; anything after the fourth part is not read
};

// Walks the file. False, with the reason, when a record runs past the end, a string or
// RTF piece length is out of range, stored rich text nests too deep, or a count promises
// more objects than bytes are left.
// Nothing is allocated beyond what the bytes present can hold.
bool ScanPkd(const uint8_t* data, size_t size, PkdLayout& out, std::string* why = nullptr);

// Bytes of an archive string at data[pos..size): its prefix and characters (0 when it
// runs past the end or is too long). Matches the archive's reader, wide strings included.
size_t PkdStringBytes(const uint8_t* data, size_t size, size_t pos);
