// A preloaded library that makes the C allocator fail, for whole runs of a program built without the
// sanitizers: every allocation of the process counts (the C++ runtime's, OpenSSL's, Boost.Asio's), from
// the moment main is entered. Threads: the count is one atomic for the whole process.
//
// Environment: FAILING_MALLOC_NTH=N makes the Nth counted allocation fail (0 or unset: none);
// FAILING_MALLOC_FROM=1 makes every one from the Nth on fail. FAILING_MALLOC_COUNT=PATH writes the number
// of counted allocations and whether one failed ("COUNT FAILED\n") to PATH when the process exits.
// FAILING_MALLOC_IN_DIGEST=1 counts only the allocations made inside the program's own calls of
// OpenSSL's EVP_Digest (not those of OpenSSL's libraries, which digest certificates with it), so that
// each of them can be made to fail in turn.
//
// FAILING_MALLOC_SERVE=FD instead makes the process a server of runs (testing/failing_malloc_run.cpp):
// loaded and initialised once, it forks one child per request read from the socket FD, and the child
// enters main as a fresh process would, so that a sweep of thousands of runs does not pay for loading
// the program and its libraries each time. Every allocation a run counts comes after main is entered,
// as in a process of its own.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* pointer, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static atomic_int counting;
static atomic_size_t counted;
static atomic_int failed;
static size_t nth;
static int from_nth;
static const char* count_path;
static int in_digest_only;
static _Thread_local int digest_depth;

typedef int (*DigestFunction)(const void*, size_t, unsigned char*, unsigned int*, const void*, void*);
static DigestFunction real_digest;
static void* program_base;  // where the program's executable is loaded

// Passed on to OpenSSL's; a call from the program marks the allocations made meanwhile on this thread.
// Resolved before counting starts; a program without OpenSSL never calls it.
int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size, const void* type, void* impl) {
  Dl_info caller;
  const int own = dladdr(__builtin_return_address(0), &caller) != 0 && caller.dli_fbase == program_base;
  digest_depth += own;
  const int result = real_digest != NULL ? real_digest(data, count, md, size, type, impl) : 0;
  digest_depth -= own;
  return result;
}

// True when this allocation is to fail. Counting starts with main, so that the dynamic loader's and the
// runtime's start-up allocations (which cannot fail gracefully) are left alone.
static int Fails(void) {
  if (!atomic_load_explicit(&counting, memory_order_relaxed)) return 0;
  if (in_digest_only && digest_depth == 0) return 0;
  const size_t number = atomic_fetch_add(&counted, 1) + 1;
  if (nth == 0) return 0;
  if (number == nth || (from_nth && number > nth)) {
    atomic_store(&failed, 1);
    return 1;
  }
  return 0;
}

