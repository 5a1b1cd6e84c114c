/* Loads a module with libxmp's xmp_load_module and prints how long that one
 * call took, "<wall ms> <cpu ms>". Used by run.sh; built there with cc -lxmp. */
#include <stdio.h>
#include <time.h>
#include <xmp.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    xmp_context context = xmp_create_context();
    struct timespec start, end, cpu_start, cpu_end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_start);
    int result = xmp_load_module(context, argv[1]);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_end);
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (result != 0) {
        fprintf(stderr, "xmp_load_module failed: %d\n", result);
        return 1;
    }
    printf("%.3f %.3f\n", (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6,
           (cpu_end.tv_sec - cpu_start.tv_sec) * 1e3 + (cpu_end.tv_nsec - cpu_start.tv_nsec) / 1e6);
    xmp_release_module(context);
    xmp_free_context(context);
    return 0;
}
