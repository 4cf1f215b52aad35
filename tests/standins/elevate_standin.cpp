// Stand-in for the elevation tool: runs its arguments as a command line in its own place, so that the
// process the host tracks is the program it asked for.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "elevate: no program given\n");
        return 2;
    }
    execv(argv[1], argv + 1);
    std::fprintf(stderr, "elevate: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
