// mpg123_quiet.cpp — libsndfile's MP3 decoder kept quiet on the desktop.
// (The web build links a libmpg123 built without messages instead: a static
// link has no dynamic linker to stand in front of the library's call.)
#include <dlfcn.h>

// The plain names of libmpg123's calls, whatever the file offset size.
#define MPG123_NO_LARGENAME
#include <mpg123.h>

#include "platform/kit_internal.h"

// libsndfile decodes MP3 through libmpg123, which prints its notes on a
// damaged stream ("Giving up searching valid MPEG header ...") straight to
// stderr, and libsndfile has no switch for them. This definition stands in
// for libmpg123's own open call (the dynamic linker finds the program's
// definition first): it makes each stream quiet unless the program asked for
// the platform libraries' output, then opens it with the library's call.
extern "C" int mpg123_open_handle(mpg123_handle* handle, void* io) {
    using Open = int (*)(mpg123_handle*, void*);
    static const Open library_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "mpg123_open_handle"));
    if (!library_open) return MPG123_ERR;
    if (!kit_verbose()) mpg123_param2(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    return library_open(handle, io);
}
