// Preloaded into a program to make one heap allocation fail, so that a test
// can walk a real run through every point where memory may run out.
//
//   DRELIX_FAIL_AT=N          the Nth counted allocation returns no memory
//                             (counting from 1; unset or 0: none fails)
//   DRELIX_FAIL_MIN_BYTES=M   only allocations of at least M bytes count
//   DRELIX_FAIL_COUNT_TO=FILE at a normal exit, writes how many were counted
//
// Every thread counts on one atomic counter. The real allocator is glibc's
// own, reached through its __libc_ names, so nothing here allocates or needs
// the dynamic loader while the process is starting.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static atomic_int configured;
static unsigned long failAt;
static unsigned long minBytes;
static atomic_ulong counted;

static unsigned long numberFromEnvironment(const char* name) {
  const char* text = getenv(name);
  return text == NULL ? 0 : strtoul(text, NULL, 10);
}

// True when this allocation is the one to fail.
static int failsNow(size_t bytes) {
  if (atomic_load(&configured) == 0) {
    // Both values are the same whichever thread reads them first.
    failAt = numberFromEnvironment("DRELIX_FAIL_AT");
    minBytes = numberFromEnvironment("DRELIX_FAIL_MIN_BYTES");
    atomic_store(&configured, 1);
  }
  if (bytes < minBytes) return 0;
  const unsigned long position = atomic_fetch_add(&counted, 1) + 1;
  return position == failAt;
}

void* malloc(size_t size) {
  if (failsNow(size)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  size_t bytes = 0;
  if (!__builtin_mul_overflow(count, size, &bytes) && failsNow(bytes)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  if (size != 0 && failsNow(size)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
  if (failsNow(size)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  if (failsNow(size)) return ENOMEM;
  void* block = __libc_memalign(alignment, size);
  if (block == NULL) return ENOMEM;
  *out = block;
  return 0;
}

__attribute__((destructor)) static void writeCount(void) {
  const char* file = getenv("DRELIX_FAIL_COUNT_TO");
  if (file == NULL) return;
  char text[32];
  const int length = snprintf(text, sizeof text, "%lu\n", atomic_load(&counted));
  const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, text, (size_t)length) < 0) {
    // nothing to do: the test reads a missing count as a failure
  }
  close(fd);
}
