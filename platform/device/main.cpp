// velmora-device: create a device and act on it from outside, as its user or the world would.
#include <cstdio>

int main(int argc, char** argv)
{
    std::fprintf(stderr, "usage: velmora-device [--device DIR] COMMAND ...\n");
    return 2;
}
