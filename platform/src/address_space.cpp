#include "platform/address_space.h"

#include <sys/resource.h>

namespace platform {

bool AddressSpaceIsLimited() {
    rlimit limit{};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

}  // namespace platform
