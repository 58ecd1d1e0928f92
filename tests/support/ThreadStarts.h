#pragma once
// Threads that cannot start, as under an address-space or process limit: while an object of
// this class lives, every thread the constructing thread tries to start fails with EAGAIN, so
// std::thread throws std::system_error ("Resource temporarily unavailable"). Threads started
// from other threads start as usual.
namespace TestSupport {

class RefuseThreadStarts {
public:
    RefuseThreadStarts();
    ~RefuseThreadStarts();
    RefuseThreadStarts(const RefuseThreadStarts&) = delete;
    RefuseThreadStarts& operator=(const RefuseThreadStarts&) = delete;
    // How many starts were refused so far.
    unsigned refused() const;
};

} // namespace TestSupport
