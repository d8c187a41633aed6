// Whether the process runs under an address-space limit (ulimit -v), and
// the one-thread rule that follows from it.
//
// oneTBB cannot recover when it fails to start a worker thread: the failure
// ends the process. Under such a limit a picture near the size limit can
// leave no room for a new thread's stack, so the programs then keep to their
// own thread; every result is the same on any number of threads.
#pragma once

#include <memory>

namespace platform {

bool AddressSpaceIsLimited();

// Held by main() for the life of the process: under an address-space limit
// every engine runs on the calling thread alone; otherwise it does nothing.
class OneThreadUnderAddressLimit {
public:
    OneThreadUnderAddressLimit();
    ~OneThreadUnderAddressLimit();
    OneThreadUnderAddressLimit(const OneThreadUnderAddressLimit&) = delete;
    OneThreadUnderAddressLimit& operator=(const OneThreadUnderAddressLimit&) = delete;

private:
    struct Limit;
    std::unique_ptr<Limit> limit_;
};

}  // namespace platform
