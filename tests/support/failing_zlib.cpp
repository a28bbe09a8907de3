// Preloaded into a program under test: zlib's compressors will not start,
// as when they get no memory.
#include <zlib.h>

extern "C" int deflateInit_(z_streamp, int, const char*, int) { return Z_MEM_ERROR; }

extern "C" int compress2(Bytef*, uLongf*, const Bytef*, uLong, int) { return Z_MEM_ERROR; }
