// Whether the process runs under an address-space limit (ulimit -v).
//
// oneTBB cannot recover when it fails to start a worker thread: the failure
// ends the process. Under such a limit a picture near the size limit can
// leave no room for a new thread's stack, so the programs then keep to their
// own thread; every result is the same on any number of threads.
#pragma once

namespace platform {

bool AddressSpaceIsLimited();

}  // namespace platform