void* malloc(size_t size) {
  if (Fails()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (Fails()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  if (Fails()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size) {
  if (Fails()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* pointer = memalign(alignment, size);
  if (pointer == NULL) return ENOMEM;
  *result = pointer;
  return 0;
}

void* valloc(size_t size) { return memalign(4096, size); }

static void WriteCount(void) {
  if (count_path == NULL) return;
  atomic_store(&counting, 0);
  FILE* file = fopen(count_path, "w");
  if (file == NULL) return;
  fprintf(file, "%zu %d\n", atomic_load(&counted), atomic_load(&failed));
  fclose(file);
}

// A program that leaves through _Exit (as tavorincli does once its last line is flushed, skipping the
// destructors of third-party statics) runs no atexit handler: the count is written here first.
typedef void (*ExitFunction)(int);
_Noreturn static void ExitThrough(const char* name, int status) {
  WriteCount();
  ExitFunction real_exit = (ExitFunction)dlsym(RTLD_NEXT, name);
  if (real_exit != NULL) real_exit(status);
  abort();  // no way out left: never return into a caller that relies on not coming back
}
void _Exit(int status) { ExitThrough("_Exit", status); }
void _exit(int status) { ExitThrough("_exit", status); }

typedef int (*MainFunction)(int, char**, char**);
static MainFunction real_main;

// Enters the program's main with counting on, as the run's settings say.
static int RunMain(int argc, char** argv, char** envp) {
  // Written when the program returns from main or leaves through exit(), _Exit() or _exit(); a run
  // that ends through a signal leaves no count, which the sweep reads as such.
  atexit(WriteCount);
  real_digest = (DigestFunction)dlsym(RTLD_NEXT, "EVP_Digest");
  Dl_info program;
  if (dladdr((void*)real_main, &program) != 0) program_base = program.dli_fbase;
  atomic_store(&counting, 1);
  return real_main(argc, argv, envp);
}

// A request of the server (testing/failing_malloc_run.cpp writes the same layout): the failure, the
// number of arguments, then the count file's path and the arguments, each ended by a NUL; the child's
// standard output and error come with it as two descriptors. The answers: the child's pid (-1: none
// started), then its wait status once it has ended.
struct RunRequest {
  uint64_t nth;
  uint32_t from_nth;
  uint32_t in_digest;
  uint32_t argc;
};
enum { kRequestBytes = 1 << 16, kMaxArguments = 256 };

static void Answer(int socket, int value) {
  while (send(socket, &value, sizeof value, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// Serves runs until the socket is closed; never returns. The server itself counts nothing and keeps
// no run's settings: only its child takes them on.
_Noreturn static void Serve(int socket, char** envp) {
  static char buffer[kRequestBytes];
  for (;;) {
    struct iovec part = {buffer, sizeof buffer - 1};
    char control[CMSG_SPACE(2 * sizeof(int))];
    struct msghdr message = {0};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) _exit(0);
    int fds[2] = {-1, -1};
    const struct cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header != NULL && header->cmsg_type == SCM_RIGHTS && header->cmsg_len == CMSG_LEN(sizeof fds)) {
      memcpy(fds, CMSG_DATA(header), sizeof fds);
    }
    struct RunRequest request = {0};
    const char* path = NULL;
    char* argv[kMaxArguments + 1];
    int valid = fds[0] >= 0 && fds[1] >= 0 && (size_t)got > sizeof request;
    if (valid) {
      memcpy(&request, buffer, sizeof request);
      buffer[got] = '\0';
      char* text = buffer + sizeof request;
      const char* end = buffer + got;
      path = text;
      text += strlen(text) + 1;
      valid = request.argc > 0 && request.argc <= kMaxArguments;
      for (uint32_t i = 0; valid && i < request.argc; ++i) {
        valid = text < end;
        argv[i] = text;
        text += strlen(text) + 1;
      }
      argv[request.argc] = NULL;
    }
    const pid_t child = valid ? fork() : -1;
    if (child == 0) {
      close(socket);
      dup2(fds[0], 1);
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      nth = request.nth;
      from_nth = request.from_nth != 0;
      in_digest_only = request.in_digest != 0;
      count_path = path[0] != '\0' ? path : NULL;
      exit(RunMain((int)request.argc, argv, envp));
    }
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    Answer(socket, child);
    if (child < 0) continue;
    // The socket stays quiet while the run lasts: when it closes, the test is gone, and so is the run.
    const int child_fd = (int)syscall(SYS_pidfd_open, child, 0);
    struct pollfd ends[2] = {{socket, POLLIN, 0}, {child_fd, POLLIN, 0}};
    while (child_fd >= 0) {
      const int ready = poll(ends, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || ends[1].revents != 0) break;  // the child has ended: reaped below
      if (ends[0].revents != 0) {
        kill(child, SIGKILL);  // not reaped yet, so the pid is still the child's
        break;
      }
    }
    if (child_fd >= 0) close(child_fd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    Answer(socket, status);
  }
}

static int CountedMain(int argc, char** argv, char** envp) {
  const char* serve = getenv("FAILING_MALLOC_SERVE");
  if (serve != NULL) Serve(atoi(serve), envp);
  const char* text = getenv("FAILING_MALLOC_NTH");
  nth = text != NULL ? strtoull(text, NULL, 10) : 0;
  const char* from = getenv("FAILING_MALLOC_FROM");
  from_nth = from != NULL && strcmp(from, "1") == 0;
  count_path = getenv("FAILING_MALLOC_COUNT");
  const char* in_digest = getenv("FAILING_MALLOC_IN_DIGEST");
  in_digest_only = in_digest != NULL && strcmp(in_digest, "1") == 0;
  return RunMain(argc, argv, envp);
}

// Entered by the C runtime before main: counting starts in the wrapper around main.
int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void* stack_end) {
  typedef int (*Start)(MainFunction, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);
  Start real_start = (Start)dlsym(RTLD_NEXT, "__libc_start_main");
  real_main = main;
  return real_start(CountedMain, argc, argv, init, fini, rtld_fini, stack_end);
}
