/* measure: runs two programs side by side, alternately, with a file as standard input and a file as
   standard output, and reports for each the median wall time from spawn to exit, the median CPU time
   (user and system, which a busy machine disturbs less) and the median peak resident set (ru_maxrss
   of the child), and the ratios of the first to the second.

   Usage: measure [-s] RUNS INPUT OUTDIR NAME1 PROGRAM1 NAME2 PROGRAM2
     -s      also require both programs to write the same bytes (the last run of each is compared)
   Each program runs once unmeasured first (to warm the caches), then RUNS times, the two in turn.
   Prints one line per program and one line of ratios; exits 1 when a run fails or -s finds a
   difference, 2 on bad usage. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

struct Sample {
  double seconds;
  double cpuSeconds;
  long maxrssKiB;
};

/* One run: input on fd 0, a fresh output file on fd 1. */
static int RunOnce(const char* program, const char* input, const char* output, struct Sample* sample) {
  int in = open(input, O_RDONLY), out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_t actions;
  struct timespec start, end;
  struct rusage usage;
  char* argv[2];
  pid_t pid;
  int status = 0, ok;
  if (in < 0 || out < 0) return 0;
  argv[0] = (char*)program;
  argv[1] = NULL;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  clock_gettime(CLOCK_MONOTONIC, &start);
  ok = posix_spawn(&pid, program, &actions, NULL, argv, environ) == 0 &&
       wait4(pid, &status, 0, &usage) == pid;
  clock_gettime(CLOCK_MONOTONIC, &end);
  posix_spawn_file_actions_destroy(&actions);
  close(in);
  close(out);
  if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  sample->seconds = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) * 1e-9;
  sample->cpuSeconds = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  sample->maxrssKiB = usage.ru_maxrss;
  return 1;
}

static int ByDouble(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Median(double* values, int n) {
  qsort(values, (size_t)n, sizeof *values, ByDouble);
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

static int SameBytes(const char* a, const char* b) {
  FILE *fa = fopen(a, "rb"), *fb = fopen(b, "rb");
  int ca, cb, same = fa != NULL && fb != NULL;
  while (same) {
    ca = getc(fa);
    cb = getc(fb);
    if (ca != cb) same = 0;
    if (ca == EOF) break;
  }
  if (fa) fclose(fa);
  if (fb) fclose(fb);
  return same;
}

int main(int argc, char** argv) {
  int same = 0, runs, r, p;
  const char *input, *dir, *name[2], *program[2];
  char output[2][4096];
  double *seconds[2], *cpu[2], *rss[2], medianSeconds[2], medianCpu[2], medianRss[2];
  struct Sample sample;
  if (argc > 1 && strcmp(argv[1], "-s") == 0) {
    same = 1;
    ++argv;
    --argc;
  }
  if (argc != 8 || (runs = atoi(argv[1])) < 1) {
    fprintf(stderr, "usage: measure [-s] RUNS INPUT OUTDIR NAME1 PROGRAM1 NAME2 PROGRAM2\n");
    return 2;
  }
  input = argv[2];
  dir = argv[3];
  for (p = 0; p < 2; ++p) {
    name[p] = argv[4 + 2 * p];
    program[p] = argv[5 + 2 * p];
    snprintf(output[p], sizeof output[p], "%s/%s.out", dir, name[p]);
    seconds[p] = malloc(sizeof(double) * (size_t)runs);
    cpu[p] = malloc(sizeof(double) * (size_t)runs);
    rss[p] = malloc(sizeof(double) * (size_t)runs);
    if (!RunOnce(program[p], input, output[p], &sample)) {
      fprintf(stderr, "measure: %s did not run to a normal end\n", program[p]);
      return 1;
    }
  }
  for (r = 0; r < runs; ++r)
    for (p = 0; p < 2; ++p) {
      if (!RunOnce(program[p], input, output[p], &sample)) {
        fprintf(stderr, "measure: %s did not run to a normal end\n", program[p]);
        return 1;
      }
      seconds[p][r] = sample.seconds;
      cpu[p][r] = sample.cpuSeconds;
      rss[p][r] = (double)sample.maxrssKiB;
    }
  for (p = 0; p < 2; ++p) {
    medianSeconds[p] = Median(seconds[p], runs);
    medianCpu[p] = Median(cpu[p], runs);
    medianRss[p] = Median(rss[p], runs);
    printf("%-20s wall median %9.3f ms (min %9.3f, max %9.3f)  cpu median %9.3f ms  peak %6.0f KiB\n",
           name[p], medianSeconds[p] * 1e3, seconds[p][0] * 1e3, seconds[p][runs - 1] * 1e3,
           medianCpu[p] * 1e3, medianRss[p]);
  }
  printf("ratio %s / %s: wall time %.2fx, cpu time %.2fx, peak memory %.2fx (%d runs each)\n", name[0],
         name[1], medianSeconds[0] / medianSeconds[1],
         medianCpu[1] > 0 ? medianCpu[0] / medianCpu[1] : 0.0, medianRss[0] / medianRss[1], runs);
  if (same) {
    if (!SameBytes(output[0], output[1])) {
      printf("the two outputs differ: %s, %s\n", output[0], output[1]);
      return 1;
    }
    printf("both wrote the same bytes\n");
  }
  return 0;
}
