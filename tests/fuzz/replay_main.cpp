// Replays inputs through a fuzz target without libFuzzer: every file under the folders (or the
// files) given, in name order, is fed once to LLVMFuzzerTestOneInput. A folder that does not
// exist holds nothing to replay. A fault aborts the run through the sanitizers or the target's
// own checks; otherwise it ends with 0.
//     fuzz_replay_<target> PATH...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzzsupport.h"

namespace {

namespace fs = std::filesystem;

bool ReadAll(const fs::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The files of a folder and its subfolders, leaving out hidden ones (".gitkeep" …).
std::vector<fs::path> FilesUnder(const fs::path& root)
{
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_regular_file(root, ec)) return {root};
    if (!fs::is_directory(root, ec)) return {};
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().filename().string().starts_with('.')) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DOSSIER|FICHIER...\n", argv[0]);
        return 2;
    }
    int replayed = 0;
    for (int a = 1; a < argc; ++a) {
        const std::vector<fs::path> files = FilesUnder(argv[a]);
        if (files.empty()) std::printf("%s: rien à rejouer\n", argv[a]);
        for (const fs::path& file : files) {
            std::vector<uint8_t> bytes;
            if (!ReadAll(file, bytes)) {
                std::fprintf(stderr, "%s: lecture impossible\n", file.c_str());
                return 1;
            }
            std::printf("%s (%zu octets)\n", file.c_str(), bytes.size());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("%d entrée(s) rejouée(s)\n", replayed);
    return 0;
}
