/*
 * Computes table-driven CRC-32 over a buffer or a whole file. The table is built at compile time,
 * and GetFileCRC loads the file into memory and passes it to Compute. A result of 0 stands for
 * empty input as well as for a failed read.
 */
#include "util/CRCMagic.h"

#include <array>
#include <vector>

namespace {

// A constant: threads that compute CRCs at once share it without a lock.
constexpr std::array<DWORD, 256> BuildTable()
{
    constexpr DWORD kPoly = 0x04C11DB7;
    std::array<DWORD, 256> table{};
    for (DWORD i = 0; i < 256; ++i) {
        // The polynomial is in its unreflected form, so the index is mirrored going in and the
        // result coming out; index 1 starts as 0x80000000.
        DWORD crc = CCRCMagic::Reflect(i, 8) << 24;
        for (int round = 0; round < 8; ++round)
            crc = (crc << 1) ^ ((crc & 0x80000000u) != 0 ? kPoly : 0);
        table[i] = CCRCMagic::Reflect(crc, 32);
    }
    return table;
}

constexpr std::array<DWORD, 256> kTable = BuildTable();
static_assert(kTable[1] == 0x77073096u, "CRC-32 table as zlib has it");

}  // namespace

CCRCMagic::CCRCMagic() = default;

CCRCMagic::~CCRCMagic() = default;

DWORD CCRCMagic::Compute(const BYTE* data, DWORD length) const
{
    if (data == nullptr || length == 0)
        return 0;
    DWORD crc = 0xFFFFFFFFu;
    for (DWORD i = 0; i < length; ++i)
        crc = (crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF];
    return ~crc;
}

DWORD CCRCMagic::GetFileCRC(LPCTSTR path) const
{
    if (path == nullptr)
        return 0;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    DWORD crc = 0;
    // A nonzero high part means 4 GB or more, which yields 0.
    if (size != INVALID_FILE_SIZE && high == 0) {
        std::vector<BYTE> bytes(size);
        DWORD got = 0;
        // A short read also leaves 0, so no CRC of partial contents is returned.
        if (size == 0 || (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size))
            crc = Compute(bytes.data(), size);
    }
    // Closed also when the read fails.
    CloseHandle(file);
    return crc;
}
