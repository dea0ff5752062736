// The saving tests' child process: saves through the program's writer, as another user or
// until it is killed.
//   save_child once <path> <w> <h> <seed>   one save; prints the failure text, exit 1 on failure
//   save_child loop <path> <w> <h>          saves the new, then the old picture, again and again,
//                                           writing one byte to stdout after each save
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "picturefiles/PictureCodec.h"
#include "platform/Errors.h"
#include "tests/picturefiles/SaveSupport.h"

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const std::string mode = argv[1];
    const std::string path = argv[2];
    const int w = std::atoi(argv[3]);
    const int h = std::atoi(argv[4]);
    if (mode == "once" && argc == 6) {
        try {
            WritePicture(path, savetest::Pattern(w, h, static_cast<uint32_t>(std::atoi(argv[5]))));
            return 0;
        } catch (const plm::FileError& e) {
            std::fputs(e.what(), stdout);
            return 1;
        }
    }
    if (mode == "loop") {
        const plm::Surface pictures[2] = {savetest::Pattern(w, h, savetest::kNewSeed),
                                          savetest::Pattern(w, h, savetest::kOldSeed)};
        for (unsigned i = 0;; ++i) {
            WritePicture(path, pictures[i % 2]);
            const char done = 'x';
            if (::write(STDOUT_FILENO, &done, 1) != 1) return 3;
        }
    }
    return 2;
}
