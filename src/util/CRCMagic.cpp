#include "util/CRCMagic.h"

#include <vector>

namespace {

DWORD g_table[256];
bool g_tableBuilt = false;

void BuildTable()
{
    constexpr DWORD kPoly = 0x04C11DB7;
    for (DWORD i = 0; i < 256; ++i) {
        DWORD crc = CCRCMagic::Reflect(i, 8) << 24;
        for (int round = 0; round < 8; ++round)
            crc = (crc << 1) ^ ((crc & 0x80000000u) != 0 ? kPoly : 0);
        g_table[i] = CCRCMagic::Reflect(crc, 32);
    }
    g_tableBuilt = true;
}

}  // namespace

CCRCMagic::CCRCMagic()
{
    if (!g_tableBuilt)
        BuildTable();
}

CCRCMagic::~CCRCMagic() = default;

DWORD CCRCMagic::Reflect(DWORD value, int bits)
{
    if (bits < 1)
        return 0;
    DWORD out = 0;
    for (int i = 0; i < bits && i < 32; ++i)
        if ((value >> i) & 1u)
            out |= 1u << (bits - 1 - i);
    return out;
}

DWORD CCRCMagic::Compute(const BYTE* data, DWORD length) const
{
    if (data == nullptr || length == 0)
        return 0;
    DWORD crc = 0xFFFFFFFFu;
    for (DWORD i = 0; i < length; ++i)
        crc = (crc >> 8) ^ g_table[(crc ^ data[i]) & 0xFF];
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
    if (size != INVALID_FILE_SIZE && high == 0) {
        std::vector<BYTE> bytes(size);
        DWORD got = 0;
        if (size == 0 || (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size))
            crc = Compute(bytes.data(), size);
    }
    // Closed also when the read fails.
    CloseHandle(file);
    return crc;
}
