// A preloaded library placed in front of testing/failing_malloc.c (LD_PRELOAD=this:failing_malloc): the
// allocations of a Boost.Asio strand's creation that no process can survive failing (strand_creation.h)
// go straight to the C library's allocator, neither counted nor failed; every other one goes on to
// failing_malloc.c. So a process sweep fails every allocation a program can be expected to survive.
// Threads: each thread's last two sizes are its own.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>

#include "testing/strand_creation.h"

extern void* __libc_malloc(size_t size);

typedef void* (*MallocFunction)(size_t);
static MallocFunction next_malloc;  // that of the next library in line (failing_malloc.c's)
static _Thread_local size_t previous;
static _Thread_local size_t before_previous;

// Before this has run (dlsym may allocate), allocations go to the C library's allocator.
__attribute__((constructor)) static void FindNextMalloc(void) {
  next_malloc = (MallocFunction)dlsym(RTLD_NEXT, "malloc");
}

// operator new comes here through malloc, with the same size.
void* malloc(size_t size) {
  const bool spared = InStrandCreation(size, previous, before_previous);
  before_previous = previous;
  previous = size;
  if (spared || next_malloc == NULL) return __libc_malloc(size);
  return next_malloc(size);
}
