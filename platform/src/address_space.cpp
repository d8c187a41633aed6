/*
 * Holds oneTBB to one thread while a OneThreadUnderAddressLimit lives, if the process has a finite
 * soft RLIMIT_AS; with no limit, or when getrlimit fails, the object changes nothing.
 */
#include "platform/address_space.h"

#include <sys/resource.h>

#include <tbb/global_control.h>

namespace platform {

bool AddressSpaceIsLimited() {
    rlimit limit{};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

struct OneThreadUnderAddressLimit::Limit {
    tbb::global_control one_thread{tbb::global_control::max_allowed_parallelism, 1};
};

OneThreadUnderAddressLimit::OneThreadUnderAddressLimit()
    : limit_(AddressSpaceIsLimited() ? std::make_unique<Limit>() : nullptr) {}

OneThreadUnderAddressLimit::~OneThreadUnderAddressLimit() = default;

}  // namespace platform
