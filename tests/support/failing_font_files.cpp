// Preloaded into a program under test: opening a font file of any kind
// fontconfig lists (TrueType, OpenType, Type 1, bitmap, web fonts) fails as
// when the process has no descriptor left (EMFILE).
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <strings.h>

namespace {

// Ignores case. The length test runs first, so `path + length - size` never points before the
// start, and a null path given length 0 is not touched. It is strict: "a.TTF" matches ".ttf", but
// a path that is just ".ttf" does not.
bool EndsWith(const char* path, std::size_t length, const char* ending) {
  const std::size_t size = std::strlen(ending);
  return length > size && strcasecmp(path + length - size, ending) == 0;
}

// On a match this also sets errno, so a wrapper only has to return -1. A null path matches nothing
// and goes on to the real call.
bool IsFontFile(const char* path) {
  static const char* const kEndings[] = {".ttf", ".ttc", ".otf", ".otc", ".pfb", ".pfa", ".t1",
                                         ".pcf", ".pcf.gz", ".bdf", ".woff", ".woff2", ".afm"};
  const std::size_t length = path ? std::strlen(path) : 0;
  for (const char* ending : kEndings) {
    if (EndsWith(path, length, ending)) {
      errno = EMFILE;
      return true;
    }
  }
  return false;
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

// The unmangled name lets the preloaded function stand in for the C library's. RTLD_NEXT finds the
// definition after this one, so the real call does not recurse; the static keeps that lookup for
// later calls. Variadic arguments cannot be forwarded as they are, hence the explicit mode.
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
// Only the path's ending is judged; `folder` is passed on unchanged.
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

// Programs built for large files may call the 64 names, so each name needs its own wrapper.
DWG_WRAP_OPEN(open)
DWG_WRAP_OPEN(open64)
DWG_WRAP_OPENAT(openat)
DWG_WRAP_OPENAT(openat64)
