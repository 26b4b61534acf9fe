// crcmagic: writes "sysmagic.dat", the CRC-32 guard of the program folder's data files.
//
// Usage: crcmagic <program folder> <file name>...
//   For each named file of the folder, the standard CRC-32 (IEEE 802.3, as zlib computes
//   it) of its bytes is written under [Magic] as a signed 32-bit decimal, keyed by the
//   bare file name. A file that cannot be read is an error: a guard value for it would
//   stop the program at its next start.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint32_t crc32(const std::vector<unsigned char>& bytes) {
    static uint32_t table[256];
    static bool built = false;
    if (!built) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        built = true;
    }
    if (bytes.empty()) return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF];
    return ~crc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: crcmagic <program folder> <file name>...\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::string out = "[Magic]\n";
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        std::ifstream f(dir + "/" + name, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "crcmagic: cannot read %s/%s\n", dir.c_str(), name.c_str());
            return 1;
        }
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const int32_t value = static_cast<int32_t>(crc32(bytes));
        out += name + "=" + std::to_string(value) + "\n";
    }
    const std::string path = dir + "/sysmagic.dat";
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o << out;
    if (!o) {
        std::fprintf(stderr, "crcmagic: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
