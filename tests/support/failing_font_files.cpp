// Preloaded into a program under test: opening a font file (*.ttf) fails as
// when the process has no descriptor left (EMFILE).
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

// Sets errno itself, so a wrapper has only to return -1 after a true result. A null path counts as
// length 0 and goes on to the real function.
bool IsFontFile(const char* path) {
  const std::size_t length = path ? std::strlen(path) : 0;
  if (length < 4 || std::strcmp(path + length - 4, ".ttf") != 0) return false;
  errno = EMFILE;
  return true;
}

// When `flags` holds none of these bits, the mode is 0 and the argument list is left alone, since
// reading an argument the caller did not pass is undefined.
mode_t ModeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

// Defines a function that is found before the C library's one of the same name. RTLD_NEXT looks
// past this library for the next definition; a plain call by name would come back here without
// end. The static keeps the address after the first open that is not refused.
#define DWG_WRAP_OPEN(name)                                                        \
  extern "C" int name(const char* path, int flags, ...) {                         \
    va_list arguments;                                                             \
    va_start(arguments, flags);                                                    \
    const mode_t mode = ModeOf(flags, arguments);                                  \
    va_end(arguments);                                                             \
    if (IsFontFile(path)) return -1;                                               \
    static auto real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, #name)); \
    return real(path, flags, mode);                                                \
  }
#define DWG_WRAP_OPENAT(name)                                                      \
  extern "C" int name(int folder, const char* path, int flags, ...) {             \
    va_list arguments;                                                             \
    va_start(arguments, flags);                                                    \
    const mode_t mode = ModeOf(flags, arguments);                                  \
    va_end(arguments);                                                             \
    if (IsFontFile(path)) return -1;                                               \
    static auto real = reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, #name)); \
    return real(folder, path, flags, mode);                                        \
  }

// The 64 names are symbols of their own, so a program that calls them would bypass the wrappers of
// the plain names.
DWG_WRAP_OPEN(open)
DWG_WRAP_OPEN(open64)
DWG_WRAP_OPENAT(openat)
DWG_WRAP_OPENAT(openat64)
