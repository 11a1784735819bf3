// Writes the sample files of this folder with the library's own writer:
//   rich.vorl        the rich sample program of tests/vorl/fileset_fixture.h
//   unfinished.vorl  rich.vorl with the placeholder (-1) left in its pointer
// Not built by the project; to refresh the samples after a format change:
//   g++ -std=c++17 -I. -Itests tests/data/fileset/make_samples.cc
//       build/vorl/libvorl.a -lgtest -pthread -o /tmp/make_samples   (one line)
//   /tmp/make_samples tests/data/fileset
#include "vorl/fileset_fixture.h"

using namespace vorl_files;

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_samples folder\n");
        return 1;
    }
    std::string dir = argv[1];
    static char run1[] = "make_samples (first run)";
    _vorl_command_line = run1;
    write_rich_program(dir + "/rich.vorl");
    std::string f = file_bytes(dir + "/rich.vorl");
    put_file_bytes(dir + "/unfinished.vorl", f.substr(0, 81) + int_bytes(-1) + f.substr(85));
    return 0;
}
