// The yardstick for start-up time: a program that prints one line, built
// with the same compiler, flags and standard library as varnel.
#include <cstdio>

int main() {
    std::printf("trivial\n");
    return 0;
}
