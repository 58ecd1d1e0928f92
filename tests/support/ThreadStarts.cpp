#include "support/ThreadStarts.h"

#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace {

thread_local bool t_refuse = false;
thread_local unsigned t_refused = 0;

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

} // namespace

// Stands in front of the C library's (and a sanitizer's) pthread_create in every binary that
// links this file: std::thread and the libraries below it start their threads through here.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) noexcept
{
    if (t_refuse) {
        ++t_refused;
        return EAGAIN;
    }
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return next ? next(thread, attributes, start, argument) : EAGAIN;
}

namespace TestSupport {

RefuseThreadStarts::RefuseThreadStarts()
{
    t_refused = 0;
    t_refuse = true;
}

RefuseThreadStarts::~RefuseThreadStarts()
{
    t_refuse = false;
}

unsigned RefuseThreadStarts::refused() const
{
    return t_refused;
}

} // namespace TestSupport
